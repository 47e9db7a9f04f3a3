// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// The capture on a real X server: xclip and helper programs copy, brisklet-capture
// stores into a real database.
#include "integration/storetestsupport.h"
#include "xsession.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QTest>

#include <sys/stat.h>

using namespace brisklet::test;

namespace {

QImage pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    return image;
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TestCaptureEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void textLinkAndSnippet_data();
    void textLinkAndSnippet();
    void sameTextTwiceStaysOneItem();
    void largeTextArrivesInParts();
    void sourceIsTheActiveWindowsApplication();
    void fileReferencesWithImagePreview();
    void fileListKeepsItsGoodEntries();
    void imageBecomesPngAndThumbnail();
    void secretLeavesNoTrace();
    void silentOwnerDoesNotStallTheEventLoop();
    void millionFormatsDoNotBlindCapture();
    void numbersOfferedAsTextAreNoText();
    void quickCopiesKeepTheOneThatStays();
    void clipboardStormIsNotRecorded();
    void fifoNamedLikeAnImageDoesNotStopCapture();
    void truncatedBmpIsNotStored();
    void unreadableSecretHintKeepsTheTextOut_data();
    void unreadableSecretHintKeepsTheTextOut();
    void largeCopiesLeaveTheEventLoopFree();
    void contentOutlivesItsOwner_data();
    void contentOutlivesItsOwner();
    void nothingIsRevivedThatWasMeantToGo_data();
    void nothingIsRevivedThatWasMeantToGo();
    void gtkCopyKeepsItsLineFeeds();
    void commandLineCopyBelongsToItsProgram_data();
    void commandLineCopyBelongsToItsProgram();
    void passwordManagerOnTheCommandLineLeavesNoTrace();

private:
    // What the clipboard serves now for `target` (empty when nobody serves it).
    QByteArray paste(const QByteArray &target) const
    {
        return m_session->output("xclip", {"-o", "-selection", "clipboard", "-t", QString::fromLatin1(target)});
    }
    void copy(const QByteArray &target, const QByteArray &data);
    // Waits for the n-th "captured" line of the program (counting from 1).
    bool waitForCaptures(int count);
    int captures() const { return int(m_output.count("captured ")); }
    QList<QVariantList> rows(const QString &sql, const QVariantList &bindings = {});

    std::unique_ptr<XSession> m_session;
    QTemporaryDir m_data;
    QTemporaryDir m_files;
    QProcess *m_brisklet = nullptr;
    QByteArray m_output;
    QByteArray m_errors;
    QStringList m_allowedWarnings; // patterns the current test provokes on purpose
};

void TestCaptureEndToEnd::initTestCase()
{
    m_session = std::make_unique<XSession>();
    QVERIFY2(m_session->isValid(), "Xvfb did not start");
    QProcessEnvironment env = m_session->environment();
    env.insert("BRISKLET_DATA_DIR", m_data.path());
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    // Its warnings end with when they were given, on the clock of its heartbeats.
    env.insert("QT_MESSAGE_PATTERN", "%{if-category}%{category}: %{endif}%{message} @%{time boot}");
    m_brisklet = &m_session->start(BRISKLET_CAPTURE_BINARY, {"--heartbeat"}, env);
    connect(m_brisklet, &QProcess::readyReadStandardOutput, this,
            [this] { m_output += m_brisklet->readAllStandardOutput(); });
    connect(m_brisklet, &QProcess::readyReadStandardError, this,
            [this] { m_errors += m_brisklet->readAllStandardError(); });
    QVERIFY(QTest::qWaitFor([this] { return m_output.contains("ready\n"); }, 10000));
}

void TestCaptureEndToEnd::cleanup()
{
    // A warning nobody expected fails the test that provoked it.
    m_errors += m_brisklet->readAllStandardError();
    const QStringList unexpected = unexpectedWarnings(m_errors, m_allowedWarnings);
    m_errors.clear();
    m_allowedWarnings.clear();
    QVERIFY2(unexpected.isEmpty(), qPrintable("brisklet-capture warned:\n" + unexpected.join('\n')));
}

void TestCaptureEndToEnd::cleanupTestCase()
{
    m_session.reset();
}

void TestCaptureEndToEnd::copy(const QByteArray &target, const QByteArray &data)
{
    QCOMPARE(m_session->run("xclip", {"-selection", "clipboard", "-t", target, "-i"}, data), 0);
}

bool TestCaptureEndToEnd::waitForCaptures(int count)
{
    return QTest::qWaitFor([&] { return captures() >= count; }, eventually);
}

