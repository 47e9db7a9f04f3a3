// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
//
// The real recogniser process and Tesseract engine on images the test draws itself,
// and the bounds the application keeps on that process.
#include "modelharness.h"
#include "platform/processtextrecognizer.h"
#include "platform/qtscheduler.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QTest>

using namespace brisklet;
using namespace brisklet::test;

namespace {

QImage drawLines(const QStringList &lines, QColor ink, QColor paper, QSize size = QSize(800, 200))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(paper);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(30);
    painter.setFont(font);
    painter.setPen(ink);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(30, 50 + i * 55, lines[i]);
    return image;
}

// Recognises one file through the recogniser and waits for its answer.
std::optional<ImageTextRecognitionResult> recognize(ProcessTextRecognizer &recognizer, const QString &path)
{
    std::optional<std::optional<ImageTextRecognitionResult>> answer;
    recognizer.recognizeText(QUrl::fromLocalFile(path), [&](auto result) { answer = std::move(result); });
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 60000))
        qFatal("no answer from the recogniser");
    return *answer;
}

// A stand-in worker program: a shell script with the given body.
QString script(const QTemporaryDir &dir, const QString &name, const QByteArray &body)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(file.fileName()));
    file.write("#!/bin/sh\n" + body + "\n");
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return file.fileName();
}

} // namespace

class TestTesseract : public QObject {
    Q_OBJECT

private slots:
    void linesComeBackInOrder_data();
    void linesComeBackInOrder();
    void unreadableFileFails();
    void revisionIsTheVersionNumber();
    void workerRunsWithOneOpenMPThread();
    void failingWorkerFails_data();
    void failingWorkerFails();
    void silentWorkerIsStoppedAtItsTimeLimit();
    void capturedScreenshotBecomesSearchable();

private:
    QTemporaryDir m_dir;
    QtScheduler m_scheduler;
    ProcessTextRecognizer m_recognizer{m_scheduler, QStringLiteral(BRISKLET_RECOGNIZER)};
};

void TestTesseract::linesComeBackInOrder_data()
{
    QTest::addColumn<QColor>("ink");
    QTest::addColumn<QColor>("paper");
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("white on dark grey") << QColor(Qt::white) << QColor(50, 50, 50);
}

void TestTesseract::linesComeBackInOrder()
{
    QFETCH(QColor, ink);
    QFETCH(QColor, paper);
    const QString path = m_dir.filePath(QString("lines-%1.png").arg(QTest::currentDataTag()));
    QVERIFY(drawLines({"Quarterly revenue report", "Meeting moved to Friday", "Bring the invoices"}, ink, paper)
                .save(path));
    const auto result = recognize(m_recognizer, path);
    QVERIFY(result.has_value());
    QCOMPARE(result->text, QString("Quarterly revenue report\nMeeting moved to Friday\nBring the invoices"));
}

