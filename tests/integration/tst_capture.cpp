// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "fakes/pngsamples.h"
#include "model/contentclassification.h"
#include "model/imageassets.h"
#include "modelharness.h"

#include <QCryptographicHash>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace brisklet;
using namespace brisklet::test;
using namespace std::chrono_literals;

// Qt Test runs each private slot as a test; a slot ending in _data fills a table, and the slot of
// the same name without the suffix runs once per row, reading the columns with QFETCH.
class TestCapture : public QObject {
    Q_OBJECT

private slots:
    void textKinds_data();
    void textKinds();
    void fileReferencesWinOverImageAndText();
    void imageCaptureWritesPngAndThumbnail();
    void offeredImagesAreStoredBeforeTheirThumbnail_data();
    void offeredImagesAreStoredBeforeTheirThumbnail();
    // Reuses the five byte variants of the copied-image test, so previews inside a file list face
    // the same PNG, JPEG, truncated, oversized and undecodable inputs.
    void filePreviewsAreStoredAsTheyCame_data() { offeredImagesAreStoredBeforeTheirThumbnail_data(); }
    void filePreviewsAreStoredAsTheyCame();
    void aThumbnailAQuitLeftUnmadeIsMadeAtTheNextStart();
    void previewComesOnlyFromTheFirstImageLikeReference();
    void launchCapturesOnceAndRelaunchSelectsExisting();
    void ownWriteIsSkippedOnce();
    void staleIgnoredCountLetsUserCopyThrough();
    void severalChangesBetweenPollsCaptureTheLatest();
    void announcedChangeIsCapturedWithoutWaiting();
    void aClipboardThatAnnouncesChangesIsNotPolled();
    void deduplication_data();
    void deduplication();
    void failedInsertRemovesTheCapturedFiles();
    void copiesWhileTheHistoryIsLockedAreWrittenLater();
    void newerHistoryKeepsNoNewCopies();
    void secretsAreNeverStored();
    void sourceIsTheProgramThatCopied_data();
    void sourceIsTheProgramThatCopied();
    void ignoredApplicationsComeFromTheSettings_data();
    void ignoredApplicationsComeFromTheSettings();
    void storedCopiesAreKeptAliveFromTheHistory();
    void longTextLivesInAFileAndPastesWhole();
    void copiesAfterALongTextKeepTheirOrder();
    void textOverTheSizeLimitIsSkipped();
    void imagesAndFileListsArePreparedOnAWorker();
    void aNewerCopySupersedesAQueuedImage();
    void longFileListKeepsItsFirstReferences();

    // Most of these drive storeImage and the thumbnail helpers on a bare StoreFixture; the two
    // disk-full tests need root to mount a small tmpfs and skip without it.
    void thumbnailSizes_data();
    void thumbnailSizes();
    void emptyImageFailsToEncode();
    void failedThumbnailWriteRemovesTheImage();
    void fullDiskIsNamedAsTheReason();
    void textTheDiskHasNoRoomForWaitsForTheNextStart();
    void copiesQueuedAtAQuitWaitForTheNextStart();
};

void TestCapture::textKinds_data()
{
    QTest::addColumn<QString>("copied");
    QTest::addColumn<int>("type"); // -1: nothing captured
    QTest::addColumn<QString>("stored");
    // White space at both ends, newlines included, is trimmed; the row keeps what lies between.
    QTest::newRow("plain") << "  hello there \n" << int(ClipboardItemType::text) << "hello there";
    QTest::newRow("link") << "https://example.com/x" << int(ClipboardItemType::url) << "https://example.com/x";
    // Only the trailing newline goes; the CRLF inside the snippet is stored unchanged.
    QTest::newRow("snippet keeps CRLF") << "a = 1\r\nb = 2\n" << int(ClipboardItemType::code) << "a = 1\r\nb = 2";
    QTest::newRow("white space only") << " \n\t \r\n" << -1 << "";
    QTest::newRow("empty") << "" << -1 << "";
    // fromUtf16 with an explicit length of 13 keeps the two NULs a plain literal would stop at: 6
    // letters, a NUL, 5 letters, a NUL.
    QTest::newRow("NUL bytes dropped") << QString::fromUtf16(u"before\0after\0", 13) << int(ClipboardItemType::text)
                                       << "beforeafter";
    // A text made only of NULs is empty once they are removed, so nothing is captured, as with
    // white space alone.
    QTest::newRow("only NUL bytes") << QString::fromUtf16(u"\0\0", 2) << -1 << "";
}

void TestCapture::textKinds()
{
    QFETCH(QString, copied);
    QFETCH(int, type);
    QFETCH(QString, stored);
    Harness h;
    h.workspace.frontmost = "org.gnome.gedit";
    h.start();
    h.clock.current = QDateTime::fromMSecsSinceEpoch(1700000122999LL, Qt::UTC); // copy() adds 1 s
    h.copy({.text = copied});

    const auto items = h.items();
    // A negative type marks the rows where the capture must store nothing at all.
    if (type < 0) {
        QVERIFY(items.isEmpty());
        return;
    }
    QCOMPARE(items.size(), 1);
    QCOMPARE(int(items[0].type), type);
    QCOMPARE(items[0].textContent, stored);
    QCOMPARE(items[0].sourceApp, QString("org.gnome.gedit"));
    // 1700000122999 ms plus the 1 s is 1700000123999 ms, and createdAt holds 1700000123: whole
    // seconds, the 999 ms cut off rather than rounded up.
    QCOMPARE(items[0].createdAt, 1700000123);
    // 36 characters in lower case, the hyphenated UUID text form.
    QCOMPARE(items[0].id.size(), 36);
    QCOMPARE(items[0].id, items[0].id.toLower());
    // The fresh capture becomes the selection.
    QCOMPARE(h.model->selectedItemID(), items[0].id);
    // Search sees the whole text.
    h.model->setSearchText(stored.right(4));
    // For the plain row the search is "here", found inside "hello there".
    QCOMPARE(h.model->items().size(), 1);
}

// The clipboard offers file URLs, an image and text at once; the file list alone decides the row.
void TestCapture::fileReferencesWinOverImageAndText()
{
    Harness h;
    h.start();
    QTemporaryDir files;
    QFile a(files.filePath("notes.txt"));
    a.open(QIODevice::WriteOnly);
    a.write("12345");
    a.close();
    // The second URL ends in a slash and names a folder called Photos.png; the slash adds no empty
    // name to the row's text.
    const QList<QUrl> urls{QUrl::fromLocalFile(a.fileName()), QUrl::fromLocalFile(files.path() + "/Photos.png/")};
    // The folder is made after its URL is built but before the copy, so the capture finds it on
    // disk.
    QDir().mkpath(files.path() + "/Photos.png");
    h.copy({.fileURLs = urls, .image = testImage(10, 10), .text = "notes.txt"});

    const auto items = h.items();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0].type, ClipboardItemType::file);
    QCOMPARE(items[0].fileURLs, urls);
    QCOMPARE(items[0].textContent, QString("notes.txt, Photos.png"));
    QCOMPARE(items[0].sizeBytes, 5);            // the folder reports no size
    QCOMPARE(items[0].imagePath, std::nullopt); // a folder is never the preview
    QCOMPARE(items[0].imageTextStatus, ClipboardImageTextStatus::notRequested);
}