QList<QVariantList> TestCaptureEndToEnd::rows(const QString &sql, const QVariantList &bindings)
{
    RawDatabase db(m_data.filePath("brisklet.sqlite"));
    return db.rows(sql, bindings);
}

void TestCaptureEndToEnd::textLinkAndSnippet_data()
{
    QTest::addColumn<QByteArray>("copied");
    QTest::addColumn<QString>("type");
    QTest::newRow("text") << QByteArray("Remember the milk") << "text";
    QTest::newRow("link") << QByteArray("https://example.org/docs?page=2") << "url";
    QTest::newRow("snippet") << QByteArray("first line\nsecond line") << "code";
    QTest::newRow("unicode") << QByteArray("Grüße, 世界") << "text";
}

void TestCaptureEndToEnd::textLinkAndSnippet()
{
    QFETCH(QByteArray, copied);
    QFETCH(QString, type);
    const int before = captures();
    copy("UTF8_STRING", copied);
    QVERIFY(waitForCaptures(before + 1));
    const auto found = rows("SELECT type FROM clipboard_items WHERE text_content = ?", {QString::fromUtf8(copied)});
    QCOMPARE(found, (QList<QVariantList>{{type}}));
}

void TestCaptureEndToEnd::sameTextTwiceStaysOneItem()
{
    const int before = captures();
    copy("UTF8_STRING", "said twice");
    QVERIFY(waitForCaptures(before + 1));
    copy("UTF8_STRING", "in between");
    QVERIFY(waitForCaptures(before + 2));
    copy("UTF8_STRING", "said twice");
    QVERIFY(waitForCaptures(before + 3));
    QCOMPARE(rows("SELECT count(*) FROM clipboard_items WHERE text_content = 'said twice'")[0][0].toInt(), 1);
}

void TestCaptureEndToEnd::largeTextArrivesInParts()
{
    // Far above what fits in one property: xclip sends it incrementally.
    QByteArray large;
    for (int i = 0; large.size() < 3 * 1024 * 1024; ++i)
        large += "line " + QByteArray::number(i) + " of a long log\n";
    const int before = captures();
    copy("UTF8_STRING", large);
    QVERIFY(waitForCaptures(before + 1));
    const auto found = rows("SELECT length(text_content), type, text_path FROM clipboard_items "
                            "WHERE text_content LIKE 'line 0 of a long log%'");
    QCOMPARE(found.size(), 1);
    // The row holds the start the list shows; the file beside it the whole text.
    QCOMPARE(found[0][0].toLongLong(), 64 * 1024);
    QCOMPARE(found[0][1].toString(), "code");
    QFile file(m_data.filePath(found[0][2].toString()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), large.trimmed());
}

void TestCaptureEndToEnd::sourceIsTheActiveWindowsApplication()
{
    // A GTK window copies while it is the active one: the copy is its application's.
    // Its text/plain formats carry CR LF line ends, its UTF8_STRING the text's own.
    QProcess &owner = m_session->start("/usr/bin/python3", {GTK_CLIPBOARD_OWNER, "the window's line\nand its next"});
    QByteArray said;
    connect(&owner, &QProcess::readyReadStandardOutput, this, [&] { said += owner.readAllStandardOutput(); });
    QVERIFY2(QTest::qWaitFor([&] { return said.contains("shown"); }, 10000), owner.readAllStandardError().constData());
    QVERIFY(QTest::qWaitFor([&] { return m_session->activeWindowClass() == "Gtk_clipboard_owner.py"; }, 5000));
    const int before = captures();
    owner.write("copy\n");
    QVERIFY(waitForCaptures(before + 1));
    QCOMPARE(rows("SELECT text_content, source_app FROM clipboard_items WHERE text_content LIKE 'the window%'"),
             (QList<QVariantList>{{"the window's line\nand its next", "Gtk_clipboard_owner.py"}}));
    owner.disconnect(this);
}

