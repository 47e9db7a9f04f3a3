// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
//
// One Brisklet per display: every way of writing one display gives one instance key.
// Its socket is this user's alone: it lives in a private directory, and neither end
// talks to another user's process.
#include "app/singleinstance.h"

#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace brisklet;

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void displayKey_data();
    void displayKey();
    void sameDisplayWrittenTwoWaysIsOneInstance();
    void init();
    void socketLivesInThePrivateRuntimeDirectory();
    void unsafeRuntimeDirectoryFallsBackToOurOwn_data();
    void unsafeRuntimeDirectoryFallsBackToOurOwn();
    void fallbackDirectoryNotOursIsPassedOver_data();
    void fallbackDirectoryNotOursIsPassedOver();
    void secondInstanceHandsItsCommandOver();
    void socketOfAKilledInstanceIsTakenOver();
    void legacySocketsOfOursAreRemoved();
    void legacySocketThatNeverAcceptsDoesNotHoldUsUp_data();
    void legacySocketThatNeverAcceptsDoesNotHoldUsUp();
    void anotherUsersProcessIsNeitherHeardNorCommanded();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

QString modeOf(const QString &path)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("missing");
    return QString::number(status.st_mode & 07777, 8);
}

// A socket bound at `path` and, when `listening`, accepting; the descriptor.
int bindSocket(const QString &path, bool listening)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    if (native.size() >= qsizetype(sizeof address.sun_path))
        return -1;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return -1;
    if (listening)
        ::listen(fd, 4);
    return fd;
}

// A user other than us (nobody), when the test may become one.
constexpr uid_t otherUser = 65534;

} // namespace

void TestSingleInstance::init()
{
    // A short path outside TMPDIR, which each test points at its own directory.
    m_dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/brisklet-si-XXXXXX"));
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(m_dir->filePath("tmp")));
    qputenv("TMPDIR", QFile::encodeName(m_dir->filePath("tmp")));
    qputenv("DISPLAY", ":7");
}

void TestSingleInstance::socketLivesInThePrivateRuntimeDirectory()
{
    const QString runtime = m_dir->filePath("runtime");
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(::chmod(QFile::encodeName(runtime).constData(), 0700) == 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    QCOMPARE(QFileInfo(SingleInstance::serverName()).path(), runtime);
    QVERIFY(!QFileInfo::exists(m_dir->filePath("tmp/brisklet-%1").arg(::getuid())));
}

void TestSingleInstance::unsafeRuntimeDirectoryFallsBackToOurOwn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("unset") << "unset";
    QTest::newRow("relative") << "relative";
    QTest::newRow("others may enter") << "0755";
    QTest::newRow("others may write") << "1777";
    QTest::newRow("symlink to a private directory") << "symlink";
    QTest::newRow("a plain file") << "file";
    QTest::newRow("missing") << "missing";
}

void TestSingleInstance::unsafeRuntimeDirectoryFallsBackToOurOwn()
{
    QFETCH(QString, kind);
    const QString runtime = m_dir->filePath("runtime");
    if (kind == "0755" || kind == "1777") {
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(::chmod(QFile::encodeName(runtime).constData(), kind.toUInt(nullptr, 8)) == 0);
    } else if (kind == "symlink") {
        QVERIFY(QDir().mkpath(m_dir->filePath("private")));
        QVERIFY(::chmod(QFile::encodeName(m_dir->filePath("private")).constData(), 0700) == 0);
        QVERIFY(QFile::link(m_dir->filePath("private"), runtime));
    } else if (kind == "file") {
        QFile file(runtime);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    if (kind == "unset")
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", kind == "relative" ? QByteArray("runtime") : QFile::encodeName(runtime));

    const QString fallback = m_dir->filePath("tmp/brisklet-%1").arg(::getuid());
    QString error;
    QCOMPARE(QFileInfo(SingleInstance::serverName(&error)).path(), fallback);
    QCOMPARE(modeOf(fallback), "700");
}

void TestSingleInstance::fallbackDirectoryNotOursIsPassedOver_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("others may enter") << "0777";
    QTest::newRow("symlink") << "symlink";
    QTest::newRow("another user's") << "other";
}