void TestCapture::imageCaptureWritesPngAndThumbnail()
{
    Harness h;
    h.start();
    QImage image = testImage(1600, 400);
    image.setDevicePixelRatio(2.0); // 800 x 200 points: ratio 4, the wide limit applies
    // Offered with the image, the text is dropped: the row is an image with no textContent.
    h.copy({.image = image, .text = "ignored"});

    const auto items = h.items();
    QCOMPARE(items.size(), 1);
    const ClipboardItem &item = items[0];
    QCOMPARE(item.type, ClipboardItemType::image);
    // width and height are in pixels, not points.
    QCOMPARE(item.width, 1600);
    QCOMPARE(item.height, 400);
    QCOMPARE(item.textContent, std::nullopt);
    QCOMPARE(item.imageTextStatus, ClipboardImageTextStatus::pending);
    QCOMPARE(item.imagePath, "Images/" + item.id + ".png");
    QCOMPARE(item.thumbnailPath, "Thumbnails/" + item.id + ".jpg");
    const QString png = h.fixture.directory() + "/" + *item.imagePath;
    QCOMPARE(item.sizeBytes, QFileInfo(png).size());
    QCOMPARE(QImageReader(png).format(), "png");
    QCOMPARE(QImage(png).size(), QSize(1600, 400));
    // The stored PNG grants no read access to group or others.
    QCOMPARE(QFile::permissions(png) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    QImageReader thumbnail(h.fixture.directory() + "/" + *item.thumbnailPath);
    QCOMPARE(thumbnail.format(), "jpeg");
    // 800 x 200 points is 4:1, over 3:1, so the 1024 limit applies; 800 is under 1024, so the
    // thumbnail keeps the point size instead of being enlarged.
    QCOMPARE(thumbnail.size(), QSize(800, 200));
}

void TestCapture::offeredImagesAreStoredBeforeTheirThumbnail_data()
{
    // 1200 x 300 is 4:1, so its thumbnail uses the 1024 limit: 1024 wide and 300 * 1024 / 1200 =
    // 256 high.
    QImage picture(1200, 300, QImage::Format_RGB32);
    picture.fill(QColor(200, 60, 30));
    const QByteArray png = foreignPNG(picture);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // The same picture encoded as JPEG through an in-memory buffer, for the row where the capture
    // converts.
    picture.save(&buffer, "JPEG");
    QTest::addColumn<QByteArray>("offered");
    QTest::addColumn<bool>("stored");    // a row at the capture
    QTest::addColumn<bool>("identical"); // its file holds the offered bytes
    QTest::addColumn<bool>("kept");      // once its thumbnail was tried
    QTest::newRow("PNG") << png << true << true << true;
    // A JPEG is stored converted to PNG, so the file differs from the offered bytes but the row is
    // kept.
    QTest::newRow("JPEG, converted") << jpeg << true << false << true;
    // Half a PNG is refused at the capture: no row, no file and no captureFailed.
    QTest::newRow("PNG cut short") << png.left(png.size() / 2) << false << false << false;
    QTest::newRow("PNG claiming 100000x100000") << withClaimedSize(png, 100000, 100000) << false << false << false;
    // This one passes the capture and is stored byte for byte, then removed once its thumbnail
    // cannot be made.
    QTest::newRow("PNG whose picture cannot be decoded") << withBrokenPictureData(png) << true << true << false;
}

void TestCapture::offeredImagesAreStoredBeforeTheirThumbnail()
{
    QFETCH(QByteArray, offered);
    QFETCH(bool, stored);
    QFETCH(bool, identical);
    QFETCH(bool, kept);
    Harness h;
    auto &model = h.start();
    // The row as the history holds it when the capture announces it: its thumbnail
    // and text recognition come later.
    std::optional<ClipboardItem> atCapture;
    QByteArray fileAtCapture;
    // The handler runs when itemCaptured is emitted and reads the row and its PNG from disk at
    // that moment, before any thumbnail exists.
    connect(&model, &ClipboardPanelModel::itemCaptured, this, [&](const ClipboardItem &item) {
        atCapture = h.items().value(0);
        QFile file(h.fixture.directory() + "/" + *atCapture->imagePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        fileAtCapture = file.readAll();
        QCOMPARE(atCapture->id, item.id);
    });
    // Refused inputs must not emit captureFailed; a stored PNG whose picture fails to decode emits
    // it once.
    QSignalSpy failures(&model, &ClipboardPanelModel::captureFailed);
    h.copy({.imageBytes = offered});

    // atCapture is set only if itemCaptured fired, which is what the stored column predicts.
    QCOMPARE(atCapture.has_value(), stored);
    const QDir images(h.fixture.directory() + "/Images");
    const QDir thumbnails(h.fixture.directory() + "/Thumbnails");
    if (!stored) {
        QVERIFY(h.items().isEmpty());
        QVERIFY(images.isEmpty());
        QCOMPARE(failures.size(), 0);
        return;
    }
    QCOMPARE(atCapture->type, ClipboardItemType::image);
    QCOMPARE(atCapture->width, 1200);
    QCOMPARE(atCapture->height, 300);
    QCOMPARE(atCapture->thumbnailPath, std::nullopt);
    QCOMPARE(atCapture->imageTextStatus, ClipboardImageTextStatus::pending);
    QCOMPARE(atCapture->sizeBytes, fileAtCapture.size());
    // Among the rows that reach here, only the JPEG one differs, its file being the converted PNG.
    QCOMPARE(fileAtCapture == offered, identical);
    // The hash is over the stored bytes, as it has always been.
    QCOMPARE(atCapture->contentHash,
             makeContentHash(
                 *atCapture,
                 QString::fromLatin1(QCryptographicHash::hash(fileAtCapture, QCryptographicHash::Sha256).toHex())));
    // The stored file starts with the PNG signature, the converted JPEG included.
    QVERIFY(fileAtCapture.startsWith("\x89PNG\r\n\x1a\n"));

    const auto items = h.items();
    if (!kept) {
        // Its picture could not be decoded for the thumbnail: it goes, files and all.
        QVERIFY(items.isEmpty());
        QVERIFY(images.entryList(QDir::Files).isEmpty());
        QVERIFY(thumbnails.entryList(QDir::Files).isEmpty());
        // The dropped row is reported once, and the model's own list is emptied as well.
        QCOMPARE(failures.size(), 1);
        QVERIFY(model.items().isEmpty());
        return;
    }
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0].thumbnailPath, "Thumbnails/" + items[0].id + ".jpg");
    QImageReader thumbnail(h.fixture.directory() + "/" + *items[0].thumbnailPath);
    QCOMPARE(thumbnail.format(), "jpeg");
    QCOMPARE(thumbnail.size(), QSize(1024, 256));                           // the wide limit
    QCOMPARE(model.items().value(0).thumbnailPath, items[0].thumbnailPath); // the list was refreshed
    QCOMPARE(failures.size(), 0);
    // Recognition goes on by itself.
    QCOMPARE(items[0].imageTextStatus, ClipboardImageTextStatus::pending);
    // Advancing the fake scheduler by zero runs the work due now, which hands the image to the
    // fake recognizer; succeed answers request 0, and its text lands in imageText.
    h.scheduler.advance(0ms);
    QCOMPARE(h.recognizer.requests.size(), 1);
    h.recognizer.succeed(0, "words");
    QCOMPARE(h.items()[0].imageText, "words");
}