void TestCaptureEndToEnd::gtkCopyKeepsItsLineFeeds()
{
    QProcess &owner = m_session->start("/usr/bin/python3", {GTK_CLIPBOARD_OWNER, "alpha\nbeta\n\ngamma"});
    QByteArray said;
    connect(&owner, &QProcess::readyReadStandardOutput, this, [&] { said += owner.readAllStandardOutput(); });
    QVERIFY(QTest::qWaitFor([&] { return said.contains("shown"); }, 10000));
    const int before = captures();
    owner.write("copy\n");
    QVERIFY(waitForCaptures(before + 1));
    // Once the application is gone, the clipboard is served from the history: what it
    // pastes is what the application copied, line feeds and all.
    owner.closeWriteChannel();
    QVERIFY(owner.waitForFinished(5000));
    QVERIFY(QTest::qWaitFor([&] { return paste("UTF8_STRING") == "alpha\nbeta\n\ngamma"; }, 5000));
    QCOMPARE(paste("text/plain;charset=utf-8"), "alpha\nbeta\n\ngamma");
    owner.disconnect(this);
}

void TestCaptureEndToEnd::commandLineCopyBelongsToItsProgram_data()
{
    // Run by bash in a terminal once another window is active: the copy is the program's
    // (the terminal's, for a shell's pipeline), never the active window's.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("copied"); // the stored text, or the type of what was stored
    QTest::addColumn<QString>("source");
    QTest::newRow("xclip typed in a terminal") << "printf 'typed in a terminal' | xclip -selection clipboard"
                                               << "typed in a terminal"
                                               << "xterm";
    // scrot waits for the command it hands its shot to (a program that exits before
    // xclip takes the clipboard leaves only the terminal it ran in to be told); that
    // command lasts until the copy is stored, however long that takes.
    QTest::newRow("scrot handing its shot to xclip")
        << QString("scrot -o -e 'xclip -selection clipboard -t image/png -i $f; "
                   "while [ ! -e %1 ]; do sleep 0.05; done' %2")
               .arg(m_files.filePath("stored"), m_files.filePath("shot.png"))
        << "image"
        << "scrot";
}

void TestCaptureEndToEnd::commandLineCopyBelongsToItsProgram()
{
    QFETCH(QString, command);
    QFETCH(QString, copied);
    QFETCH(QString, source);
    // The terminal's shell waits for a file, so that the copy is made while another
    // window is the active one; each command is a job of its own, as typed at a prompt,
    // and the shell stays (bash would run a last command in its own place).
    const QString go = m_files.filePath("go");
    QFile::remove(go);
    QFile::remove(m_files.filePath("stored"));
    m_session->start(
        "xterm", {"-e", "bash", "-c",
                  QString("set -m; while [ ! -e '%1' ]; do sleep 0.05; done; %2; sleep 60; exit").arg(go, command)});
    QVERIFY(QTest::qWaitFor([&] { return m_session->activeWindowClass() == "XTerm"; }, eventually));
    m_session->start("xmessage", {"-name", "briskletprobe", "another window"});
    QVERIFY(QTest::qWaitFor([&] { return m_session->activeWindowClass() == "Xmessage"; }, eventually));
    const int before = captures();
    QFile flag(go);
    QVERIFY(flag.open(QIODevice::WriteOnly));
    flag.close();
    QVERIFY(waitForCaptures(before + 1));
    QFile stored(m_files.filePath("stored"));
    QVERIFY(stored.open(QIODevice::WriteOnly));
    stored.close();
    const auto found = copied == "image"
                           ? rows("SELECT source_app FROM clipboard_items WHERE type = 'image' ORDER BY created_at "
                                  "DESC, rowid DESC LIMIT 1")
                           : rows("SELECT source_app FROM clipboard_items WHERE text_content = ?", {copied});
    QCOMPARE(found, (QList<QVariantList>{{source}}));
}

void TestCaptureEndToEnd::passwordManagerOnTheCommandLineLeavesNoTrace()
{
    // A database with a key file and a generated password; keepassxc-cli copies it
    // with xclip, which offers no password manager hint.
    const QString database = m_files.filePath("vault.kdbx");
    const QString key = m_files.filePath("vault.key");
    QFile::remove(database);
    QFile::remove(key);
    QCOMPARE(m_session->run("keepassxc-cli", {"db-create", "-q", "--set-key-file", key, "-t", "100", database}), 0);
    QCOMPARE(
        m_session->run("keepassxc-cli", {"add", "-q", "--no-password", "-k", key, "-g", "-L", "28", database, "mail"}),
        0);
    const QByteArray password = m_session
                                    ->output("keepassxc-cli", {"show", "-q", "--no-password", "-k", key, "-s", "-a",
                                                               "Password", database, "mail"})
                                    .trimmed();
    QCOMPARE(password.size(), 28);

    const int before = captures();
    QProcess &clip =
        m_session->start("keepassxc-cli", {"clip", "-q", "--no-password", "-k", key, database, "mail", "2"});
    // keepassxc-cli holds the password on the clipboard until it clears it and exits.
    QVERIFY(QTest::qWaitFor([&] { return paste("UTF8_STRING") == password; }, 10000));
    QVERIFY(clip.waitForFinished(10000));
    copy("UTF8_STRING", "after the password");
    QVERIFY(waitForCaptures(before + 1));
    QCOMPARE(captures(), before + 1);
    QCOMPARE(rows("SELECT count(*) FROM clipboard_items WHERE text_content = ?", {QString::fromLatin1(password)})[0][0]
                 .toInt(),
             0);
    // Nothing of it anywhere in the history's files, not even in freed pages.
    QDirIterator files(m_data.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains(password), qPrintable(file.fileName()));
    }
}

