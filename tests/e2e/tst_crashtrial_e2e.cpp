// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
//
// Copies into brisklet-capture while it is killed (SIGKILL) at random moments and
// restarted: nothing it confirmed is lost, the database stays sound, image rows keep
// their files, no stray file survives the next start, and interrupted recognitions
// finish. A copy read just before a SIGTERM is stored, at once or by the next start,
// and so is one still arriving when the SIGTERM comes, if it arrives in time.
#include "integration/storetestsupport.h"
#include "xsession.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <sys/stat.h>
#include <utime.h>

using namespace brisklet::test;

namespace {

// A small picture with one word on it: quick to recognise.
QByteArray wordPicture(int n)
{
    QImage image(220, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font("DejaVu Sans");
    font.setPixelSize(28);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(10, 42, QString("word%1").arg(n));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

class TestCrashTrial : public QObject {
    Q_OBJECT

private slots:
    void killedCaptureLosesNothingItConfirmed();
    void imageReadBeforeSigtermIsKept();
    void textStillArrivingAtSigterm_data();
    void textStillArrivingAtSigterm();

private:
    void startCapture();
    // The ids of the items the running capture reported stored.
    void collectConfirmed();

    std::unique_ptr<XSession> m_session;
    QProcessEnvironment m_env;
    QProcess *m_capture = nullptr;
    QByteArray m_output;
    QSet<QString> m_confirmed;
};

void TestCrashTrial::startCapture()
{
    m_output.clear();
    m_capture = &m_session->start(BRISKLET_CAPTURE_BINARY, {}, m_env);
    QProcess *capture = m_capture;
    connect(capture, &QProcess::readyReadStandardOutput, this, [this, capture] {
        if (capture == m_capture)
            m_output += capture->readAllStandardOutput();
    });
    QVERIFY(QTest::qWaitFor([this] { return m_output.contains("ready\n"); }, eventually));
}

void TestCrashTrial::collectConfirmed()
{
    for (const QByteArray &line : m_output.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() >= 3 && fields[0] == "captured")
            m_confirmed.insert(QString::fromLatin1(fields[2]));
    }
}

void TestCrashTrial::killedCaptureLosesNothingItConfirmed()
{
    m_session = std::make_unique<XSession>();
    QVERIFY(m_session->isValid());
    QTemporaryDir data;
    m_env = m_session->environment();
    m_env.insert("BRISKLET_DATA_DIR", data.path());
    m_env.insert("BRISKLET_CONFIG_DIR", data.filePath("config"));
    m_env.insert("ASAN_OPTIONS", "detect_leaks=0");
    startCapture();

    constexpr int copies = 300;
    QRandomGenerator random(20261213);
    QSet<int> kills;
    while (kills.size() < 5)
        kills.insert(int(random.bounded(20, copies - 20)));
    for (int i = 0; i < copies; ++i) {
        const bool image = i % 5 == 0;
        const QByteArray content = image ? wordPicture(i) : "copy number " + QByteArray::number(i);
        const qsizetype before = m_output.count("captured ");
        QCOMPARE(m_session->run("xclip", {"-selection", "clipboard", "-t", image ? "image/png" : "UTF8_STRING", "-i"},
                                content),
                 0);
        if (kills.contains(i)) {
            // Somewhere in the capture of this copy: reading, writing files or the row.
            QTest::qWait(int(random.bounded(0, image ? 60 : 20)));
            collectConfirmed();
            m_capture->kill();
            m_capture->waitForFinished();
            collectConfirmed();
            startCapture();
            continue;
        }
        QVERIFY2(QTest::qWaitFor([&] { return m_output.count("captured ") > before; }, eventually),
                 qPrintable(QString("copy %1 was not captured; the capture said: %2")
                                .arg(i)
                                .arg(QString::fromUtf8(m_output.right(2000) +
                                                       m_capture->readAllStandardError().right(3000)))));
    }
    collectConfirmed();
    m_capture->kill();
    m_capture->waitForFinished();
    collectConfirmed();
    QVERIFY(m_confirmed.size() >= copies - 5);
    // No recogniser outlives the killed captures, working on for nobody.
    const auto orphanedRecognizers = [] {
        int count = 0;
        for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
            QFile stat("/proc/" + pid + "/stat");
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (comm) state ppid ..."
            const QByteArray line = stat.readAll();
            const qsizetype end = line.lastIndexOf(')');
            const QList<QByteArray> fields = line.mid(end + 2).split(' ');
            count += line.contains("(brisklet-recogn") && fields.value(1) == "1";
        }
        return count;
    };
    QVERIFY2(QTest::qWaitFor([&] { return orphanedRecognizers() == 0; }, eventually),
             "a recogniser outlived its capture");

    // Time passes (the start-up sweep spares files of the last minute), and Brisklet
    // starts again.
    for (const QString &folder : {QStringLiteral("Images"), QStringLiteral("Thumbnails")}) {
        QDirIterator files(data.filePath(folder), QDir::Files);
        while (files.hasNext()) {
            const QByteArray path = QFile::encodeName(files.next());
            const utimbuf old{time(nullptr) - 120, time(nullptr) - 120};
            QCOMPARE(::utime(path.constData(), &old), 0);
        }
    }
    startCapture();

    RawDatabase db(data.filePath("brisklet.sqlite"));
    QCOMPARE(db.scalar("PRAGMA integrity_check").toString(), "ok");
    QCOMPARE(db.scalar("PRAGMA foreign_key_check").toString(), "");
    QSet<QString> stored;
    for (const QVariant &id : db.column("SELECT id FROM clipboard_items WHERE is_deleted = 0"))
        stored.insert(id.toString());
    for (const QString &id : std::as_const(m_confirmed))
        QVERIFY2(stored.contains(id), qPrintable("confirmed and lost: " + id));

    // Every image row has its files, and every file belongs to a row.
    QSet<QString> referenced;
    for (const QVariantList &row : db.rows("SELECT image_path, thumbnail_path FROM clipboard_items "
                                           "WHERE type = 'image' AND is_deleted = 0")) {
        for (const QVariant &path : row) {
            QVERIFY2(!path.isNull() && QFileInfo::exists(data.filePath(path.toString())),
                     qPrintable("missing: " + path.toString()));
            referenced.insert(path.toString());
        }
    }
    QVERIFY(referenced.size() >= 2 * (copies / 5 - 5));
    for (const QString &folder : {QStringLiteral("Images"), QStringLiteral("Thumbnails")}) {
        for (const QString &name : QDir(data.filePath(folder)).entryList(QDir::Files))
            QVERIFY2(referenced.contains(folder + "/" + name), qPrintable("orphan: " + folder + "/" + name));
    }

    // Recognitions a kill interrupted are taken up again and finish.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return db.scalar("SELECT count(*) FROM clipboard_items "
                             "WHERE type = 'image' AND is_deleted = 0 AND image_text_status = 'pending'")
                       .toInt() == 0;
        },
        10 * eventually));
    QCOMPARE(db.scalar("SELECT count(*) FROM clipboard_items WHERE image_text LIKE 'word%'").toInt() > 0, true);
    m_capture->kill();
}