void TestCapture::filePreviewsAreStoredAsTheyCame()
{
    // The same files as a copied file list's preview: kept as they came where a copied
    // image would be, and a preview that cannot be decoded takes only itself away.
    QFETCH(QByteArray, offered);
    QFETCH(bool, stored);
    QFETCH(bool, identical);
    QFETCH(bool, kept);
    Harness h;
    auto &model = h.start();
    // writeImageFile makes a valid 1 x 1 image named picture.png, then its contents are replaced
    // by the row's bytes, so the name looks like an image whatever it holds.
    const QString picture = h.writeImageFile("picture.png", QSize(1, 1));
    QFile file(picture);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(offered);
    file.close();
    const QString other = h.fixture.directory() + "/files/notes.txt";
    std::optional<ClipboardItem> atCapture;
    QByteArray fileAtCapture;
    connect(&model, &ClipboardPanelModel::itemCaptured, this, [&] {
        atCapture = h.items().value(0);
        // A file list may carry no preview, so the stored file is read only when the row has an
        // imagePath.
        if (atCapture->imagePath) {
            QFile stored(h.fixture.directory() + "/" + *atCapture->imagePath);
            QVERIFY(stored.open(QIODevice::ReadOnly));
            fileAtCapture = stored.readAll();
        }
    });
    QSignalSpy failures(&model, &ClipboardPanelModel::captureFailed);
    h.copy({.fileURLs = {QUrl::fromLocalFile(picture), QUrl::fromLocalFile(other)}});

    QVERIFY(atCapture.has_value());
    QCOMPARE(atCapture->type, ClipboardItemType::file);
    // A preview exists at capture for the same rows where a copied image would be stored; a
    // cut-short or oversized PNG gives a file row with no preview.
    QCOMPARE(atCapture->imagePath.has_value(), stored);
    if (stored) {
        QCOMPARE(atCapture->width, 1200);
        QCOMPARE(atCapture->height, 300);
        QCOMPARE(atCapture->thumbnailPath, std::nullopt);
        QCOMPARE(fileAtCapture == offered, identical);
        QVERIFY(fileAtCapture.startsWith("\x89PNG\r\n\x1a\n"));
    }
    const auto items = h.items();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0].fileURLs, (QList<QUrl>{QUrl::fromLocalFile(picture), QUrl::fromLocalFile(other)}));
    QCOMPARE(items[0].textContent, "picture.png, notes.txt");
    // Unlike a copied image, a preview that fails keeps the row and reports no failure.
    QCOMPARE(failures.size(), 0);
    const QDir images(h.fixture.directory() + "/Images");
    if (!kept) {
        QCOMPARE(items[0].imagePath, std::nullopt);
        QCOMPARE(items[0].width, std::nullopt);
        // With the preview gone, its size and recognition status are reset as if none had been
        // found.
        QCOMPARE(items[0].imageTextStatus, ClipboardImageTextStatus::notRequested);
        QVERIFY(images.entryList(QDir::Files).isEmpty());
        QCOMPARE(model.items().value(0).imagePath, std::nullopt); // the list was refreshed
        // A recognition asked for before the preview went finds no file; the files stay.
        h.scheduler.advance(0ms);
        // Fails each recognition request the fake received, in order; the row must keep both URLs.
        for (qsizetype i = 0; i < h.recognizer.requests.size(); ++i)
            h.recognizer.fail(i);
        QCOMPARE(h.items().value(0).fileURLs.size(), 2);
        QCOMPARE(h.items().value(0).imagePath, std::nullopt);
        return;
    }
    QCOMPARE(items[0].thumbnailPath, "Thumbnails/" + items[0].id + ".jpg");
    QCOMPARE(QImageReader(h.fixture.directory() + "/" + *items[0].thumbnailPath).size(), QSize(1024, 256));
}

// Puts a PNG and a row without thumbnailPath straight into the store, as a quit between the two
// steps would leave them; start() alone must make the thumbnail.
void TestCapture::aThumbnailAQuitLeftUnmadeIsMadeAtTheNextStart()
{
    Harness h;
    const QString id = "0f6c1d2e-5b7a-4c3d-9e8f-1a2b3c4d5e6f";
    QVERIFY(storeImageFile(h.fixture.store(), foreignPNG(testImage(40, 30)), id).ok());
    ClipboardItem item = imageItem(id, "left by a quit", 1700000000);
    item.thumbnailPath.reset();
    QVERIFY(h.fixture.store().insertItem(item).ok());
    h.start();
    const auto items = h.items();
    QCOMPARE(items[0].thumbnailPath, "Thumbnails/" + id + ".jpg");
    // 40 x 30 is under the limits, so the thumbnail keeps the image's size.
    QCOMPARE(QImageReader(h.fixture.directory() + "/" + *items[0].thumbnailPath).size(), QSize(40, 30));
}

void TestCapture::previewComesOnlyFromTheFirstImageLikeReference()
{
    Harness h;
    h.start();
    const QString broken = h.fixture.directory() + "/files/broken.png";
    const QString good = h.writeImageFile("good.png", QSize(30, 20));
    QFile(broken).open(QIODevice::WriteOnly);
    h.copy({.fileURLs = {QUrl::fromLocalFile(broken), QUrl::fromLocalFile(good)}});
    // broken.png is created empty and, as the first image-like reference, is the one tried; its
    // failure leaves no preview although good.png follows.
    QCOMPARE(h.items()[0].imagePath, std::nullopt);

    const QString second = h.writeImageFile("second.JPG.png", QSize(60, 40));
    // readme is not image-like, so the preview comes from second.JPG.png, the first reference that
    // is.
    h.copy({.fileURLs = {QUrl::fromLocalFile(h.fixture.directory() + "/files/readme"), QUrl::fromLocalFile(second)}});
    const ClipboardItem item = h.items()[0];
    QVERIFY(item.imagePath.has_value());
    QCOMPARE(item.width, 60);
    QCOMPARE(item.height, 40);
    QCOMPARE(item.imageTextStatus, ClipboardImageTextStatus::pending);
    QCOMPARE(item.sizeBytes, QFileInfo(second).size()); // the missing file reports no size
}