void TestCaptureEndToEnd::fileReferencesWithImagePreview()
{
    QFile text(m_files.filePath("notes.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("0123456789");
    text.close();
    const QString picture = m_files.filePath("holiday photo.png");
    QVERIFY(pattern(640, 480).save(picture, "PNG"));
    const QByteArray list =
        QUrl::fromLocalFile(text.fileName()).toEncoded() + "\r\n" + QUrl::fromLocalFile(picture).toEncoded() + "\r\n";
    const int before = captures();
    copy("text/uri-list", list);
    QVERIFY(waitForCaptures(before + 1));

    const auto found = rows("SELECT type, text_content, width, height, size_bytes, image_path, "
                            "thumbnail_path, image_text_status FROM clipboard_items WHERE type = 'file'");
    QCOMPARE(found.size(), 1);
    const QVariantList row = found[0];
    QCOMPARE(row[1].toString(), "notes.txt, holiday photo.png");
    QCOMPARE(row[2].toInt(), 640);
    QCOMPARE(row[3].toInt(), 480);
    QCOMPARE(row[4].toLongLong(), 10 + QFileInfo(picture).size());
    QCOMPARE(row[7].toString(), "pending");
    QCOMPARE(QImageReader(m_data.filePath(row[5].toString())).size(), QSize(640, 480));
    // The preview's thumbnail follows the row.
    const auto thumbnail = [&] {
        return rows("SELECT thumbnail_path FROM clipboard_items WHERE type = 'file'")[0][0].toString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!thumbnail().isEmpty(), 10000);
    QCOMPARE(QImageReader(m_data.filePath(thumbnail())).size(), QSize(384, 288));
}

void TestCaptureEndToEnd::fileListKeepsItsGoodEntries()
{
    const QString first = m_files.filePath("first.txt");
    const QString last = m_files.filePath("last.txt");
    QVERIFY(QFile(first).open(QIODevice::WriteOnly));
    QVERIFY(QFile(last).open(QIODevice::WriteOnly));
    // Entries no file can be named by, as the list offers them, between two good ones.
    const QByteArray list = QUrl::fromLocalFile(first).toEncoded() + "\r\nfile:///tmp/line%0Abreak.txt\r\n" +
                            "file:///tmp/nul%00.txt\r\nfile:///tmp/latin%E9.txt\r\n" +
                            QUrl::fromLocalFile(last).toEncoded() + "\r\n";
    const int before = captures();
    copy("text/uri-list", list);
    QVERIFY(waitForCaptures(before + 1));
    // The newest file row: an earlier test may have left one of its own.
    const auto found = rows("SELECT text_content, file_urls FROM clipboard_items WHERE type = 'file' "
                            "ORDER BY rowid DESC LIMIT 1");
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0][0].toString(), "first.txt, last.txt");
    QCOMPARE(QJsonDocument::fromJson(found[0][1].toString().toUtf8()).toVariant().toStringList(),
             QStringList({QUrl::fromLocalFile(first).toString(QUrl::FullyEncoded),
                          QUrl::fromLocalFile(last).toString(QUrl::FullyEncoded)}));
}

void TestCaptureEndToEnd::imageBecomesPngAndThumbnail()
{
    const int before = captures();
    const QByteArray offered = pngBytes(pattern(1200, 300));
    copy("image/png", offered);
    QVERIFY(waitForCaptures(before + 1));
    const auto found = rows("SELECT width, height, size_bytes, image_path FROM clipboard_items WHERE type = 'image'");
    QCOMPARE(found.size(), 1);
    const QString png = m_data.filePath(found[0][3].toString());
    QFile stored(png);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), offered); // the PNG as it came
    QCOMPARE(found[0][0].toInt(), 1200);
    QCOMPARE(found[0][1].toInt(), 300);
    QCOMPARE(found[0][2].toLongLong(), QFileInfo(png).size());
    // The thumbnail follows the row.
    const auto thumbnail = [&] {
        return rows("SELECT thumbnail_path FROM clipboard_items WHERE type = 'image'")[0][0].toString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!thumbnail().isEmpty(), 10000);
    QCOMPARE(QImageReader(m_data.filePath(thumbnail())).size(), QSize(1024, 256));
}