void TestTesseract::unreadableFileFails()
{
    QCOMPARE(recognize(m_recognizer, m_dir.filePath("missing.png")), std::nullopt);
    QFile broken(m_dir.filePath("broken.png"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not an image");
    broken.close();
    QCOMPARE(recognize(m_recognizer, broken.fileName()), std::nullopt);
}

void TestTesseract::revisionIsTheVersionNumber()
{
    const QString path = m_dir.filePath("revision.png");
    QVERIFY(drawLines({"Version"}, Qt::black, Qt::white).save(path));
    const auto result = recognize(m_recognizer, path);
    QVERIFY(result.has_value());
    const QStringList version = QString(TESSERACT_VERSION_TEXT).split('.');
    QCOMPARE(result->recognitionRevision, version[0].toInt() * 10000 + version[1].toInt() * 100 + version[2].toInt());
}

void TestTesseract::workerRunsWithOneOpenMPThread()
{
    // OpenMP reads the limit once, when a process starts: it must be in the worker's
    // environment, whatever the environment Brisklet itself was started with.
    qputenv("OMP_THREAD_LIMIT", "4");
    ProcessTextRecognizer recognizer(m_scheduler, script(m_dir, "env-worker", "printf '7\\n%s' \"$OMP_THREAD_LIMIT\""));
    const auto result = recognize(recognizer, m_dir.filePath("any.png"));
    qunsetenv("OMP_THREAD_LIMIT");
    QCOMPARE(result, (ImageTextRecognitionResult{"1", 7}));
}

void TestTesseract::failingWorkerFails_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("exits with an error") << QByteArray("echo 5; echo text; exit 2");
    QTest::newRow("crashes") << QByteArray("echo 5; kill -SEGV $$");
    QTest::newRow("no revision line") << QByteArray("printf 'just text'");
    QTest::newRow("floods its output") << QByteArray("echo 5; exec yes");
}

void TestTesseract::failingWorkerFails()
{
    QFETCH(QByteArray, body);
    ProcessTextRecognizer recognizer(m_scheduler, script(m_dir, "failing-worker", body));
    QCOMPARE(recognize(recognizer, m_dir.filePath("any.png")), std::nullopt);
    // The queue goes on after a failure.
    ProcessTextRecognizer missing(m_scheduler, m_dir.filePath("no-such-program"));
    QCOMPARE(recognize(missing, m_dir.filePath("any.png")), std::nullopt);
}

void TestTesseract::silentWorkerIsStoppedAtItsTimeLimit()
{
    ManualScheduler scheduler;
    ProcessTextRecognizer recognizer(scheduler, script(m_dir, "silent-worker", "exec sleep 1000"),
                                     std::chrono::seconds(120));
    std::vector<std::optional<ImageTextRecognitionResult>> answers;
    for (int i = 0; i < 2; ++i)
        recognizer.recognizeText(QUrl::fromLocalFile(m_dir.filePath("any.png")),
                                 [&](auto result) { answers.push_back(std::move(result)); });
    scheduler.advance(std::chrono::milliseconds(119999));
    QVERIFY(answers.empty());
    scheduler.advance(std::chrono::milliseconds(1));
    QVERIFY(QTest::qWaitFor([&] { return answers.size() == 1; }, 10000));
    QCOMPARE(answers[0], std::nullopt);
    // The second image waits its own full time limit.
    QCOMPARE(scheduler.pendingCount(), 1);
    scheduler.advance(std::chrono::seconds(120));
    QVERIFY(QTest::qWaitFor([&] { return answers.size() == 2; }, 10000));
}

void TestTesseract::capturedScreenshotBecomesSearchable()
{
    // The whole road: a copied image is stored, recognised off the main thread, and
    // found by a word that only its pixels hold.
    StoreFixture fixture;
    fixture.open();
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    SystemClock clock;
    FakeInputSynthesizer input;
    FakeInputPermission permission;
    QSettings settings(m_dir.filePath("Brisklet.conf"), QSettings::IniFormat);
    ClipboardPanelModel model(
        {fixture.store(), pasteboard, workspace, settings, m_scheduler, clock, input, permission, m_recognizer});
    pasteboard.copy({.image = drawLines({"Error: disk quota exceeded"}, Qt::black, Qt::white, QSize(900, 120))});
    // The list is read on a thread of its own: it arrives a moment later.
    QTRY_COMPARE_WITH_TIMEOUT(model.items().size(), 1, 10000);
    QVERIFY(QTest::qWaitFor(
        [&] { return model.items().first().imageTextStatus == ClipboardImageTextStatus::completed; }, 30000));
    model.setSearchText("quota");
    QTRY_VERIFY_WITH_TIMEOUT(model.items().size() == 1 && model.items().first().imageTextRecognitionRevision > 50000,
                             10000);

    // An image file that is gone by the time recognition runs makes the item fail.
    model.setSearchText(QString());
    pasteboard.copy({.image = drawLines({"second"}, Qt::black, Qt::white)});
    QTRY_COMPARE_WITH_TIMEOUT(model.items().size(), 2, 10000);
    const ClipboardItem second = *model.selectedItem(); // a capture selects its item
    QVERIFY(QFile::remove(model.imageFileURL(second)->toLocalFile()));
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const ClipboardItem &item : fixture.store().recentItems(10).value()) {
                if (item.id == second.id)
                    return item.imageTextStatus == ClipboardImageTextStatus::failed;
            }
            return false;
        },
        30000));
}

QTEST_MAIN(TestTesseract)
#include "tst_tesseract.moc"
