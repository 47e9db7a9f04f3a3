// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
//
// Images and files named by other applications' clipboard content are untrusted: a
// short BMP, a header promising a huge image, a FIFO or an oversized file must never
// turn into pixels nobody sent, a memory spike or a read that never ends.
#include "fakes/pngsamples.h"
#include "platform/filepreview.h"
#include "platform/imageencoding.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace brisklet;
using namespace brisklet::test;

namespace {

QByteArray bmp(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return data;
}

// A BMP's header with the width and height changed, the pixel data as it was.
QByteArray withDimensions(QByteArray data, qint32 width, qint32 height)
{
    for (int i = 0; i < 4; ++i) {
        data[18 + i] = char((width >> (8 * i)) & 0xff);
        data[22 + i] = char((height >> (8 * i)) & 0xff);
    }
    return data;
}

} // namespace

class TestUntrustedImages : public QObject {
    Q_OBJECT

private slots:
    void decodeImage_data();
    void decodeImage();
    void copiedImageIsKeptConvertedOrRefused_data();
    void copiedImageIsKeptConvertedOrRefused();
    void readRegularFile_data();
    void readRegularFile();
    void svgDrawsNoFileOfThisComputer_data();
    void svgDrawsNoFileOfThisComputer();
};

void TestUntrustedImages::decodeImage_data()
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QByteArray whole = bmp(picture);
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QSize>("expected"); // an invalid size: refused
    QTest::newRow("whole BMP") << whole << QSize(64, 48);
    QTest::newRow("BMP cut in half") << whole.left(whole.size() / 2) << QSize();
    QTest::newRow("BMP one byte short") << whole.chopped(1) << QSize();
    QTest::newRow("header promises 5600x5600, 100 bytes") << withDimensions(whole, 5600, 5600).left(100) << QSize();
    QTest::newRow("header promises 10000x6000 (60 MP)") << withDimensions(whole, 10000, 6000) << QSize();
    QTest::newRow("top-down BMP, whole") << withDimensions(whole, 64, -48) << QSize(64, 48);
    QTest::newRow("not an image") << QByteArray("BMxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx") << QSize();
    QTest::newRow("empty") << QByteArray() << QSize();
}

void TestUntrustedImages::decodeImage()
{
    QFETCH(QByteArray, data);
    QFETCH(QSize, expected);
    const QImage image = brisklet::decodeImage(data);
    QCOMPARE(image.isNull() ? QSize() : image.size(), expected);
}

void TestUntrustedImages::copiedImageIsKeptConvertedOrRefused_data()
{
    QImage picture(64, 48, QImage::Format_ARGB32);
    picture.fill(QColor(20, 140, 90, 200));
    const QByteArray png = foreignPNG(picture);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("taken"); // kept (byte for byte), converted, or refused
    QTest::addColumn<QSize>("size");
    QTest::newRow("whole PNG") << png << "kept" << QSize(64, 48);
    QTest::newRow("PNG without its end chunk") << png.chopped(12) << "refused" << QSize();
    QTest::newRow("PNG cut in its picture data") << png.left(png.indexOf("IDAT") + 100) << "refused" << QSize();
    QTest::newRow("PNG one byte short") << png.chopped(1) << "refused" << QSize();
    QTest::newRow("header claims 100000x100000") << withClaimedSize(png, 100000, 100000) << "refused" << QSize();
    QTest::newRow("header claims 0x48") << withClaimedSize(png, 0, 48) << "refused" << QSize();
    QTest::newRow("picture data with a wrong checksum")
        << withChunk(
               png, "IDAT", [](char *body, int) { body[3] ^= 1; }, false)
        << "refused" << QSize();
    // Whole chunks: only decoding finds the picture broken, after the row.
    QTest::newRow("broken picture data, whole chunks") << withBrokenPictureData(png) << "kept" << QSize(64, 48);
    // A text chunk with a wrong checksum is skipped by the decoder: the pixels are
    // taken, and encoded again.
    QTest::newRow("text chunk with a wrong checksum") << withChunk(
                                                             png, "tEXt", [](char *body, int) { body[0] = 'X'; }, false)
                                                      << "converted" << QSize(64, 48);
    QTest::newRow("trailing bytes after the end") << png + "tail"
                                                  << "converted" << QSize(64, 48);
    QTest::newRow("JPEG") << jpeg << "converted" << QSize(64, 48);
    // A few kilobytes whose header claims 7000x7000 palette pixels: whole chunks or
    // not, there is too little picture data for so many, and the decoder would make
    // them up (as many as the header says) from nothing.
    QImage palette(64, 48, QImage::Format_Indexed8);
    palette.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    palette.fill(1);
    const QByteArray claimsMore = withClaimedSize(foreignPNG(palette), 7000, 7000);
    QTest::newRow("palette PNG claiming 49 MP in its header") << claimsMore << "refused" << QSize();
    QTest::newRow("the same with a damaged text chunk and bytes after its end")
        << withChunk(
               claimsMore, "tEXt", [](char *body, int) { body[0] = 'X'; }, false) +
               "tail"
        << "refused" << QSize();
    // The decoder allocates what a text chunk's length says before reading it: 1.6 GB
    // for these few bytes, whose side chunk's checksum is wrong.
    QTest::newRow("text chunk claiming 1.6 GB") << withChunk(
                                                       png, "tEXt", [](char *, int) {}, false)
                                                           .left(png.indexOf("tEXt") - 4) +
                                                       QByteArray::fromHex("636363637445587463636382")
                                                << "refused" << QSize();
    QTest::newRow("not an image") << QByteArray("\x89PNG\r\n\x1a\nnothing more") << "refused" << QSize();
}