void TestCrashTrial::imageReadBeforeSigtermIsKept()
{
    m_session = std::make_unique<XSession>();
    QVERIFY(m_session->isValid());
    QTemporaryDir data;
    m_env = m_session->environment();
    m_env.insert("BRISKLET_DATA_DIR", data.path());
    m_env.insert("BRISKLET_CONFIG_DIR", data.filePath("config"));
    m_env.insert("ASAN_OPTIONS", "detect_leaks=0");
    startCapture();

    // A large photo-like JPEG: it arrives in a moment, but decoding it, encoding it
    // losslessly and its thumbnail take longer than the quit may.
    QImage image(6000, 4000, QImage::Format_RGB32);
    QRandomGenerator random(30);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random.generate() | 0xff000000;
    }
    QTemporaryDir files;
    const QString jpeg = files.filePath("photo.jpg");
    QVERIFY(image.save(jpeg, "JPEG", 50));
    qInfo("the JPEG is %lld bytes", static_cast<long long>(QFileInfo(jpeg).size()));
    image = QImage();
    QProcess &owner = m_session->start(CLIPBOARD_OWNER_BINARY, {"jpeg", jpeg});
    // The SIGTERM comes the moment the capture has read the picture ("read" follows the
    // change it read), not before: its bytes going out of the owner is not enough on a
    // busy machine, where the capture may not have taken them yet.
    QVERIFY(QTest::qWaitFor([this] { return m_output.contains("\nread "); }, eventually));
    QElapsedTimer quitting;
    quitting.start();
    ::kill(pid_t(m_capture->processId()), SIGTERM);
    QVERIFY(m_capture->waitForFinished(eventually));
    QCOMPARE(m_capture->exitStatus(), QProcess::NormalExit);
    qInfo("exited %lld ms after SIGTERM", static_cast<long long>(quitting.elapsed()));
    const bool storedAtOnce = m_output.contains("captured image");
    qInfo("%s", storedAtOnce ? "stored before the exit" : "left to the next start");
    // Its application goes too: the next start cannot find the picture on the clipboard,
    // only in what the quit wrote down.
    owner.kill();
    owner.waitForFinished();

    // The next start finishes what the quit wrote down.
    m_capture = nullptr;
    startCapture();
    if (!storedAtOnce)
        QVERIFY(QTest::qWaitFor([this] { return m_output.contains("captured image"); }, 5 * eventually));
    RawDatabase db(data.filePath("brisklet.sqlite"));
    const QList<QVariantList> rows =
        db.rows("SELECT width, height, image_path, thumbnail_path FROM clipboard_items WHERE type = 'image'");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0].toInt(), 6000);
    QCOMPARE(rows[0][1].toInt(), 4000);
    QVERIFY(QFileInfo::exists(data.filePath(rows[0][2].toString())));
    QVERIFY(QFileInfo::exists(data.filePath(rows[0][3].toString())));
    QCOMPARE(QDir(data.filePath("Pending")).entryList(QDir::Files), QStringList());
    m_capture->kill();
}

