// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// The recognition task's status transitions, with a recogniser finished by hand.
#include "modelharness.h"

#include <QTest>

using namespace brisklet;
using namespace brisklet::test;
using namespace std::chrono_literals;

namespace {

ClipboardItem stored(Harness &h)
{
    return h.items().first();
}

} // namespace

class TestImageTextRecognition : public QObject {
    Q_OBJECT

private slots:
    void interruptedRecognitionsResumeAtStart();
    void capturedImageIsRecognised();
    void emptyResultCompletesWithEmptyText();
    void failureMarksFailedAndKeepsEarlierText();
    void completedItemStartsNoTask();
    void failedOrPendingItemIsTriedAgain_data();
    void failedOrPendingItemIsTriedAgain();
    void cancelledTaskWritesNothing();
    void cancelledTaskStillRecordsFailure();
    void textAndPreviewlessFilesStartNothing();
    void filePreviewIsRecognised();
};

void TestImageTextRecognition::interruptedRecognitionsResumeAtStart()
{
    // Brisklet quit (or crashed) while images were being recognised: the next start
    // takes them up again, newest first; finished and cleared ones are left alone.
    Harness h;
    h.start();
    for (int i = 0; i < 4; ++i)
        h.copy({.image = testImage(40 + i, 20)});
    h.scheduler.advance(0ms);
    const QList<ClipboardItem> items = h.items(); // newest first
    QCOMPARE(h.recognizer.requests.size(), 4);
    h.recognizer.succeed(0, "done before the quit"); // the oldest, asked first
    h.model.reset();
    RawDatabase(h.fixture.databasePath())
        .exec(QString("UPDATE clipboard_items SET is_deleted = 1 WHERE id = '%1'").arg(items[2].id));

    h.recognizer.requests.clear();
    h.start();
    h.scheduler.advance(0ms);
    // (The newest is also what is still on the clipboard: its capture at start asks
    // once more, as a repeated copy of a pending image does.)
    QSet<QUrl> asked;
    for (const auto &request : h.recognizer.requests)
        asked.insert(request.imageFile);
    QCOMPARE(asked, (QSet<QUrl>{*h.model->imageFileURL(items[0]), *h.model->imageFileURL(items[1])}));
    QCOMPARE(h.recognizer.requests[0].imageFile, h.model->imageFileURL(items[0])); // newest first
}

void TestImageTextRecognition::capturedImageIsRecognised()
{
    Harness h;
    h.start();
    h.pasteboard.copy({.image = testImage(40, 20)}); // announced: read at once
    h.finishPreparing();
    QCOMPARE(stored(h).imageTextStatus, ClipboardImageTextStatus::pending);
    QVERIFY(h.recognizer.requests.isEmpty()); // the task starts on the next turn
    h.scheduler.advance(0ms);
    QCOMPARE(h.recognizer.requests.size(), 1);
    QCOMPARE(h.recognizer.requests[0].imageFile, h.model->imageFileURL(stored(h)));
    QCOMPARE(h.model->imageTextRecognitionTaskCount(), 1);

    h.clock.current = h.clock.current.addSecs(30);
    h.recognizer.succeed(0, "Quarterly figures\nRevenue up", 50300);
    QCOMPARE(h.model->imageTextRecognitionTaskCount(), 0); // a finished task is forgotten
    const ClipboardItem item = stored(h);
    QCOMPARE(item.imageTextStatus, ClipboardImageTextStatus::completed);
    QCOMPARE(item.imageText, QString("Quarterly figures\nRevenue up"));
    QCOMPARE(item.imageTextRecognitionRevision, 50300);
    QCOMPARE(item.imageTextUpdatedAt, h.clock.current.toSecsSinceEpoch());
    // The list was refreshed: the model's copy shows the text, and search finds it.
    QCOMPARE(h.model->items().first().imageText, item.imageText);
    h.model->setSearchText("revenue");
    QCOMPARE(h.model->items().size(), 1);
}

void TestImageTextRecognition::emptyResultCompletesWithEmptyText()
{
    Harness h;
    h.start();
    h.copy({.image = testImage(10, 10)});
    h.scheduler.advance(0ms);
    h.recognizer.succeed(0, "");
    QCOMPARE(stored(h).imageTextStatus, ClipboardImageTextStatus::completed);
    QCOMPARE(stored(h).imageText, QString(""));
}