void TestCaptureEndToEnd::secretLeavesNoTrace()
{
    QProcess &owner = m_session->start(CLIPBOARD_OWNER_BINARY, {"secret", "hunter2-pass"});
    QVERIFY(owner.waitForReadyRead(5000));
    // A copy after the secret is read after it: once it is stored, the secret was seen.
    const int before = captures();
    copy("UTF8_STRING", "after the secret");
    QVERIFY(waitForCaptures(before + 1));
    QCOMPARE(captures(), before + 1);
    QCOMPARE(rows("SELECT count(*) FROM clipboard_items WHERE text_content LIKE '%hunter2%'")[0][0].toInt(), 0);
    QFile database(m_data.filePath("brisklet.sqlite"));
    QVERIFY(database.open(QIODevice::ReadOnly));
    QVERIFY(!database.readAll().contains("hunter2"));
}

void TestCaptureEndToEnd::unreadableSecretHintKeepsTheTextOut_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("readerSays"); // the warning the reader gives, if any
    QTest::newRow("hint answered too late") << "slow-hint"
                                            << "did not answer within 1000 ms for x-kde-passwordManagerHint";
    QTest::newRow("hint refused") << "refused-hint" << QString();
}

void TestCaptureEndToEnd::unreadableSecretHintKeepsTheTextOut()
{
    // An owner that offers the password manager's hint but does not let it be read as
    // "not secret" is treated as a secret: its text is never even asked for.
    QFETCH(QString, mode);
    QFETCH(QString, readerSays);
    if (!readerSays.isEmpty())
        m_allowedWarnings << readerSays;
    const qsizetype errorsBefore = m_errors.size();
    QProcess &owner = m_session->start(CLIPBOARD_OWNER_BINARY, {mode, "s3cret-passphrase"});
    QByteArray served;
    connect(&owner, &QProcess::readyReadStandardOutput, this, [&] { served += owner.readAllStandardOutput(); });
    QVERIFY(QTest::qWaitFor([&] { return served.contains("x-kde-passwordManagerHint"); }, 5000));
    if (!readerSays.isEmpty())
        QVERIFY(QTest::qWaitFor([&] { return m_errors.mid(errorsBefore).contains(readerSays.toUtf8()); }, 3000));
    // A later copy is read after the owner's content: once it is stored, that was seen.
    const int before = captures();
    copy("UTF8_STRING", "after the hint");
    QVERIFY(waitForCaptures(before + 1));
    QCOMPARE(captures(), before + 1);
    QVERIFY2(!served.contains("served UTF8_STRING"), served.constData());
    QCOMPARE(rows("SELECT count(*) FROM clipboard_items WHERE text_content LIKE '%s3cret%'")[0][0].toInt(), 0);
    owner.disconnect(this);
}

void TestCaptureEndToEnd::fifoNamedLikeAnImageDoesNotStopCapture()
{
    // A FIFO called photo.png: opening it for its preview would wait for a writer
    // forever, and with it every later copy.
    const QString fifo = m_files.filePath("photo.png");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    copy("text/uri-list", QUrl::fromLocalFile(fifo).toEncoded() + "\r\n");
    const auto found = [&] {
        return rows("SELECT text_content, image_path FROM clipboard_items WHERE type = 'file' AND "
                    "text_content = 'photo.png'");
    };
    QVERIFY(QTest::qWaitFor([&] { return !found().isEmpty(); }, 5000));
    QCOMPARE(found(), (QList<QVariantList>{{QString("photo.png"), QVariant()}})); // listed, without a preview
    copy("UTF8_STRING", "after the fifo");
    QVERIFY(QTest::qWaitFor(
        [&] { return rows("SELECT count(*) FROM clipboard_items WHERE text_content = 'after the fifo'")[0][0] == 1; },
        5000));
}