// Content on the clipboard before start() is captured by that start; a second start finds the same
// content and selects the existing row instead of adding one.
void TestCapture::launchCapturesOnceAndRelaunchSelectsExisting()
{
    Harness h;
    h.pasteboard.copy({.text = "on the clipboard at launch"});
    h.start();
    QCOMPARE(h.items().size(), 1);
    const QString id = h.items()[0].id;
    h.clock.current = h.clock.current.addSecs(60);
    h.start();
    QCOMPARE(h.items().size(), 1);
    QCOMPARE(h.model->selectedItemID(), id);
    // createdAt is still the first start's time, not 60 s later.
    QCOMPARE(h.items()[0].createdAt, 1700000000);
}

// copySelectedItemToPasteboard writes the selected row back and records that change count as
// ignored; the next poll skips the change without reading it and clears the record.
void TestCapture::ownWriteIsSkippedOnce()
{
    Harness h;
    auto &model = h.start();
    h.copy({.text = "to paste"});
    QVERIFY(model.copySelectedItemToPasteboard());
    // reads counts content reads on the fake clipboard, to show the ignored change is never read.
    const int reads = h.pasteboard.reads;
    h.scheduler.advance(ClipboardCapture::pollInterval);
    QCOMPARE(h.items().size(), 1);
    QCOMPARE(h.pasteboard.reads, reads); // an ignored change is not even read
    QCOMPARE(model.ignoredPasteboardChangeCount(), std::nullopt);
    // The model's change count still catches up with the clipboard's, so the same change is not
    // taken for a new one later.
    QCOMPARE(model.pasteboardChangeCount(), h.pasteboard.changeCount());

    h.copy({.text = "next"});
    QCOMPARE(h.items().size(), 2);
}

// The user's copy has a later change count than the ignored one, so it is captured, and the stale
// ignored count is left as it was.
void TestCapture::staleIgnoredCountLetsUserCopyThrough()
{
    Harness h;
    auto &model = h.start();
    h.copy({.text = "ours"});
    QVERIFY(model.copySelectedItemToPasteboard());
    const std::optional<qint64> ours = model.ignoredPasteboardChangeCount();
    h.copy({.text = "the user's copy"});
    QCOMPARE(h.items().size(), 2);
    QCOMPARE(model.ignoredPasteboardChangeCount(), ours);
}

void TestCapture::severalChangesBetweenPollsCaptureTheLatest()
{
    Harness h;
    h.start();
    // The false argument keeps the fake clipboard from announcing the change, so only a poll finds
    // it; two changes land before that poll.
    h.pasteboard.copy({.text = "first"}, false);
    h.pasteboard.copy({.text = "second"}, false);
    // At 599 ms no poll has run; at 600 ms one does and reads the clipboard once, finding only the
    // latest text.
    h.scheduler.advance(599ms);
    QVERIFY(h.items().isEmpty());
    h.scheduler.advance(1ms);
    QCOMPARE(h.items().size(), 1);
    QCOMPARE(h.items()[0].textContent, QString("second"));
    // Later polls see no further change, so "first" is not stored.
    h.scheduler.advance(6000ms);
    QCOMPARE(h.items().size(), 1);
}

void TestCapture::announcedChangeIsCapturedWithoutWaiting()
{
    Harness h;
    h.start();
    // Without false the fake announces the change, and the capture happens inside the copy call
    // with no time advanced.
    h.pasteboard.copy({.text = "right away"});
    QCOMPARE(h.items().size(), 1);
}

void TestCapture::aClipboardThatAnnouncesChangesIsNotPolled()
{
    Harness h;
    // notifies makes the fake announce changes itself, so start() schedules no poll timer, and a
    // capture adds none.
    h.pasteboard.notifies = true;
    h.start();
    QCOMPARE(h.scheduler.pendingCount(), 0); // nothing wakes Brisklet while nothing is copied
    h.pasteboard.copy({.text = "announced"});
    QCOMPARE(h.items().size(), 1);
    QCOMPARE(h.scheduler.pendingCount(), 0);
}

void TestCapture::deduplication_data()
{
    QTest::addColumn<bool>("deduplicate");
    QTest::addColumn<int>("count");
    QTest::newRow("on") << true << 1;
    QTest::newRow("off") << false << 2;
}

void TestCapture::deduplication()
{
    QFETCH(bool, deduplicate);
    QFETCH(int, count);
    Harness h;
    h.start().settings()->set_deduplicateEntries(deduplicate);
    h.copy({.text = "same\r\nthing"});
    h.copy({.text = "other"});
    h.clock.current = h.clock.current.addSecs(5);
    // The two texts differ only by line ending and a trailing space, and deduplication treats them
    // as equal; this copy also comes 5 s later.
    h.copy({.text = "same\nthing "});
    h.copy({.image = testImage(8, 8)});
    h.copy({.image = testImage(8, 8)});
    // A PNG kept as it came is known again by its bytes.
    const QByteArray png = foreignPNG(testImage(9, 9, Qt::red));
    h.copy({.imageBytes = png});
    h.copy({.imageBytes = png});

    const auto items = h.items();
    // With deduplication on, the texts, drawn images and PNG copies each collapse to one row, plus
    // "other": 3 + 1 = 4; off, every copy is a row: 6 + 1 = 7.
    QCOMPARE(items.size(), 3 * count + 1);
    if (deduplicate) {
        // The repeat keeps its first place and text; the selection moves to it.
        QCOMPARE(h.model->selectedItemID(), items[0].id);
        // Newest first the rows are the PNG, the drawn image, "other" and the first text, which
        // keeps its CRLF.
        QCOMPARE(items[3].textContent, QString("same\r\nthing"));
        // One image file and one thumbnail each for the drawn image and the offered PNG; the
        // repeats wrote none.
        QCOMPARE(QDir(h.fixture.directory() + "/Images").entryList(QDir::Files).size(), 2);
        QCOMPARE(QDir(h.fixture.directory() + "/Thumbnails").entryList(QDir::Files).size(), 2);
    }
}