void TestCrashTrial::textStillArrivingAtSigterm_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("parts");
    QTest::addColumn<bool>("stored");
    // Its parts keep coming, a few hundred milliseconds' worth: the quit waits for them.
    QTest::newRow("arrives in time") << "incr" << 8 << true;
    // Its parts keep coming past the quit's half second for reading (a large picture
    // does): the read goes on while they come, and the copy is kept, at once or at the
    // next start.
    QTest::newRow("arrives past the half second") << "incr" << 20 << true;
    // Its owner stops sending: the quit does not wait on it, and no part of it is kept.
    QTest::newRow("owner stops sending") << "incr-stall" << 8 << false;
}

void TestCrashTrial::textStillArrivingAtSigterm()
{
    QFETCH(QString, mode);
    QFETCH(int, parts);
    QFETCH(bool, stored);
    m_session = std::make_unique<XSession>();
    QVERIFY(m_session->isValid());
    QTemporaryDir data;
    m_env = m_session->environment();
    m_env.insert("BRISKLET_DATA_DIR", data.path());
    m_env.insert("BRISKLET_CONFIG_DIR", data.filePath("config"));
    m_env.insert("ASAN_OPTIONS", "detect_leaks=0");
    startCapture();

    QProcess &owner = m_session->start(CLIPBOARD_OWNER_BINARY, {mode, QString::number(parts)});
    QByteArray ownerOutput;
    // The transfer has begun: the owner announced the parts and sends them one by one.
    QVERIFY(QTest::qWaitFor(
        [&] {
            ownerOutput += owner.readAllStandardOutput();
            return ownerOutput.contains("incr\n");
        },
        eventually));
    QElapsedTimer quitting;
    quitting.start();
    ::kill(pid_t(m_capture->processId()), SIGTERM);
    QVERIFY(m_capture->waitForFinished(eventually));
    QCOMPARE(m_capture->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_capture->exitCode(), 0);
    qInfo("exited %lld ms after SIGTERM", static_cast<long long>(quitting.elapsed()));
    m_output += m_capture->readAllStandardOutput();
    const bool storedAtOnce = m_output.contains("captured text");
    qInfo("%s", storedAtOnce ? "stored before the exit" : "not stored before the exit");
    // What the quit wrote down is stored by the next start, its owner gone by then.
    owner.kill();
    owner.waitForFinished();
    if (stored && !storedAtOnce) {
        m_capture = nullptr;
        startCapture();
        QVERIFY(QTest::qWaitFor([this] { return m_output.contains("captured text"); }, 60000));
        m_capture->kill();
    }
    if (!stored)
        QVERIFY(!storedAtOnce);

    QByteArray expected;
    for (int i = 0; i < parts; ++i)
        expected += QByteArray(4096, char('a' + i));
    RawDatabase db(data.filePath("brisklet.sqlite"));
    const QList<QVariantList> texts =
        db.rows("SELECT text_content, text_path FROM clipboard_items WHERE type = 'text'");
    QCOMPARE(texts.size(), stored ? 1 : 0);
    if (stored) {
        // A long text lives in its file, its row holding its start.
        QString text = texts[0][0].toString();
        if (!texts[0][1].isNull()) {
            QFile file(data.filePath(texts[0][1].toString()));
            QVERIFY(file.open(QIODevice::ReadOnly));
            text = QString::fromUtf8(file.readAll());
        }
        QCOMPARE(text, QString::fromLatin1(expected));
    }
    QCOMPARE(QDir(data.filePath("Pending")).entryList(QDir::Files), QStringList());
}

QTEST_MAIN(TestCrashTrial)
#include "tst_crashtrial_e2e.moc"