void TestCaptureEndToEnd::truncatedBmpIsNotStored()
{
    // A BMP whose header promises 5600x5600 pixels and whose data is 100 bytes long.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(picture.save(&buffer, "BMP"));
    for (int i = 0; i < 4; ++i) {
        data[18 + i] = char((5600 >> (8 * i)) & 0xff);
        data[22 + i] = char((5600 >> (8 * i)) & 0xff);
    }
    const int imagesBefore = rows("SELECT count(*) FROM clipboard_items WHERE type = 'image'")[0][0].toInt();
    copy("image/bmp", data.left(100));
    // The next copy is read after it: once that is stored, the BMP was seen.
    const int before = captures();
    copy("UTF8_STRING", "after the bmp");
    QVERIFY(waitForCaptures(before + 1));
    QCOMPARE(captures(), before + 1);
    QCOMPARE(rows("SELECT count(*) FROM clipboard_items WHERE type = 'image'")[0][0].toInt(), imagesBefore);
}

void TestCaptureEndToEnd::quickCopiesKeepTheOneThatStays()
{
    // Three copies within a few milliseconds, five times: the one that stays on the
    // clipboard is always captured.
    for (int round = 0; round < 5; ++round) {
        for (const char *word : {"first", "second", "last"})
            copy("UTF8_STRING", QByteArray("quick ") + word + " " + QByteArray::number(round));
        const QString last = QStringLiteral("quick last %1").arg(round);
        QVERIFY2(
            QTest::qWaitFor(
                [&] {
                    return rows("SELECT count(*) FROM clipboard_items WHERE text_content = ?", {last})[0][0].toInt() ==
                           1;
                },
                eventually),
            qPrintable(last));
    }
}

void TestCaptureEndToEnd::clipboardStormIsNotRecorded()
{
    // A program sets the clipboard 100 times a second for two seconds: the history does
    // not fill with it, and what it leaves on the clipboard at the end is kept.
    QProcess &storm = m_session->start(CLIPBOARD_OWNER_BINARY, {"storm", "200"});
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
    storm.kill();
}

void TestCaptureEndToEnd::silentOwnerDoesNotStallTheEventLoop()
{
    // An owner that never answers, and nothing else happening: the reader gives up
    // within its one-second bound, keeps nothing, and the event loop never waits.
    // (The warning names the bound that ended the wait: the request's, not the whole
    // read's five seconds.)
    const QString gaveUp = QStringLiteral("did not answer within 1000 ms");
    m_allowedWarnings << gaveUp;
    const qsizetype stallStart = m_output.size();
    const int before = captures();
    const qsizetype errorsBefore = m_errors.size();
    QProcess &owner = m_session->start(CLIPBOARD_OWNER_BINARY, {"silent"});
    QVERIFY(owner.waitForReadyRead(eventually));
    QVERIFY(QTest::qWaitFor([&] { return m_errors.mid(errorsBefore).contains(gaveUp.toUtf8()); }, eventually));
    QCOMPARE(captures(), before);

    // The event loop ticked while the reader waited: a heartbeat in the second before
    // the reader gave up, by the time its warning carries (see initTestCase). How long
    // the loop waited at most is the capture bench's figure.
    const QByteArray errors = m_errors.mid(errorsBefore);
    const qsizetype warning = errors.indexOf(gaveUp.toUtf8());
    const QByteArray line = errors.mid(warning, errors.indexOf('\n', warning) - warning);
    const qint64 gaveUpAt = qRound64(line.mid(line.lastIndexOf('@') + 1).trimmed().toDouble() * 1000);
    QVERIFY2(gaveUpAt > 1000, line.constData());
    const auto heartbeats = [&] {
        QList<qint64> times;
        for (const QByteArray &output : m_output.mid(stallStart).split('\n')) {
            if (output.startsWith("alive "))
                times << output.mid(6).toLongLong();
        }
        return times;
    };
    // Its output is in order: once a later heartbeat is here, every earlier one is.
    QVERIFY(QTest::qWaitFor([&] { return !heartbeats().isEmpty() && heartbeats().last() >= gaveUpAt; }, eventually));
    const QList<qint64> times = heartbeats();
    QVERIFY2(std::any_of(times.begin(), times.end(), [&](qint64 at) { return at > gaveUpAt - 1000 && at < gaveUpAt; }),
             qPrintable(QString("no heartbeat in the second before %1: %2")
                            .arg(gaveUpAt)
                            .arg(m_output.mid(stallStart).right(1000))));
}