void TestCapture::newerHistoryKeepsNoNewCopies()
{
    // Over a newer Brisklet's history nothing is captured: no row, no image file.
    Harness h;
    // A raw connection records a migration name the program does not know while the fixture's
    // connection is closed; that unknown entry is how a newer history is recognised.
    h.fixture.close();
    RawDatabase(h.fixture.databasePath()).exec("INSERT INTO migration_ledger VALUES ('v99_future')");
    h.fixture.open();
    h.start();
    h.copy({.text = "not kept"});
    h.copy({.image = testImage(20, 20)});
    // Counted straight from the table through a raw connection, not through the model.
    QCOMPARE(RawDatabase(h.fixture.databasePath()).scalar("SELECT count(*) FROM clipboard_items").toInt(), 0);
    QVERIFY(QDir(h.fixture.directory() + "/Images").isEmpty());
}

void TestCapture::copiesWhileTheHistoryIsLockedAreWrittenLater()
{
    // Another program (a backup, the sqlite3 shell) holds the write lock: the copies
    // made meanwhile wait in memory, in order, and are written once it lets go.
    Harness h;
    h.start();
    RawDatabase other(h.fixture.databasePath());
    // BEGIN IMMEDIATE takes the database's write lock on the second connection and holds it until
    // COMMIT.
    other.exec("BEGIN IMMEDIATE");
    // Declares the locked-history warning as expected, so the test neither fails on it nor passes
    // without it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the history is locked by another program"));
    h.copy({.text = "first while locked"});
    h.copy({.text = "second while locked"});
    QCOMPARE(h.model->items().size(), 0);
    h.scheduler.advance(ClipboardCapture::storeRetryInterval * 3); // still locked: still waiting
    other.exec("COMMIT");
    // One retry interval after COMMIT writes both waiting copies, oldest first, so the second
    // shows on top.
    h.scheduler.advance(ClipboardCapture::storeRetryInterval);
    const QList<ClipboardItem> items = h.items();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0].textContent, QString("second while locked")); // newest first
    QCOMPARE(items[1].textContent, QString("first while locked"));
    QCOMPARE(h.model->items().size(), 2);
}

void TestCapture::failedInsertRemovesTheCapturedFiles()
{
    Harness h;
    h.start();
    RawDatabase db(h.fixture.databasePath());
    // The trigger aborts every insert into clipboard_items, so the capture fails after its image
    // and thumbnail were written; both files must be gone.
    db.exec("CREATE TRIGGER refuse BEFORE INSERT ON clipboard_items BEGIN SELECT RAISE(ABORT, 'full'); END");
    h.copy({.image = testImage(50, 50)});
    QVERIFY(h.items().isEmpty());
    QCOMPARE(QDir(h.fixture.directory() + "/Images").entryList(QDir::Files), QStringList());
    QCOMPARE(QDir(h.fixture.directory() + "/Thumbnails").entryList(QDir::Files), QStringList());
}

void TestCapture::longTextLivesInAFileAndPastesWhole()
{
    Harness h;
    auto &model = h.start();
    // Longer than a row holds, with what the capture normalises (white space at the
    // ends, a NUL) and a surrogate pair across the row's limit.
    const qsizetype inRow = ClipboardStore::inlineTextLength;
    // The emoji is a surrogate pair at positions inRow - 1 and inRow, straddling the inline limit,
    // so the row stops before it and keeps inRow - 1 characters.
    const QString whole =
        QString(inRow - 1, u'a') + QString::fromUtf16(u"\U0001F600") + "\r\n" + QString(100000, u'b') + " end";
    QString copied = " \n" + whole + "\n";
    // A NUL at index 10, after the two leading white-space characters; trimming and NUL removal
    // must give back exactly whole.
    copied.insert(10, QChar(0));
    h.copy({.text = copied});
    // Prepared on a worker, then stored.
    QTRY_COMPARE(h.items().size(), 1);
    const ClipboardItem item = h.items().first();
    QCOMPARE(item.type, ClipboardItemType::code);
    QCOMPARE(item.textContent, whole.left(inRow - 1)); // the pair is not split
    QVERIFY(item.textPath);
    QCOMPARE(h.fixture.store().fullText(item).value(), whole);
    // The text file is readable and writable by its owner only.
    QCOMPARE(QFile::permissions(h.fixture.directory() + "/" + *item.textPath),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

    // The same text again is the same item (hashed whole), and leaves no second file.
    h.copy({.text = whole});
    // Waits for the worker to finish before counting rows and files.
    QTRY_COMPARE(model.capturesWaiting(), 0);
    QCOMPARE(h.items().size(), 1);
    const QDir texts(h.fixture.directory() + "/Texts");
    QCOMPARE(texts.entryList(QDir::Files).size(), 1);

    // A paste and a drag give back every character.
    model.selectItem(item.id);
    QVERIFY(model.copySelectedItemToPasteboard());
    QCOMPARE(h.pasteboard.writes.last().text, whole);
    QCOMPARE(model.dragItemProvider(item)->text(), whole);

    // Clearing the history removes the file with the row.
    model.clearHistory();
    QCOMPARE(texts.entryList(QDir::Files).size(), 0);
}

void TestCapture::copiesAfterALongTextKeepTheirOrder()
{
    Harness h;
    auto &model = h.start();
    // Four times the inline length goes to a worker; the short copy right after must not overtake
    // it, so the short one is newest and the long one, with its textPath, second.
    h.copy({.text = QString(ClipboardStore::inlineTextLength * 4, u'x')});
    h.copy({.text = "short, copied while the long one was prepared"});
    QTRY_COMPARE(model.capturesWaiting(), 0);
    const auto items = h.items();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0].textContent, "short, copied while the long one was prepared");
    QVERIFY(items[1].textPath);
}

void TestCapture::textOverTheSizeLimitIsSkipped()
{
    Harness h;
    // Set before start() so this run's limit is 1 MB.
    h.settings.setValue("settings.maximumItemSizeMB", 1);
    auto &model = h.start();
    // Two-byte characters: the limit counts UTF-8 bytes, not characters.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("a copied text of 1 MB is over the 1 MB limit"));
    // 614,400 characters of é, each 2 bytes in UTF-8, make 1,228,800 bytes, over 1 MB though the
    // character count alone is under it.
    h.copy({.text = QString(600 * 1024, QChar(0x00e9))});
    h.copy({.text = "small"});
    QTRY_COMPARE(model.capturesWaiting(), 0);
    const auto items = h.items();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0].textContent, "small");
    // The refused text leaves no file under Texts.
    QVERIFY(QDir(h.fixture.directory() + "/Texts").entryList(QDir::Files).isEmpty());
}

