// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// The clipboard of a Wayland session through data control, on a headless sway:
// wl-copy and a password manager's kind of copy go in, brisklet-capture stores them
// into a real database, and what Brisklet writes comes out of wl-paste.
#include "integration/storetestsupport.h"
#include "platform/wayland/waylandpasteboard.h"
#include "waylandtestsession.h"
#include "xsession.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

using namespace brisklet;
using namespace brisklet::test;

namespace {

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    return image;
}

} // namespace

class TestWaylandEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void dataControlIsChosen();
    void doctorTellsTheSession();
    void copiesBecomeTheirRows_data();
    void copiesBecomeTheirRows();
    void passwordManagerCopiesLeaveNoTrace_data();
    void passwordManagerCopiesLeaveNoTrace();
    void passwordManagerOnTheCommandLineLeavesNoTrace();
    void lastCopyOutlivesItsApplication();
    void clipboardStormIsNotRecorded();
    void writesReachOtherApplications_data();
    void writesReachOtherApplications();
    void copyWrittenInOneWriteArrivesWhole();
    // Last: it ends brisklet-capture.
    void copyArrivingAtSigtermIsStored();

private:
    // Copies `data` as `type` with wl-copy (which stays in the background serving it).
    void copy(const QByteArray &data, const QString &type = {});
    bool waitForCaptures(int count)
    {
        return QTest::qWaitFor([&] { return captures() >= count; }, 5000);
    }
    int captures() const { return int(m_output.count("captured ")); }
    // The type and id of the last capture.
    QStringList lastCapture() const;
    QList<QVariantList> rows(const QString &sql, const QVariantList &bindings = {})
    {
        RawDatabase db(m_data + QStringLiteral("/brisklet.sqlite"));
        return db.rows(sql, bindings);
    }

    std::unique_ptr<WaylandTestSession> m_session;
    QString m_data;
    QString m_files;
    QProcess *m_brisklet = nullptr;
    QByteArray m_output;
    QByteArray m_errors;
    QStringList m_allowedWarnings;
};

void TestWaylandEndToEnd::initTestCase()
{
    m_session = std::make_unique<WaylandTestSession>();
    QVERIFY2(m_session->isValid(), "sway did not start");
    m_data = m_session->makeDirectory(QStringLiteral("data"));
    m_files = m_session->makeDirectory(QStringLiteral("files"));
    QProcessEnvironment env = m_session->environment();
    env.insert("BRISKLET_DATA_DIR", m_data);
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    m_brisklet = &m_session->start(BRISKLET_CAPTURE_BINARY, {}, env);
    connect(m_brisklet, &QProcess::readyReadStandardOutput, this,
            [this] { m_output += m_brisklet->readAllStandardOutput(); });
    connect(m_brisklet, &QProcess::readyReadStandardError, this,
            [this] { m_errors += m_brisklet->readAllStandardError(); });
    QVERIFY(QTest::qWaitFor([this] { return m_output.contains("ready\n"); }, 10000));
}

void TestWaylandEndToEnd::cleanup()
{
    m_errors += m_brisklet->readAllStandardError();
    const QStringList unexpected = unexpectedWarnings(m_errors, m_allowedWarnings);
    m_errors.clear();
    m_allowedWarnings.clear();
    QVERIFY2(unexpected.isEmpty(), qPrintable("brisklet-capture warned:\n" + unexpected.join('\n')));
}

void TestWaylandEndToEnd::cleanupTestCase()
{
    m_session.reset();
}

void TestWaylandEndToEnd::copy(const QByteArray &data, const QString &type)
{
    QStringList arguments;
    if (!type.isEmpty())
        arguments << "--type" << type;
    QCOMPARE(m_session->run("wl-copy", arguments, data), 0);
}

QStringList TestWaylandEndToEnd::lastCapture() const
{
    const qsizetype at = m_output.lastIndexOf("captured ");
    return QString::fromUtf8(m_output.mid(at, m_output.indexOf('\n', at) - at)).split(' ').mid(1, 2);
}

void TestWaylandEndToEnd::dataControlIsChosen()
{
    // Said once, at start, with the reason.
    m_errors += m_brisklet->readAllStandardError();
    QCOMPARE(m_errors.count("brisklet.clipboard:"), 1);
    QVERIFY2(m_errors.contains("brisklet.clipboard: Wayland data control: a wlroots compositor (sway, Hyprland, ...) "
                               "offers zwlr_data_control_manager_v1"),
             m_errors.constData());
    // So is the paste keystroke's path.
    QCOMPARE(m_errors.count("brisklet.input:"), 1);
    QVERIFY2(
        m_errors.contains("brisklet.input: paste keystrokes through zwp_virtual_keyboard_v1 (a wlroots compositor"),
        m_errors.constData());
}