void TestCaptureEndToEnd::millionFormatsDoNotBlindCapture()
{
    // An owner whose TARGETS lists a million atom ids: looking each one up in turn kept
    // the reader from every later copy for half a minute. The first formats are read,
    // their names asked for together.
    m_allowedWarnings << QStringLiteral("the owner offers 1000002 formats");
    QProcess &owner = m_session->start(CLIPBOARD_OWNER_BINARY, {"many-formats", "1000000", "among a million formats"});
    QVERIFY(owner.waitForReadyRead(5000));
    const auto stored = [&](const char *text) {
        return QTest::qWaitFor(
            [&] {
                return rows("SELECT count(*) FROM clipboard_items WHERE text_content = ?", {text})[0][0].toInt() == 1;
            },
            15000);
    };
    QVERIFY(stored("among a million formats"));
    copy("UTF8_STRING", "the copy after a million formats");
    QVERIFY(stored("the copy after a million formats"));
    owner.kill();
}

void TestCaptureEndToEnd::numbersOfferedAsTextAreNoText()
{
    // UTF8_STRING answered with 32-bit INTEGERs: decoded as text, it became thousands of
    // replacement characters in the history.
    QProcess &owner = m_session->start(CLIPBOARD_OWNER_BINARY, {"integer-text", "4096"});
    QByteArray said;
    connect(&owner, &QProcess::readyReadStandardOutput, this, [&] { said += owner.readAllStandardOutput(); });
    QVERIFY(QTest::qWaitFor([&] { return said.contains("served UTF8_STRING"); }, 10000));
    copy("UTF8_STRING", "the copy after the numbers");
    QVERIFY(QTest::qWaitFor(
        [&] {
            return rows("SELECT count(*) FROM clipboard_items WHERE text_content = 'the copy after the numbers'")[0][0]
                       .toInt() == 1;
        },
        10000));
    QCOMPARE(
        rows("SELECT count(*) FROM clipboard_items WHERE instr(text_content, ?) > 0", {QString(QChar(0xfffd))})[0][0]
            .toInt(),
        0);
    owner.disconnect(this);
    owner.kill();
}

void TestCaptureEndToEnd::largeCopiesLeaveTheEventLoopFree()
{
    // 40 MB, under the 64 MB default limit: read, prepared and written off the main
    // thread, which keeps ticking meanwhile.
    QByteArray large;
    large.reserve(40 * 1024 * 1024 + 64);
    for (int i = 0; large.size() < 40 * 1024 * 1024; ++i)
        large += "entry " + QByteArray::number(i) + " of a very long export\n";
    const qsizetype start = m_output.size();
    const int before = captures();
    copy("UTF8_STRING", large);
    QVERIFY(QTest::qWaitFor([&] { return captures() > before; }, 5 * eventually));
    // The event loop ticked while the copy was read (before the reader handed it over:
    // "change") and while it was prepared and stored (before "captured"). How long it
    // waited at most is the capture bench's figure (scripts/bench capture --large=40).
    const QByteArray during = "\n" + m_output.mid(start);
    const qsizetype handedOver = during.indexOf("\nchange\n");
    const qsizetype stored = during.indexOf("\ncaptured ", handedOver);
    QVERIFY2(handedOver >= 0 && stored > handedOver, during.right(2000).constData());
    QVERIFY2(during.left(handedOver).contains("\nalive "), "no heartbeat while the copy was read");
    QVERIFY2(during.mid(handedOver, stored - handedOver).contains("\nalive "),
             "no heartbeat while the copy was prepared");
    const auto found = rows("SELECT text_path FROM clipboard_items WHERE text_content LIKE 'entry 0 of a very%'");
    QCOMPARE(found.size(), 1);
    QCOMPARE(QFileInfo(m_data.filePath(found[0][0].toString())).size(), large.trimmed().size());

    // 100 MB, over the limit: the transfer stops, the copy is skipped with a log line,
    // and the next copy is kept.
    const QString skipped = QStringLiteral("a copy larger than 64 MB (UTF8_STRING) was skipped");
    m_allowedWarnings << QRegularExpression::escape(skipped);
    const qsizetype errorsBefore = m_errors.size();
    large.clear();
    large.squeeze();
    QByteArray huge(100 * 1024 * 1024, 'z');
    copy("UTF8_STRING", huge);
    QVERIFY(QTest::qWaitFor([&] { return m_errors.mid(errorsBefore).contains(skipped.toUtf8()); }, eventually));
    const int afterSkip = captures();
    copy("UTF8_STRING", "kept after the skipped one");
    QVERIFY(waitForCaptures(afterSkip + 1));
    QCOMPARE(rows("SELECT count(*) FROM clipboard_items WHERE text_content LIKE 'zzz%'")[0][0].toInt(), 0);
}