void TestUntrustedImages::copiedImageIsKeptConvertedOrRefused()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, taken);
    QFETCH(QSize, size);
    const CopiedImage image = takeCopiedImage(data);
    if (taken == "refused") {
        QVERIFY(image.isNull());
        return;
    }
    QCOMPARE(image.size, size);
    if (taken == "kept") {
        QCOMPARE(image.png, data);
        QVERIFY(image.image.isNull()); // not decoded
    } else {
        QCOMPARE(image.image.size(), size);
        QCOMPARE(image.png, encodeLosslessPNG(image.image));
    }
}

void TestUntrustedImages::readRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("read");
    QTest::newRow("regular file") << "file" << true;
    QTest::newRow("FIFO without a writer") << "fifo" << false;
    QTest::newRow("link to a FIFO") << "link-to-fifo" << false;
    QTest::newRow("device") << "device" << false;
    QTest::newRow("directory") << "directory" << false;
    QTest::newRow("larger than allowed") << "large" << false;
    QTest::newRow("missing") << "missing" << false;
}

void TestUntrustedImages::readRegularFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, read);
    QTemporaryDir dir;
    QString path = dir.filePath("photo.png");
    const QByteArray content(1000, 'x');
    if (kind == "file" || kind == "large") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    } else if (kind == "fifo" || kind == "link-to-fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
        if (kind == "fifo")
            path = dir.filePath("pipe");
        else
            QVERIFY(QFile::link(dir.filePath("pipe"), path));
    } else if (kind == "device") {
        path = "/dev/zero";
    } else if (kind == "directory") {
        path = dir.path();
    }
    const qint64 limit = kind == "large" ? 999 : 1000;
    // A FIFO opened for reading would block until a writer came; the deadline is long
    // so that only a refusal, never the deadline, can pass this.
    const auto bytes = brisklet::readRegularFile(path, limit, std::chrono::seconds(30));
    QCOMPARE(bytes.has_value(), read);
    if (read)
        QCOMPARE(*bytes, content);
}

void TestUntrustedImages::svgDrawsNoFileOfThisComputer_data()
{
    QTest::addColumn<QString>("reference"); // how the SVG names the local picture
    QTest::addColumn<bool>("doctype");
    QTest::newRow("path") << "%1" << false;
    QTest::newRow("file URL") << "file://%1" << false;
    QTest::newRow("xlink:href") << "xlink:%1" << false;
    QTest::newRow("through an entity") << "&secret;" << true;
}

void TestUntrustedImages::svgDrawsNoFileOfThisComputer()
{
    QFETCH(QString, reference);
    QFETCH(bool, doctype);
    // A red picture on this computer; the SVG itself draws a blue square.
    QTemporaryDir dir;
    const QString secret = dir.filePath("secret.png");
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(secret, "PNG"));
    const bool xlink = reference.startsWith("xlink:");
    const QString href = (xlink ? QString("xlink:href=\"%1\"") : QString("href=\"%1\""))
                             .arg(doctype ? reference : reference.mid(xlink ? 6 : 0).arg(secret));
    const QString svg =
        QString("<?xml version=\"1.0\"?>\n%1<svg xmlns=\"http://www.w3.org/2000/svg\" "
                "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"40\" height=\"40\">"
                "<rect width=\"40\" height=\"40\" fill=\"#0000ff\"/>"
                "<image x=\"0\" y=\"0\" width=\"40\" height=\"40\" %2/></svg>")
            .arg(doctype ? QString("<!DOCTYPE svg [<!ENTITY secret \"%1\">]>\n").arg(secret) : QString(), href);
    const QImage image = brisklet::decodeImage(svg.toUtf8());
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSize(40, 40));
    QCOMPARE(image.pixelColor(20, 20), QColor(Qt::blue));

    // The same picture inside the document is drawn.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    const QString inside = QString(svg).replace(QRegularExpression("(xlink:)?href=\"[^\"]*\""),
                                                "xlink:href=\"data:image/png;base64," + png.toBase64() + "\"");
    if (!doctype)
        QCOMPARE(brisklet::decodeImage(inside.toUtf8()).pixelColor(20, 20), QColor(Qt::red));
}

QTEST_GUILESS_MAIN(TestUntrustedImages)
#include "tst_untrustedimages.moc"