void TestWaylandEndToEnd::doctorTellsTheSession()
{
    QProcessEnvironment env = m_session->environment();
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    QProcess &doctor = m_session->start(BRISKLET_BINARY, {"--doctor"}, env);
    QVERIFY(doctor.waitForFinished(20000));
    QCOMPARE(doctor.exitCode(), 0);
    const QString report = QString::fromUtf8(doctor.readAllStandardOutput());
    QCOMPARE(doctor.readAllStandardError(), QByteArray());
    for (const QString &line :
         {QStringLiteral("Display server: Wayland (WAYLAND_DISPLAY=%1), with Xwayland on ")
              .arg(m_session->waylandDisplay()),
          QStringLiteral("Compositor: a wlroots compositor (sway, Hyprland, ...)"),
          QStringLiteral("Clipboard: Wayland data control (zwlr_data_control_manager_v1)"),
          QStringLiteral("Paste: into every window, Wayland and X11, through the compositor's virtual keyboard"),
          QStringLiteral("Click replay: not possible on Wayland"),
          QStringLiteral("Global shortcut: an X11 key grab works only while an X11 window has focus")})
        QVERIFY2(report.contains(line), qPrintable(report));
    qInfo().noquote() << report;
}

void TestWaylandEndToEnd::copiesBecomeTheirRows_data()
{
    QTest::addColumn<QString>("type"); // wl-copy's --type, or none for text
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("stored");
    QTest::newRow("text") << QString() << QByteArray("Grüße from a Wayland window") << "text";
    QTest::newRow("file list") << "text/uri-list" << QByteArray("file:///etc/hostname\r\nfile:///etc/os-release\r\n")
                               << "file";
    QTest::newRow("image") << "image/png" << pngBytes(pattern(64, 48)) << "image";
}

void TestWaylandEndToEnd::copiesBecomeTheirRows()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, data);
    QFETCH(QString, stored);
    const int before = captures();
    copy(data, type);
    QVERIFY(waitForCaptures(before + 1));
    const QStringList captured = lastCapture();
    QCOMPARE(captured.value(0), stored);
    const auto found = rows("SELECT type, source_app, text_content, file_urls, width, height, image_path "
                            "FROM clipboard_items WHERE id = ?",
                            {captured.value(1)});
    QCOMPARE(found.size(), 1);
    const QVariantList &row = found[0];
    QCOMPARE(row[0].toString(), stored);
    // The compositor does not name the copying application: the row says so.
    QCOMPARE(row[1].toString(), "Wayland application");
    if (stored == "text")
        QCOMPARE(row[2].toString(), QString::fromUtf8(data));
    if (stored == "file")
        QCOMPARE(QJsonDocument::fromJson(row[3].toByteArray()).toVariant().toStringList(),
                 (QStringList{"file:///etc/hostname", "file:///etc/os-release"}));
    if (stored == "image") {
        QCOMPARE((QList<int>{row[4].toInt(), row[5].toInt()}), (QList<int>{64, 48}));
        QFile file(m_data + "/" + row[6].toString());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), data); // the PNG as it came
        const auto thumbnail = [&] {
            return rows("SELECT thumbnail_path FROM clipboard_items WHERE id = ?", {captured.value(1)})[0][0]
                .toString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!thumbnail().isEmpty(), 10000);
        QVERIFY(QFileInfo::exists(m_data + "/" + thumbnail()));
    }
}

void TestWaylandEndToEnd::passwordManagerCopiesLeaveNoTrace_data()
{
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("kept");
    QTest::newRow("secret") << "secret" << false;
    QTest::newRow("hint too slow") << "slow" << false;
    QTest::newRow("hint refused") << "refused" << false;
    QTest::newRow("not a secret") << "public" << true;
}

void TestWaylandEndToEnd::passwordManagerCopiesLeaveNoTrace()
{
    QFETCH(QString, hint);
    QFETCH(bool, kept);
    if (hint == "slow")
        m_allowedWarnings << "did not send x-kde-passwordManagerHint within 1000 ms";
    const QString secret = "hunter2 " + hint;
    const int before = captures();
    QProcess &owner = m_session->start(WAYLAND_CLIPBOARD_OWNER, {hint, secret});
    QByteArray said;
    connect(&owner, &QProcess::readyReadStandardOutput, this, [&] { said += owner.readAllStandardOutput(); });
    QVERIFY2(QTest::qWaitFor([&] { return said.contains("owning"); }, 5000), owner.readAllStandardError().constData());
    // The hint is asked for (a slow one is given up on before it comes).
    QVERIFY(QTest::qWaitFor([&] { return said.contains("served x-kde-passwordManagerHint"); }, 5000));
    if (kept)
        QVERIFY(waitForCaptures(before + 1));
    // A copy made after it is captured: whatever the secret left has been handled.
    copy("after the " + hint.toUtf8() + " copy");
    QVERIFY(waitForCaptures(before + (kept ? 2 : 1)));
    QCOMPARE(rows("SELECT count(*) FROM clipboard_items WHERE text_content = ?", {secret})[0][0].toInt(), kept ? 1 : 0);
    QCOMPARE(rows("SELECT count(*) FROM clipboard_items WHERE text_content = ?", {"after the " + hint + " copy"})[0][0]
                 .toInt(),
             1);
    owner.disconnect(this);
    owner.closeWriteChannel();
    QVERIFY(owner.waitForFinished(5000));
}