void TestImageTextRecognition::failureMarksFailedAndKeepsEarlierText()
{
    Harness h;
    h.start();
    h.copy({.image = testImage(10, 10)});
    RawDatabase db(h.fixture.databasePath());
    db.exec("UPDATE clipboard_items SET image_text = 'earlier', image_text_recognition_revision = 7");
    h.model->refreshItems();
    h.start(); // a fresh model sees the item as pending; capture again starts a task
    h.copy({.image = testImage(10, 10)});
    h.scheduler.advance(0ms);
    QVERIFY(!h.recognizer.requests.isEmpty());
    h.recognizer.fail(h.recognizer.requests.size() - 1);
    const ClipboardItem item = stored(h);
    QCOMPARE(item.imageTextStatus, ClipboardImageTextStatus::failed);
    QCOMPARE(item.imageText, QString("earlier"));
    QCOMPARE(item.imageTextRecognitionRevision, 7);
}

void TestImageTextRecognition::completedItemStartsNoTask()
{
    Harness h;
    h.start();
    h.copy({.image = testImage(10, 10)});
    h.scheduler.advance(0ms);
    h.recognizer.succeed(0, "done");
    h.copy({.image = testImage(10, 10)}); // the same image again
    h.scheduler.advance(0ms);
    QCOMPARE(h.recognizer.requests.size(), 1);
    QCOMPARE(h.items().size(), 1);
}

void TestImageTextRecognition::failedOrPendingItemIsTriedAgain_data()
{
    QTest::addColumn<bool>("failFirst");
    QTest::newRow("failed") << true;
    QTest::newRow("pending") << false;
}

void TestImageTextRecognition::failedOrPendingItemIsTriedAgain()
{
    QFETCH(bool, failFirst);
    Harness h;
    h.start();
    h.copy({.image = testImage(10, 10)});
    h.scheduler.advance(0ms);
    if (failFirst)
        h.recognizer.fail(0);
    const QString id = stored(h).id;
    h.copy({.image = testImage(10, 10)});
    h.scheduler.advance(0ms);
    QCOMPARE(h.recognizer.requests.size(), 2);
    QCOMPARE(stored(h).imageTextStatus, ClipboardImageTextStatus::pending);
    h.recognizer.succeed(1, "second try");
    QCOMPARE(stored(h).id, id);
    QCOMPARE(stored(h).imageText, QString("second try"));
}

void TestImageTextRecognition::cancelledTaskWritesNothing()
{
    Harness h;
    h.start();
    h.pasteboard.copy({.image = testImage(10, 10)});
    h.finishPreparing();
    h.model->cancelImageTextRecognitionTasks(); // before the task ran
    h.scheduler.advance(0ms);
    QVERIFY(h.recognizer.requests.isEmpty());
    QCOMPARE(h.model->imageTextRecognitionTaskCount(), 0); // and it is forgotten

    h.copy({.image = testImage(12, 12)});
    h.scheduler.advance(0ms);
    QCOMPARE(h.recognizer.requests.size(), 1);
    h.model->cancelImageTextRecognitionTasks(); // while it ran
    const qint64 updatedBefore = stored(h).imageTextUpdatedAt.value_or(-1);
    h.clock.current = h.clock.current.addSecs(10);
    h.recognizer.succeed(0, "too late");
    QCOMPARE(stored(h).imageTextStatus, ClipboardImageTextStatus::pending);
    QCOMPARE(stored(h).imageText, std::nullopt);
    QCOMPARE(stored(h).imageTextUpdatedAt.value_or(-1), updatedBefore);
}

void TestImageTextRecognition::cancelledTaskStillRecordsFailure()
{
    Harness h;
    h.start();
    h.copy({.image = testImage(10, 10)});
    h.scheduler.advance(0ms);
    h.model->cancelImageTextRecognitionTasks();
    h.recognizer.fail(0);
    QCOMPARE(stored(h).imageTextStatus, ClipboardImageTextStatus::failed);
}

void TestImageTextRecognition::textAndPreviewlessFilesStartNothing()
{
    Harness h;
    h.start();
    h.copy({.text = "just words"});
    h.copy({.fileURLs = {QUrl::fromLocalFile("/tmp/notes.txt")}});
    h.scheduler.advance(0ms);
    QVERIFY(h.recognizer.requests.isEmpty());
    QCOMPARE(h.model->imageTextRecognitionTaskCount(), 0);
    QCOMPARE(stored(h).imageTextStatus, ClipboardImageTextStatus::notRequested);
}

void TestImageTextRecognition::filePreviewIsRecognised()
{
    Harness h;
    h.start();
    QTemporaryDir files;
    const QString picture = files.filePath("slide.png");
    QVERIFY(testImage(30, 30).save(picture));
    h.copy({.fileURLs = {QUrl::fromLocalFile(picture)}});
    h.scheduler.advance(0ms);
    QCOMPARE(h.recognizer.requests.size(), 1);
    h.recognizer.succeed(0, "slide title");
    QCOMPARE(stored(h).type, ClipboardItemType::file);
    QCOMPARE(stored(h).imageText, QString("slide title"));
}

QTEST_GUILESS_MAIN(TestImageTextRecognition)
#include "tst_imagetextrecognition.moc"
