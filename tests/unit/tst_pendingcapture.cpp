// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
//
// A copy a quit left unstored waits in "Pending/" and is stored at the next start. What
// is read back is what was written; a record that is not ours (a link, an id that names
// a path, sizes no copy can have) is refused before anything it claims is allocated or
// written.
#include "model/pendingcapture.h"
#include "store/clipboarditem.h"
#include "store/clipboardstore.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace brisklet;

namespace {

// Byte limits below are multiples of this: genuine records are read with 64 MB, foreign ones with
// 1 MB.
constexpr qint64 megabyte = 1024 * 1024;
// A lower-case id of the form the store takes as a file name; its upper-case form and any
// path-like id are refused.
const QString itemId = QStringLiteral("0b8a4f6e-3c1d-4e2f-9a7b-5c6d7e8f9a0b");

// Builds a text copy with a fixed id, time and source; callers reset text to turn it into an image
// or file copy.
CopiedContent textContent(const QString &text)
{
    CopiedContent content;
    content.item.id = itemId;
    content.item.createdAt = 1'700'000'000;
    content.item.sourceApp = QStringLiteral("Mousepad");
    content.text = text;
    return content;
}

// A record as the writer lays it out, with what follows the kind written by `body`.
QByteArray record(const QString &id, quint8 kind, const std::function<void(QDataStream &)> &body,
                  const QString &source = QStringLiteral("Mousepad"))
{
    // Writes the record header by hand, a quint32 tag, the id, a creation time, a bool, the source
    // and the kind byte, so each test row can spoil exactly the part that follows.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Fixing the stream version keeps the encoding of QString and the other values the same
    // whatever Qt version runs the test.
    out.setVersion(QDataStream::Qt_6_4);
    out << quint32(0x42504331) << id << qint64(1'700'000'000) << true << source << kind;
    body(out);
    return bytes;
}

// The kind byte's values 0, 1 and 2; any other value, such as the 7 used below, is unknown.
enum Kind : quint8 { image, files, text };

} // namespace

class TestPendingCapture : public QObject {
    Q_OBJECT

private slots:
    // QTest calls init() before every test function, so each one gets a fresh temporary folder;
    // replacing m_dir deletes the previous one.
    void init();
    void whatWasWrittenIsReadBack();
    void foreignRecordsAreRefused_data();
    void foreignRecordsAreRefused();
    void linksAreNeverFollowed();
    void storeFilesStayInTheirFolders_data();
    void storeFilesStayInTheirFolders();

private:
    QString writeRecord(const QByteArray &bytes);
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPendingCapture::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Puts raw bytes where pending records live, under a record-style name, creating the folder if
// needed; an empty path signals a failed write and fails the caller's QVERIFY.
QString TestPendingCapture::writeRecord(const QByteArray &bytes)
{
    QDir().mkpath(pendingCaptureDirectory(m_dir->path()));
    const QString path = pendingCaptureDirectory(m_dir->path()) + "/000000000001-record.capture";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// Round-trips one copy of each kind: text with non-ASCII characters, an image as raw pixels, an
// image as PNG bytes and a file list.
void TestPendingCapture::whatWasWrittenIsReadBack()
{
    QImage pixels(40, 30, QImage::Format_ARGB32);
    pixels.fill(qRgba(10, 200, 90, 180));
    QImage asPNG(20, 10, QImage::Format_RGB32);
    asPNG.fill(Qt::red);

    QList<CopiedContent> written;
    written << textContent(QStringLiteral("a line\nand ünïcödé, 🐕"));
    CopiedContent image = textContent({});
    image.text.reset();
    image.image = {.image = pixels, .size = pixels.size()};
    written << image;
    image.image = {.png = encodeLosslessPNG(asPNG), .size = asPNG.size()};
    written << image;
    CopiedContent list = textContent({});
    list.text.reset();
    list.fileURLs = {QUrl::fromLocalFile("/home/me/a b.txt"), QUrl::fromLocalFile("/home/me/dir/")};
    // fileCount is 5000 while only two URLs are listed, so the count is stored apart from the list
    // and must come back unchanged.
    list.fileCount = 5000;
    written << list;

    // The 64 MB limit is far above these records, so a failure here lies in writing or reading,
    // not in a refusal.
    for (const CopiedContent &content : std::as_const(written)) {
        QString error;
        const QString path = writePendingCapture(m_dir->path(), content, &error);
        QVERIFY2(!path.isEmpty(), qPrintable(error));
        const std::optional<CopiedContent> read = readPendingCapture(path, 64 * megabyte, &error);
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(read->item.id, content.item.id);
        QCOMPARE(read->item.createdAt, content.item.createdAt);
        QCOMPARE(read->item.sourceApp, content.item.sourceApp);
        QCOMPARE(read->text, content.text);
        QCOMPARE(read->fileURLs, content.fileURLs);
        QCOMPARE(read->fileCount, content.fileCount);
        QCOMPARE(read->image.size, content.image.size);
        // Only the form of the image that was written is compared, since each image copy carries
        // either pixels or PNG bytes.
        if (!content.image.image.isNull())
            QCOMPARE(read->image.image, content.image.image);
        if (!content.image.png.isEmpty())
            QCOMPARE(read->image.png, content.image.png);
        // Removing each record leaves the folder empty for the next copy.
        QVERIFY(QFile::remove(path));
    }
}

void TestPendingCapture::foreignRecordsAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Text follows the kind as a qint64 byte count and raw UTF-16 bytes, not as a QString: "hello"
    // is 10 and then ten bytes.
    const auto someText = [](QDataStream &out) {
        const QString text = QStringLiteral("hello");
        out << qint64(text.size() * 2);
        out.writeRawData(reinterpret_cast<const char *>(text.constData()), int(text.size() * 2));
    };
    // The id names the files the copy gets: "Texts/<id>.txt", "Images/<id>.png".
    QTest::newRow("id that climbs out of the data directory")
        << record(QStringLiteral("../../escaped"), Kind::text, someText);
    QTest::newRow("id with a slash") << record(QStringLiteral("Images/x"), Kind::text, someText);
    QTest::newRow("upper-case id") << record(itemId.toUpper(), Kind::text, someText);
    QTest::newRow("empty id") << record(QString(), Kind::text, someText);
    QTest::newRow("source of 100 MB claimed") << [] {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // Right after the bool the reader expects the source string, whose QDataStream form starts
        // with a quint32 byte length; 100 MB is claimed with nothing following.
        out << quint32(0x42504331) << itemId << qint64(0) << true << quint32(100 * megabyte);
        return bytes;
    }();
    // Every character of a copied text took a byte at least: more characters than a copy
    // may have bytes are no copy's (the limit below is 1 MB).
    QTest::newRow("text of 2 MB") << record(itemId, Kind::text, [](QDataStream &out) {
        const QString text(2 * megabyte, QLatin1Char('x'));
        out << qint64(text.size() * 2);
        out.writeRawData(reinterpret_cast<const char *>(text.constData()), int(text.size() * 2));
    });
    // Only the claimed count of 2^30 bytes is written, so the refusal must come from the number,
    // before a buffer of that size is made.
    QTest::newRow("text claiming 1 GB") << record(itemId, Kind::text,
                                                  [](QDataStream &out) { out << qint64(1LL << 30); });
    // A PNG of 2 MB is over the 1 MB limit used for these rows.
    QTest::newRow("PNG of 2 MB") << record(itemId, Kind::image,
                                           [](QDataStream &out) { out << QByteArray(2 * megabyte, 'p'); });
    // ARGB32 at 100000 by 100000 pixels would need 4 bytes each, 40 billion bytes, far over the
    // limit.
    QTest::newRow("pixels claiming 100000 x 100000") << record(itemId, Kind::image, [](QDataStream &out) {
        out << QByteArray() << qint32(QImage::Format_ARGB32) << qint32(100000) << qint32(100000) << qreal(1)
            << qint64(400000);
    });
    // The qint64 count is followed by 2 billion as a QStringList's quint32 length prefix, with no
    // entries after it.
    QTest::newRow("a list claiming two billion references") << record(
        itemId, Kind::files, [](QDataStream &out) { out << qint64(2'000'000'000) << quint32(2'000'000'000); });
    QTest::newRow("a list of 1001 references") << record(itemId, Kind::files, [](QDataStream &out) {
        out << qint64(1001) << QStringList(1001, QStringLiteral("file:///tmp/a"));
    });
    // One reference of over a million characters is over 2 MB in UTF-16.
    QTest::newRow("a reference of 1 MB") << record(itemId, Kind::files, [](QDataStream &out) {
        out << qint64(1) << QStringList{"file:///" + QString(megabyte, QLatin1Char('a'))};
    });
    QTest::newRow("unknown kind") << record(itemId, 7, someText);
    // Chopping three bytes leaves fewer text bytes than the count written before them.
    QTest::newRow("cut short") << record(itemId, Kind::text, someText).chopped(3);
}

// Every row is read with a 1 MB limit and must fail with an error message set.
void TestPendingCapture::foreignRecordsAreRefused()
{
    QFETCH(QByteArray, bytes);
    const QString path = writeRecord(bytes);
    QVERIFY(!path.isEmpty());
    QString error;
    QVERIFY(!readPendingCapture(path, megabyte, &error));
    QVERIFY(!error.isEmpty());
}

void TestPendingCapture::linksAreNeverFollowed()
{
    // A record elsewhere, and links to it in the folder and as the folder.
    QString error;
    // A record written under another folder reads back directly, so the refusals below come from
    // the links, not from the record.
    const QString elsewhere = m_dir->filePath("elsewhere");
    const QString record = writePendingCapture(elsewhere, textContent(QStringLiteral("elsewhere")), &error);
    QVERIFY2(!record.isEmpty(), qPrintable(error));
    QVERIFY(readPendingCapture(record, megabyte, &error));

    const QString history = m_dir->filePath("history");
    QVERIFY(QDir().mkpath(pendingCaptureDirectory(history)));
    const QString link = pendingCaptureDirectory(history) + "/000000000001-link.capture";
    // A link placed in the pending folder is neither listed nor read, and the error names the
    // link.
    QVERIFY(QFile::link(record, link));
    QCOMPARE(pendingCaptureRecords(history), QStringList());
    QVERIFY(!readPendingCapture(link, megabyte, &error));
    QVERIFY2(error.contains("link"), qPrintable(error));

    const QString linked = m_dir->filePath("linked");
    QVERIFY(QDir().mkpath(linked));
    // Here the pending folder itself is a link to the other one: nothing is listed, writing
    // through it fails, and the target still holds only the first record.
    QVERIFY(QFile::link(pendingCaptureDirectory(elsewhere), pendingCaptureDirectory(linked)));
    QCOMPARE(pendingCaptureRecords(linked), QStringList());
    QVERIFY(writePendingCapture(linked, textContent(QStringLiteral("through the link")), &error).isEmpty());
    QCOMPARE(QDir(pendingCaptureDirectory(elsewhere)).entryList(QDir::Files).size(), 1);
}

void TestPendingCapture::storeFilesStayInTheirFolders_data()
{
    // Only a name like the item id is taken as a store file name; a parent climb, a slash, "..",
    // an empty name and 300 characters are not.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("taken");
    QTest::newRow("item id") << itemId << true;
    QTest::newRow("parent folder") << "../../escaped" << false;
    QTest::newRow("a path") << "Images/x" << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("very long") << QString(300, QLatin1Char('a')) << false;
}

void TestPendingCapture::storeFilesStayInTheirFolders()
{
    // Whatever reaches the store as a name, its files are made in its own folders only.
    QFETCH(QString, name);
    QFETCH(bool, taken);
    const QString history = m_dir->filePath("a/b/history");
    // The database sits in a/b/history, so any file made outside that folder would show up in a or
    // a/b.
    auto store = ClipboardStore::open(QUrl::fromLocalFile(history + "/brisklet.sqlite"));
    QVERIFY(store);
    // Each call returns a value that tests true only when the name is taken.
    QCOMPARE(bool((*store)->makeImageAssetLocations(name)), taken);
    QCOMPARE(bool((*store)->writeTextFile(name, QStringLiteral("text"))), taken);
    // Whatever the name, a holds only b and a/b only history afterwards: nothing was written above
    // the history folder.
    QCOMPARE(QDir(m_dir->filePath("a")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"b"});
    QCOMPARE(QDir(m_dir->filePath("a/b")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"history"});
}

QTEST_GUILESS_MAIN(TestPendingCapture)
#include "tst_pendingcapture.moc"