void TestWaylandEndToEnd::passwordManagerOnTheCommandLineLeavesNoTrace()
{
    // A password manager's command line (gopass here) copies with wl-copy, which offers no
    // hint: Wayland does not say who copied, the process that serves the copy does.
    const QString gopass = m_files + "/gopass";
    QFile script(gopass);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf '%s' \"$1\" | wl-copy --foreground\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    const int before = captures();
    QProcess &manager = m_session->start(gopass, {"s3cr3t from gopass"});
    QVERIFY(
        QTest::qWaitFor([&] { return m_session->output("wl-paste", {"--no-newline"}) == "s3cr3t from gopass"; }, 5000));
    // The next copy, made while gopass's wl-copy still serves, is recorded.
    copy("after the password");
    QVERIFY(waitForCaptures(before + 1));
    QCOMPARE(rows("SELECT count(*) FROM clipboard_items WHERE text_content = 'after the password'")[0][0].toInt(), 1);
    QCOMPARE(rows("SELECT count(*) FROM clipboard_items WHERE text_content LIKE 's3cr3t%'")[0][0].toInt(), 0);
    manager.kill();
}

void TestWaylandEndToEnd::lastCopyOutlivesItsApplication()
{
    const int before = captures();
    QProcess &copier = m_session->start("wl-copy", {"--foreground", "kept after its application exits"});
    QVERIFY(waitForCaptures(before + 1));
    copier.terminate();
    QVERIFY(copier.waitForFinished(5000));
    // Brisklet serves it from the history now.
    QVERIFY(QTest::qWaitFor(
        [&] { return m_session->output("wl-paste", {"--no-newline"}) == "kept after its application exits"; }, 5000));
    // Serving it again is no new copy.
    QCOMPARE(captures(), before + 1);
}

void TestWaylandEndToEnd::clipboardStormIsNotRecorded()
{
    // A program sets the clipboard 100 times a second for two seconds: the history does
    // not fill with it, and what it leaves on the clipboard at the end is kept.
    QProcess &storm = m_session->start(WAYLAND_CLIPBOARD_OWNER, {"storm", "200"});
    QByteArray said;
    connect(&storm, &QProcess::readyReadStandardOutput, this, [&] { said += storm.readAllStandardOutput(); });
    QVERIFY(QTest::qWaitFor([&] { return said.contains("over"); }, 10000));
    QVERIFY(QTest::qWaitFor(
        [&] {
            return rows("SELECT count(*) FROM clipboard_items WHERE text_content = 'storm over'")[0][0].toInt() == 1;
        },
        5000));
    const int kept = rows("SELECT count(*) FROM clipboard_items WHERE text_content LIKE 'storm %'")[0][0].toInt();
    QVERIFY2(kept <= 20, qPrintable(QString("%1 of 201 storm contents kept").arg(kept)));
    storm.disconnect(this);
    storm.closeWriteChannel();
    QVERIFY(storm.waitForFinished(5000));
}

void TestWaylandEndToEnd::writesReachOtherApplications_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("text") << "text";
    QTest::newRow("files") << "files";
    QTest::newRow("image") << "image";
}