void TestSingleInstance::fallbackDirectoryNotOursIsPassedOver()
{
    // Another user can make the fallback directory before us: one that others may enter,
    // one that is not ours or a symlink is never used, and the user's cache directory
    // takes the socket, so a second start still finds the first and hands its command over.
    QFETCH(QString, kind);
    qunsetenv("XDG_RUNTIME_DIR");
    const QString cache = m_dir->filePath("cache");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    const QString fallback = m_dir->filePath("tmp/brisklet-%1").arg(::getuid());
    if (kind == "symlink") {
        QVERIFY(QFile::link(m_dir->filePath("tmp"), fallback));
    } else {
        QVERIFY(QDir().mkpath(fallback));
        QVERIFY(::chmod(QFile::encodeName(fallback).constData(), kind == "0777" ? 0777 : 0700) == 0);
        if (kind == "other") {
            if (::getuid() != 0)
                QSKIP("making another user's directory takes root; run as root to test it");
            QVERIFY(::chown(QFile::encodeName(fallback).constData(), otherUser, otherUser) == 0);
        }
    }
    QString error;
    const QString path = SingleInstance::serverName(&error);
    QCOMPARE(QFileInfo(path).path(), cache + "/brisklet");
    QCOMPARE(modeOf(cache + "/brisklet"), "700");

    QStringList received;
    SingleInstance first;
    QCOMPARE(first.listen([&](const QString &command) { received << command; }), SingleInstance::Listening::listening);
    QVERIFY(SingleInstance().sendToRunning("briskletShowPanel"));
    QTRY_COMPARE(received, QStringList{"briskletShowPanel"});
    QVERIFY(QDir(fallback).isEmpty() || kind == "symlink");
}

void TestSingleInstance::secondInstanceHandsItsCommandOver()
{
    qunsetenv("XDG_RUNTIME_DIR");
    QStringList received;
    SingleInstance first;
    QCOMPARE(first.listen([&](const QString &command) { received << command; }), SingleInstance::Listening::listening);
    SingleInstance second;
    QCOMPARE(second.listen([](const QString &) {}), SingleInstance::Listening::anotherIsRunning);
    QVERIFY(second.sendToRunning("briskletShowPanel"));
    QTRY_COMPARE(received, QStringList{"briskletShowPanel"});
}

void TestSingleInstance::socketOfAKilledInstanceIsTakenOver()
{
    // A killed Brisklet leaves its socket file behind; nobody answers it.
    qunsetenv("XDG_RUNTIME_DIR");
    const QString path = SingleInstance::serverName();
    const int stale = bindSocket(path, true);
    QVERIFY(stale >= 0);
    ::close(stale);
    QVERIFY(QFileInfo::exists(path));
    SingleInstance instance;
    QVERIFY(!instance.sendToRunning("briskletShowPanel"));
    QStringList received;
    QCOMPARE(instance.listen([&](const QString &command) { received << command; }),
             SingleInstance::Listening::listening);
    QVERIFY(SingleInstance().sendToRunning("briskletShowSettings"));
    QTRY_COMPARE(received, QStringList{"briskletShowSettings"});
}