void TestCapture::imagesAndFileListsArePreparedOnAWorker()
{
    // The poll only reads the clipboard: the item is stored once the worker is done.
    Harness h;
    auto &model = h.start();
    const QString picture = h.writeImageFile("photo.png", QSize(40, 30));
    // One copied image and one file list, each copied without announcement so a poll picks it up.
    const QList<FakePasteboard::Content> copies{{.image = testImage(300, 200)},
                                                {.fileURLs = {QUrl::fromLocalFile(picture)}}};
    // As an image's, a file list's row is stored before its preview's thumbnail is made.
    QList<std::optional<QString>> thumbnailsAtCapture;
    connect(&model, &ClipboardPanelModel::itemCaptured, this,
            [&] { thumbnailsAtCapture.append(h.items().value(0).thumbnailPath); });
    qsizetype stored = 0;
    for (const FakePasteboard::Content &content : copies) {
        h.pasteboard.copy(content, false);
        h.scheduler.advance(ClipboardCapture::pollInterval);
        QCOMPARE(h.items().size(), stored);
        // The poll has read the clipboard and handed the copy to a worker: nothing stored yet, one
        // capture preparing.
        QCOMPARE(model.capturesPreparing(), 1);
        // finishPreparing lets the worker complete, after which the row is stored and nothing
        // waits.
        h.finishPreparing();
        QCOMPARE(model.capturesWaiting(), 0);
        QCOMPARE(h.items().size(), ++stored);
    }
    const auto items = h.items();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0].type, ClipboardItemType::file);
    // The file row's width is that of its 40 x 30 preview.
    QCOMPARE(items[0].width, 40);
    // Both rows were announced with no thumbnail; the file row's preview thumbnail appears
    // afterwards.
    QCOMPARE(thumbnailsAtCapture, (QList<std::optional<QString>>{std::nullopt, std::nullopt}));
    QCOMPARE(items[0].thumbnailPath, "Thumbnails/" + items[0].id + ".jpg");
    QVERIFY(h.fixture.exists(*items[0].thumbnailPath));
    QCOMPARE(items[1].type, ClipboardItemType::image);
    QVERIFY(h.fixture.exists(*items[1].imagePath));
}

void TestCapture::aNewerCopySupersedesAQueuedImage()
{
    Harness h;
    auto &model = h.start();
    // 3000 x 2000 random pixels from a fixed seed compress poorly, so encoding them keeps the
    // worker busy while the next two copies arrive.
    QImage large(3000, 2000, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < large.height(); ++y)
        for (int x = 0; x < large.width(); ++x)
            large.setPixel(x, y, random.generate());
    h.pasteboard.copy({.image = large}, false);
    h.scheduler.advance(ClipboardCapture::pollInterval);
    QTRY_COMPARE(model.capturesQueued(), 0); // its worker has begun
    // Copied one after the other while the first is still being encoded: the second
    // waits its turn, and the third supersedes it.
    h.pasteboard.copy({.image = testImage(20, 20, Qt::red)}, false);
    h.scheduler.advance(ClipboardCapture::pollInterval);
    // The red image waits behind the large one.
    QCOMPARE(model.capturesQueued(), 1);
    h.pasteboard.copy({.text = "newest"}, false);
    // The text arrives while the red image is still queued and takes its place, so that image is
    // never stored.
    h.scheduler.advance(ClipboardCapture::pollInterval);
    // A 60 s timeout leaves room for encoding the large image on a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(model.capturesWaiting(), 0, 60000);
    const auto items = h.items();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0].textContent, "newest");
    QCOMPARE(items[1].width, 3000);
    // The one PNG is the large image's; the superseded one wrote none.
    QCOMPARE(QDir(h.fixture.directory() + "/Images").entryList(QDir::Files).size(), 1);
}

void TestCapture::longFileListKeepsItsFirstReferences()
{
    Harness h;
    h.start();
    // Five times the reference limit, so the stored list must be cut.
    const qsizetype count = ClipboardCapture::maximumFileReferences * 5;
    QList<QUrl> urls;
    for (qsizetype i = 0; i < count; ++i)
        urls << QUrl::fromLocalFile(QStringLiteral("/nowhere/a-long-list/file-%1.txt").arg(i));
    h.copy({.fileURLs = urls});
    // A list that begins alike but is longer is another copy.
    h.copy({.fileURLs = urls + QList<QUrl>{QUrl::fromLocalFile("/nowhere/one-more")}});
    const auto items = h.items();
    QCOMPARE(items.size(), 2);
    const ClipboardItem &item = items[1];
    // items[1] is the first, older copy; its stored URLs are the first maximumFileReferences of
    // the list.
    QCOMPARE(item.fileURLs, urls.first(ClipboardCapture::maximumFileReferences));
    QVERIFY(item.textContent->startsWith("file-0.txt, file-1.txt, "));
    QVERIFY(item.textContent->size() < 5000);
    const qsizetype named = item.textContent->count(", "); // one between each two names, one before the count
    // With 12 names listed there would be 11 separators between them and 1 before "and", so named
    // is 12 and the tail reads ", and N more" with N = count - 12, formatted in the current
    // locale.
    QVERIFY(item.textContent->endsWith(QStringLiteral(", and %1 more").arg(QLocale().toString(count - named))));
}

void TestCapture::secretsAreNeverStored()
{
    Harness h;
    auto &model = h.start();
    // concealed marks the copy as a secret; neither its text nor its image is stored, and the
    // Images folder is not even created.
    h.copy({.image = testImage(20, 20), .text = "hunter2", .concealed = true});
    QVERIFY(h.items().isEmpty());
    // The change count still moves on, so the concealed change is not read again by a later poll.
    QCOMPARE(model.pasteboardChangeCount(), h.pasteboard.changeCount());
    QVERIFY(!QFileInfo::exists(h.fixture.directory() + "/Images"));
    RawDatabase db(h.fixture.databasePath());
    QCOMPARE(db.scalar("SELECT count(*) FROM clipboard_items").toInt(), 0);
}

void TestCapture::sourceIsTheProgramThatCopied_data()
{
    QTest::addColumn<std::optional<qint64>>("programProcess"); // nullopt: the clipboard cannot tell
    QTest::addColumn<QString>("programName");
    QTest::addColumn<QString>("source");
    // The active window is gedit's, process 42.
    QTest::newRow("unknown owner") << std::optional<qint64>() << QString() << "org.gnome.gedit";
    QTest::newRow("the active window's process") << std::optional<qint64>(42) << "gedit"
                                                 << "org.gnome.gedit";
    // A known process that is not the active window's names itself; process 42 matches the active
    // window and gives its id rather than its own name.
    QTest::newRow("a program on the command line") << std::optional<qint64>(77) << "scrot"
                                                   << "scrot";
}

void TestCapture::sourceIsTheProgramThatCopied()
{
    QFETCH(std::optional<qint64>, programProcess);
    QFETCH(QString, programName);
    QFETCH(QString, source);
    Harness h;
    h.workspace.frontmost = "org.gnome.gedit";
    h.workspace.frontmostProcess = 42;
    h.start();
    std::optional<CopyingProgram> program;
    if (programProcess)
        program = CopyingProgram{*programProcess, programName, {programName}};
    h.copy({.text = "copied", .program = program});
    QCOMPARE(h.items().size(), 1);
    QCOMPARE(h.items()[0].sourceApp, source);
}