void TestCaptureEndToEnd::contentOutlivesItsOwner_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("otherTarget"); // a further format served, and its bytes
    QTest::addColumn<QByteArray>("otherData");
    const QByteArray file = QUrl::fromLocalFile(m_files.filePath("kept report.txt")).toEncoded();
    QTest::newRow("text") << QByteArray("UTF8_STRING") << QByteArray("kept after its owner exited, ünïcode")
                          << QByteArray("STRING")
                          << QByteArray("kept after its owner exited, \xfcn\xef"
                                        "code");
    QTest::newRow("file list") << QByteArray("text/uri-list") << file + "\r\n"
                               << QByteArray("x-special/gnome-copied-files") << "copy\n" + file;
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(Qt::darkMagenta);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    QTest::newRow("image") << QByteArray("image/png") << png << QByteArray() << QByteArray();
}

void TestCaptureEndToEnd::contentOutlivesItsOwner()
{
    // The application that copied exits: its content is served from the history, as it
    // was stored, and our taking of the clipboard is not a new copy.
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, otherTarget);
    QFETCH(QByteArray, otherData);
    QFile source(m_files.filePath("source"));
    QVERIFY(source.open(QIODevice::WriteOnly | QIODevice::Truncate));
    source.write(data);
    source.close();
    const int before = captures();
    QProcess &owner =
        m_session->start("xclip", {"-selection", "clipboard", "-quiet", "-t", target, "-i", source.fileName()});
    QVERIFY(waitForCaptures(before + 1));
    owner.terminate();
    QVERIFY(owner.waitForFinished(5000));

    QByteArray expected = data;
    if (target == "image/png") {
        // The picture as the history stored it, byte for byte.
        const auto stored = rows("SELECT image_path FROM clipboard_items WHERE type = 'image' ORDER BY rowid DESC");
        QVERIFY(!stored.isEmpty());
        QFile file(m_data.filePath(stored[0][0].toString()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        expected = file.readAll();
        QCOMPARE(QImage::fromData(expected).convertToFormat(QImage::Format_RGB32), QImage::fromData(data));
    }
    QTRY_COMPARE_WITH_TIMEOUT(paste(target), expected, 5000);
    if (!otherTarget.isEmpty())
        QCOMPARE(paste(otherTarget), otherData);
    QVERIFY(paste("TARGETS").contains(target));

    // The next copy takes the clipboard from us at once and is captured as usual.
    const int served = captures();
    QCOMPARE(served, before + 1);
    copy("UTF8_STRING", "a copy after the kept one");
    QVERIFY(waitForCaptures(served + 1));
    QCOMPARE(captures(), served + 1);
    QCOMPARE(paste("UTF8_STRING"), QByteArray("a copy after the kept one"));
}

void TestCaptureEndToEnd::nothingIsRevivedThatWasMeantToGo_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("a secret's owner exits") << "marked-secret";
    QTest::newRow("the owner clears it and runs on") << "clears";
}

void TestCaptureEndToEnd::nothingIsRevivedThatWasMeantToGo()
{
    QFETCH(QString, mode);
    // A text nobody else has copied: any earlier owner's content is ours to serve.
    copy("UTF8_STRING", "the copy before");
    const int before = captures();
    QProcess &owner = m_session->start(CLIPBOARD_OWNER_BINARY, {mode, "meant-to-go " + mode});
    QByteArray said;
    connect(&owner, &QProcess::readyReadStandardOutput, this, [&] { said += owner.readAllStandardOutput(); });
    if (mode == "clears") {
        QVERIFY(waitForCaptures(before + 1));
        owner.write("clear\n");
        QVERIFY(QTest::qWaitFor([&] { return said.contains("cleared"); }, 5000));
    } else {
        QVERIFY(QTest::qWaitFor([&] { return said.contains("served x-kde-passwordManagerHint"); }, 5000));
        owner.terminate();
        QVERIFY(owner.waitForFinished(5000));
    }
    // Serving starts within milliseconds where it is due: a second of nothing is enough.
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(paste("UTF8_STRING"), QByteArray());
        QTest::qWait(200);
    }
    owner.disconnect(this);
    QCOMPARE(rows("SELECT count(*) FROM clipboard_items WHERE text_content LIKE 'meant-to-go marked%'")[0][0].toInt(),
             0);
}

QTEST_GUILESS_MAIN(TestCaptureEndToEnd)
#include "tst_capture_e2e.moc"