void TestSingleInstance::legacySocketsOfOursAreRemoved()
{
    // Earlier versions left a socket in the shared temporary directory for every run.
    const QDir tmp(m_dir->filePath("tmp"));
    const int dead = bindSocket(tmp.filePath("com.quorvane.brisklet-0123456789abcdef"), true);
    const int live = bindSocket(tmp.filePath("com.quorvane.brisklet-live"), true);
    QVERIFY(dead >= 0 && live >= 0);
    ::close(dead);
    QFile plain(tmp.filePath("com.quorvane.brisklet-plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    SingleInstance::removeLegacySockets();
    QVERIFY(!QFileInfo::exists(tmp.filePath("com.quorvane.brisklet-0123456789abcdef")));
    QVERIFY(QFileInfo::exists(tmp.filePath("com.quorvane.brisklet-live")));
    QVERIFY(QFileInfo::exists(tmp.filePath("com.quorvane.brisklet-plain")));
    ::close(live);
}

void TestSingleInstance::legacySocketThatNeverAcceptsDoesNotHoldUsUp_data()
{
    QTest::addColumn<bool>("othersSocket");
    QTest::newRow("ours, its queue full") << false;
    QTest::newRow("another user's, its queue full") << true;
}

void TestSingleInstance::legacySocketThatNeverAcceptsDoesNotHoldUsUp()
{
    // Anyone may bind a socket under the old names in the shared temporary directory and
    // never accept: a connection to it would wait for as long as they like, and Brisklet
    // with it, recording nothing.
    QFETCH(bool, othersSocket);
    if (othersSocket && ::getuid() != 0)
        QSKIP("giving a socket to another user takes root; run as root to test it");
    const QString path = QDir(m_dir->filePath("tmp")).filePath("com.quorvane.brisklet-full");
    const int listener = bindSocket(path, false);
    QVERIFY(listener >= 0);
    QVERIFY(::listen(listener, 0) == 0);
    if (othersSocket)
        QVERIFY(::chown(QFile::encodeName(path).constData(), otherUser, otherUser) == 0);
    // Fill its queue: the next connection would wait.
    std::vector<int> waiting;
    for (int i = 0; i < 64; ++i) {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, QFile::encodeName(path).constData());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        waiting.push_back(fd);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 && errno == EAGAIN)
            break;
    }
    QCOMPARE(errno, EAGAIN);

    std::atomic<bool> done = false;
    std::thread([&done] {
        SingleInstance::removeLegacySockets();
        done = true;
    }).detach();
    const auto release = qScopeGuard([&] {
        // A connection still waiting gives up once the listener is gone.
        ::close(listener);
        for (const int fd : waiting)
            ::close(fd);
        QTRY_VERIFY(done);
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    // A socket someone listens on is left where it is.
    QVERIFY(QFileInfo::exists(path));
}

void TestSingleInstance::anotherUsersProcessIsNeitherHeardNorCommanded()
{
    if (::getuid() != 0)
        QSKIP("another user's process is made by switching user, which takes root; run as root to test it");
    // A directory both may use, as the shared temporary directory was: the check of the
    // other end is what keeps them apart there.
    const QString shared = m_dir->filePath("shared");
    QVERIFY(QDir().mkpath(shared));
    QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
    const QString theirs = shared + "/theirs";
    const QString ours = shared + "/ours";

    // The other user listens first and records what it is sent; then it tries to
    // command our listener.
    int report[2];
    QVERIFY(::pipe(report) == 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        if (::setresgid(otherUser, otherUser, otherUser) != 0 || ::setresuid(otherUser, otherUser, otherUser) != 0)
            ::_exit(3);
        const int listener = bindSocket(theirs, true);
        ::chmod(QFile::encodeName(theirs).constData(), 0777);
        [[maybe_unused]] ssize_t written = ::write(report[1], "L", 1);
        // One connection: whatever arrives on it goes to the parent.
        const int connection = ::accept(listener, nullptr, nullptr);
        char buffer[256];
        const ssize_t size = ::read(connection, buffer, sizeof buffer);
        written = ::write(report[1], size > 0 ? "G" : "N", 1);
        // Now the other way round.
        while (::access(QFile::encodeName(ours).constData(), F_OK) != 0)
            ::usleep(10000);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, QFile::encodeName(ours).constData());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            written = ::write(fd, "briskletShowPanel\n", 18);
        ::close(fd);
        written = ::write(report[1], "D", 1);
        ::_exit(0);
    }
    ::close(report[1]);
    // A failed check leaves the child waiting: it goes with the test.
    const auto reap = qScopeGuard([child] {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    });
    char state = 0;
    QCOMPARE(::read(report[0], &state, 1), 1);
    QCOMPARE(state, 'L');

    // Our command never reaches their listener.
    QVERIFY(!SingleInstance(theirs).sendToRunning("briskletShowPanel"));
    QCOMPARE(::read(report[0], &state, 1), 1);
    QCOMPARE(state, 'N');

    // Their command is not taken by ours; ours still is.
    QStringList received;
    SingleInstance listener(ours);
    QCOMPARE(listener.listen([&](const QString &command) { received << command; }),
             SingleInstance::Listening::listening);
    QVERIFY(::chmod(QFile::encodeName(ours).constData(), 0777) == 0);
    QCOMPARE(::read(report[0], &state, 1), 1);
    QCOMPARE(state, 'D');
    QVERIFY(SingleInstance(ours).sendToRunning("briskletShowSettings"));
    QTRY_COMPARE(received, QStringList{"briskletShowSettings"});
    ::close(report[0]);
}

void TestSingleInstance::displayKey_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("key");
    QTest::newRow("display") << ":0"
                             << ":0";
    QTest::newRow("with screen") << ":0.0"
                                 << ":0";
    QTest::newRow("other screen") << ":1.2"
                                  << ":1";
    QTest::newRow("unix socket") << "unix:0.1"
                                 << ":0";
    QTest::newRow("remote host kept") << "localhost:10.0"
                                      << "localhost:10";
    QTest::newRow("IPv6 host") << "::1:3.0"
                               << "::1:3";
    QTest::newRow("unset") << ""
                           << "";
}

void TestSingleInstance::displayKey()
{
    QFETCH(QString, display);
    QFETCH(QString, key);
    QCOMPARE(SingleInstance::displayKey(display), key);
}

void TestSingleInstance::sameDisplayWrittenTwoWaysIsOneInstance()
{
    qputenv("DISPLAY", ":7");
    const QString plain = SingleInstance::serverName();
    qputenv("DISPLAY", ":7.0");
    QCOMPARE(SingleInstance::serverName(), plain);
    qputenv("DISPLAY", ":8");
    QVERIFY(SingleInstance::serverName() != plain);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