void TestWaylandEndToEnd::writesReachOtherApplications()
{
    // Brisklet's own pasteboard, here in the test, writes as a paste or a copy-back does.
    QFETCH(QString, kind);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_session->runtimeDirectory()));
    qputenv("WAYLAND_DISPLAY", m_session->waylandDisplay().toLocal8Bit());
    copy("on the clipboard before");
    wayland::WaylandPasteboard pasteboard;
    QVERIFY(pasteboard.isWatching());
    // What was on the clipboard already is read first.
    QVERIFY(
        QTest::qWaitFor([&] { return pasteboard.readString() == QStringLiteral("on the clipboard before"); }, 5000));

    qint64 written = 0;
    QByteArray type;
    QByteArray expected;
    if (kind == "text") {
        written = pasteboard.writeString(QStringLiteral("pasted back ✓\nsecond line"));
        type = "text/plain;charset=utf-8";
        expected = "pasted back ✓\nsecond line";
    } else if (kind == "files") {
        written = pasteboard.writeFileURLs({QUrl::fromLocalFile("/etc/hostname"), QUrl::fromLocalFile("/etc/")});
        type = "text/uri-list";
        expected = "file:///etc/hostname\r\nfile:///etc/\r\n";
    } else {
        written = pasteboard.writeImage(pattern(40, 30));
        type = "image/png";
    }
    QByteArray pasted;
    QVERIFY(QTest::qWaitFor(
        [&] {
            pasted = m_session->output("wl-paste", {"--no-newline", "--type", QString::fromLatin1(type)});
            return !pasted.isEmpty();
        },
        5000));
    if (kind == "image")
        QCOMPARE(QImage::fromData(pasted, "PNG").convertToFormat(QImage::Format_RGB32), pattern(40, 30));
    else
        QCOMPARE(pasted, expected);
    if (kind == "files")
        QCOMPARE(m_session->output("wl-paste", {"--no-newline", "--type", "x-special/gnome-copied-files"}),
                 "copy\nfile:///etc/hostname\nfile:///etc/");
    // A paste into xterm takes the primary selection: Brisklet sets it to the same.
    pasteboard.copyToPrimarySelection();
    QByteArray primary;
    (void)QTest::qWaitFor( // compared below, with the value seen
        [&] {
            primary = m_session->output("wl-paste", {"--primary", "--no-newline", "--type", QString::fromLatin1(type)});
            return primary == pasted;
        },
        5000);
    QCOMPARE(primary, pasted);

    // Our own write is not read back as a change: the next change is the next copy.
    copy("copied after the write");
    QVERIFY(QTest::qWaitFor([&] { return pasteboard.readString() == QStringLiteral("copied after the write"); }, 5000));
    QCOMPARE(pasteboard.changeCount(), written + 1);
    QVERIFY(!pasteboard.copyingProgram() || pasteboard.copyingProgram()->name == "Wayland application");
}

QTEST_MAIN(TestWaylandEndToEnd)
void TestWaylandEndToEnd::copyArrivingAtSigtermIsStored()
{
    // The copying application is still sending when the quit comes, and done within the
    // time a quit gives a copy that is arriving: the copy is stored before the exit.
    const QByteArray text = QByteArray("arriving at the quit ").repeated(400);
    QProcess &owner = m_session->start(WAYLAND_CLIPBOARD_OWNER, {"offer", "text/plain;charset=utf-8", "slowly"});
    owner.write(text);
    owner.closeWriteChannel();
    QByteArray said;
    QVERIFY(QTest::qWaitFor(
        [&] {
            said += owner.readAllStandardOutput();
            return said.contains("sending\n");
        },
        10000));
    const int before = captures();
    ::kill(pid_t(m_brisklet->processId()), SIGTERM);
    QVERIFY(m_brisklet->waitForFinished(10000));
    QCOMPARE(m_brisklet->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_brisklet->exitCode(), 0);
    m_output += m_brisklet->readAllStandardOutput();
    QCOMPARE(captures(), before + 1);
    QCOMPARE(rows("SELECT text_content FROM clipboard_items WHERE text_content LIKE 'arriving%'"),
             (QList<QVariantList>{{QString::fromLatin1(text.trimmed())}})); // stored trimmed
}

void TestWaylandEndToEnd::copyWrittenInOneWriteArrivesWhole()
{
    // A program that writes its copy once and never looks at how much the write took:
    // on a pipe it cannot fill at once, the write waits, and all of it arrives (a pipe
    // that did not wait took 64 KiB, which were stored as if they were all).
    QByteArray text;
    for (int line = 0; text.size() < 300 * 1024; ++line)
        text += "line " + QByteArray::number(line) + " of a copy written in one go\n";
    QProcess &owner = m_session->start(WAYLAND_CLIPBOARD_OWNER, {"offer", "text/plain;charset=utf-8", "once"});
    owner.write(text);
    owner.closeWriteChannel();
    QVERIFY(QTest::qWaitFor(
        [&] {
            return rows("SELECT count(*) FROM clipboard_items WHERE text_content LIKE "
                        "'line 0 of a copy written in one go%'")[0][0]
                       .toInt() == 1;
        },
        20000));
    const QList<QVariantList> found =
        rows("SELECT text_content, text_path FROM clipboard_items WHERE text_content LIKE 'line 0 of%'");
    QString stored = found[0][0].toString();
    if (!found[0][1].isNull()) { // a long text lives in its file
        QFile file(m_data + "/" + found[0][1].toString());
        QVERIFY(file.open(QIODevice::ReadOnly));
        stored = QString::fromUtf8(file.readAll());
    }
    QCOMPARE(stored.size(), QString::fromLatin1(text.trimmed()).size());
    QCOMPARE(stored, QString::fromLatin1(text.trimmed()));
    owner.kill();
}

#include "tst_wayland_e2e.moc"