void TestCapture::ignoredApplicationsComeFromTheSettings_data()
{
    QTest::addColumn<QVariant>("configured"); // invalid: no entry in the file
    QTest::addColumn<QStringList>("contains");
    QTest::addColumn<QStringList>("lacks");
    // No entry: the shipped list applies.
    QTest::newRow("shipped") << QVariant() << QStringList{"keepassxc-cli", "pass", "gopass", "rbw"} << QStringList{};
    // The file's entries are trimmed and replace the shipped list rather than adding to it.
    QTest::newRow("the file's list") << QVariant(QStringList{"vault-tool", " secretd "})
                                     << QStringList{"vault-tool", "secretd"} << QStringList{"keepassxc-cli"};
    // A single string is read as a one-name list.
    QTest::newRow("one name") << QVariant("vault-tool") << QStringList{"vault-tool"} << QStringList{"pass"};
    // An empty entry gives an empty list, not the shipped one.
    QTest::newRow("empty") << QVariant(QString()) << QStringList{} << QStringList{"keepassxc-cli"};
}

void TestCapture::ignoredApplicationsComeFromTheSettings()
{
    QFETCH(QVariant, configured);
    QFETCH(QStringList, contains);
    QFETCH(QStringList, lacks);
    Harness h;
    if (configured.isValid())
        h.settings.setValue("ignore/applications", configured);
    h.start();
    // start() hands the resolved list to the fake clipboard, which keeps it in concealingPrograms.
    for (const QString &name : contains)
        QVERIFY2(h.pasteboard.concealingPrograms.contains(name), qPrintable(name));
    for (const QString &name : lacks)
        QVERIFY2(!h.pasteboard.concealingPrograms.contains(name), qPrintable(name));
}

void TestCapture::storedCopiesAreKeptAliveFromTheHistory()
{
    // Each stored copy is handed back to the clipboard as the history holds it, under
    // the change it was read from; a secret never is, and the setting turns it off.
    Harness h;
    h.start();
    // Turns a stored relative path into the absolute one handed to the clipboard; an absent path
    // gives the directory with a trailing slash.
    const auto absolute = [&](const std::optional<QString> &relative) {
        return h.fixture.directory() + "/" + relative.value_or(QString());
    };
    h.copy({.text = "  a short text \n"});
    QCOMPARE(h.pasteboard.kept.size(), 1);
    // kept holds pairs of change count and content; the first pair is under the change the text
    // was read from and holds the trimmed text.
    QCOMPARE(h.pasteboard.kept[0].first, h.pasteboard.changeCount());
    QCOMPARE(h.pasteboard.kept[0].second.text, QString("a short text"));

    h.copy({.text = QString(ClipboardStore::inlineTextLength + 10, u'x')});
    QTRY_COMPARE(h.pasteboard.kept.size(), 2);
    // A text over the inline length is handed back as the path of its file, with no inline text.
    QCOMPARE(h.pasteboard.kept[1].second.text, std::nullopt);
    QCOMPARE(h.pasteboard.kept[1].second.textFile, absolute(h.items().first().textPath));

    h.copy({.image = testImage(30, 20)});
    QCOMPARE(h.pasteboard.kept.size(), 3);
    QCOMPARE(h.pasteboard.kept[2].second.imageFile, absolute(h.items().first().imagePath));
    // The image is handed back as the stored PNG, which must exist on disk.
    QVERIFY(QFileInfo(h.pasteboard.kept[2].second.imageFile).isFile());

    const QList<QUrl> files{QUrl::fromLocalFile(h.writeImageFile("a.png", {8, 8}))};
    h.copy({.fileURLs = files});
    QCOMPARE(h.pasteboard.kept.size(), 4);
    QCOMPARE(h.pasteboard.kept[3].second.fileURLs, files);
    QVERIFY(h.pasteboard.kept[3].second.imageFile.isEmpty()); // the list, not its preview

    h.copy({.text = "hunter2", .concealed = true});
    // The concealed copy adds no pair.
    QCOMPARE(h.pasteboard.kept.size(), 4);

    // With keepClipboardAlive false, the next start still captures but hands nothing back.
    h.settings.setValue("settings.keepClipboardAlive", false);
    h.start();
    h.copy({.text = "not kept alive"});
    QCOMPARE(h.items().first().textContent, QString("not kept alive"));
    QCOMPARE(h.pasteboard.kept.size(), 4);
}

void TestCapture::thumbnailSizes_data()
{
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("limit"); // 0: the limit storeImage picks
    QTest::addColumn<QSize>("thumbnail");
    // 4000 x 1000 is 4:1, wider than 3:1, so the limit is 1024 and the height 1000 * 1024 / 4000 =
    // 256.
    QTest::newRow("wider than 3:1") << QSize(4000, 1000) << 1.0 << 0 << QSize(1024, 256);
    // At exactly 3:1 the wide limit does not apply; the limit of 384 gives 384 x 128.
    QTest::newRow("exactly 3:1") << QSize(3000, 1000) << 1.0 << 0 << QSize(384, 128);
    QTest::newRow("never enlarged") << QSize(100, 50) << 1.0 << 0 << QSize(100, 50);
    // With a 384 limit, 2000 x 1 would scale to a height of 0.192, raised to 1.
    QTest::newRow("floored to at least 1") << QSize(2000, 1) << 1.0 << 384 << QSize(384, 1);
    QTest::newRow("very wide") << QSize(2000, 1) << 1.0 << 0 << QSize(1024, 1);
    // The longer side is the height here: 1000 becomes 384 and 500 becomes 192.
    QTest::newRow("tall") << QSize(500, 1000) << 1.0 << 0 << QSize(192, 384);
    // Thumbnails are sized in points: 200 x 100 pixels at ratio 2 are 100 x 50 points, under the
    // limit, so kept as they are.
    QTest::newRow("points of a 2x image") << QSize(200, 100) << 2.0 << 0 << QSize(100, 50);
}

void TestCapture::thumbnailSizes()
{
    QFETCH(QSize, pixels);
    QFETCH(qreal, ratio);
    QFETCH(int, limit);
    QFETCH(QSize, thumbnail);
    QImage image = testImage(pixels.width(), pixels.height());
    image.setDevicePixelRatio(ratio);
    // A limit of 0 in the row stands for the one storeImage picks from the point size.
    const auto jpeg = makeThumbnailData(image, limit ? limit : thumbnailMaxDimension(pointSize(image)));
    QVERIFY(jpeg.ok());
    QCOMPARE(QImage::fromData(*jpeg, "JPEG").size(), thumbnail);
    // pixelDimensions reports pixels whatever the device pixel ratio.
    QCOMPARE(pixelDimensions(image), pixels);
}

void TestCapture::emptyImageFailsToEncode()
{
    StoreFixture fixture;
    auto &store = fixture.open();
    // A null QImage cannot be encoded; storeImage fails with this description and writes no file.
    const auto stored = storeImage(store, QImage(), "x");
    QVERIFY(!stored.ok());
    QCOMPARE(stored.error().description(), "The clipboard image could not be encoded.");
    QCOMPARE(QDir(fixture.directory() + "/Images").entryList(QDir::Files), QStringList());
}

void TestCapture::failedThumbnailWriteRemovesTheImage()
{
    StoreFixture fixture;
    auto &store = fixture.open();
    // A folder where the thumbnail should go makes its write fail.
    QDir().mkpath(fixture.directory() + "/Thumbnails/blocked.jpg");
    QVERIFY(!storeImage(store, testImage(10, 10), "blocked").ok());
    // The PNG written before the thumbnail is not left behind.
    QVERIFY(!fixture.exists("Images/blocked.png"));
}

void TestCapture::fullDiskIsNamedAsTheReason()
{
    // Mounting needs root; without it the test is skipped rather than failed.
    if (::getuid() != 0)
        QSKIP("a full disk is made by mounting a tiny file system, which takes root");
    StoreFixture fixture;
    auto &store = fixture.open();
    // The pictures folder on a file system with room for 16 KiB.
    const QByteArray images = QFile::encodeName(fixture.directory() + "/Images");
    QVERIFY(QDir().mkpath(QString::fromLocal8Bit(images)));
    if (::mount("tmpfs", images.constData(), "tmpfs", 0, "size=16k") != 0)
        QSKIP("no tmpfs can be mounted here");
    // The guard unmounts on every way out of the test, a failed check included.
    const auto unmount = qScopeGuard([&] { ::umount(images.constData()); });
    // 300 x 300 random pixels are 270,000 bytes of colour that barely compress, far over the 16
    // KiB the tmpfs holds.
    QImage noise(300, 300, QImage::Format_RGB32);
    QRandomGenerator random(3);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random.generate());
    const auto stored = storeImage(store, noise, "large");
    QVERIFY(!stored.ok());
    QCOMPARE(stored.error().description(), "the disk is full");
    // Nothing partial is left in Images.
    QCOMPARE(QDir(QString::fromLocal8Bit(images)).entryList(QDir::Files), QStringList());
}

void TestCapture::textTheDiskHasNoRoomForWaitsForTheNextStart()
{
    if (::getuid() != 0)
        QSKIP("a full disk is made by mounting a tiny file system, which takes root");
    Harness h;
    // The fixture closes before the mount, which hides the directory's contents; reopened after
    // it, the history lives on the tmpfs.
    h.fixture.close();
    // The history on a file system of 1 MiB, filled but for two blocks: no room for a
    // row and its log, room for a record of the text.
    const QByteArray directory = QFile::encodeName(h.fixture.directory());
    if (::mount("tmpfs", directory.constData(), "tmpfs", 0, "size=1m") != 0)
        QSKIP("no tmpfs can be mounted here");
    // MNT_DETACH detaches the mount at once, even while files on it are still open.
    const auto unmount = qScopeGuard([&] { ::umount2(directory.constData(), MNT_DETACH); });
    h.fixture.open();
    auto &model = h.start();
    QSignalSpy failures(&model, &ClipboardPanelModel::captureFailed);
    struct statvfs space = {};
    QVERIFY(::statvfs(directory.constData(), &space) == 0);
    // f_bavail blocks of f_bsize bytes are what an unprivileged write may use.
    const qint64 free = qint64(space.f_bavail) * qint64(space.f_bsize);
    QFile filler(h.fixture.directory() + "/filler");
    QVERIFY(filler.open(QIODevice::WriteOnly));
    // Fills all but 2 * 4096 = 8192 bytes.
    QCOMPARE(filler.write(QByteArray(free - 2 * 4096, 'f')), free - 2 * 4096);
    filler.close();

    h.copy({.text = QStringLiteral("written while the disk was full")});
    QVERIFY(h.items().isEmpty());
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures[0][0].toString().contains("disk is full"), qPrintable(failures[0][0].toString()));
    // The text that could not be stored is written under Pending instead.
    QCOMPARE(QDir(h.fixture.directory() + "/Pending").entryList(QDir::Files).size(), 1);

    // Room again, and the next start stores it, its application gone meanwhile.
    QVERIFY(filler.remove());
    // Clearing the clipboard keeps the next start from capturing the text from it, so the row can
    // only come from Pending.
    h.pasteboard.clear();
    h.start();
    QCOMPARE(h.items().size(), 1);
    QCOMPARE(h.items()[0].textContent, QStringLiteral("written while the disk was full"));
    QCOMPARE(QDir(h.fixture.directory() + "/Pending").entryList(QDir::Files), QStringList());
}

void TestCapture::copiesQueuedAtAQuitWaitForTheNextStart()
{
    // A long text keeps the worker busy; a picture copied right after waits its turn
    // when the quit comes. It is written down and stored by the next start.
    Harness h;
    h.start();
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // The copies a second apart, so the text and the picture get distinct times and a fixed order.
    h.clock.current = h.clock.current.addSecs(1);
    // 2 * 1024 * 1024 = 2,097,152 characters, long enough to go to the worker.
    h.pasteboard.copy({.text = QString(2 * 1024 * 1024, QLatin1Char('l'))}, false);
    h.scheduler.advance(ClipboardCapture::pollInterval);
    // The worker takes the text up (on a busy machine, a moment later).
    QDeadlineTimer begun(30000);
    // Spins for up to 30 s until the worker has taken the text off the queue.
    while (h.model->capturesQueued() > 0 && !begun.hasExpired())
        QThread::yieldCurrentThread();
    h.clock.current = h.clock.current.addSecs(1);
    h.pasteboard.copy({.imageBytes = foreignPNG(picture)}, false);
    h.scheduler.advance(ClipboardCapture::pollInterval);
    // Destroyed with the text in the worker and the picture still queued.
    h.model.reset(); // the quit

    h.pasteboard.clear(); // its application went with the session
    h.start();
    const auto items = h.items();
    // The next start stores both, the picture newest, and empties Pending.
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0].type, ClipboardItemType::image);
    QCOMPARE(items[0].width, 120);
    QCOMPARE(items[1].type, ClipboardItemType::text);
    QCOMPARE(QDir(h.fixture.directory() + "/Pending").entryList(QDir::Files), QStringList());
}

QTEST_GUILESS_MAIN(TestCapture)
#include "tst_capture.moc"
