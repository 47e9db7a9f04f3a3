// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "imageencoding.h"

#include <QImageReader>

#include <QBuffer>
#include <QImageWriter>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cctype>
#include <cstring>

#include <zlib.h>

namespace brisklet {

QByteArray encodeLosslessPNG(const QImage &image)
{
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(-1); // libpng's default compression: the fixed setting
    if (!writer.write(image))
        return {};
    return bytes;
}

namespace {

quint32 bigEndian(const char *at)
{
    const auto *bytes = reinterpret_cast<const uchar *>(at);
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | quint32(bytes[3]);
}

bool isChunkType(const char *type, const char *name)
{
    return std::memcmp(type, name, 4) == 0;
}

// Whether a bit depth goes with a PNG colour type (gray, RGB, palette, gray and
// alpha, RGBA).
bool isPNGPixelFormat(quint8 depth, quint8 colorType)
{
    switch (colorType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
    }
}

quint32 littleEndian(const QByteArray &data, qsizetype at, int bytes)
{
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | quint8(data[at + i]);
    return value;
}

// Whether a BMP holds all the pixel bytes its headers promise. Qt's reader fills what
// is missing with whatever memory it allocated, so a short file is refused here.
bool bmpIsComplete(const QByteArray &data)
{
    constexpr qsizetype fileHeader = 14;
    if (data.size() < fileHeader + 12)
        return false;
    const qint64 pixelsAt = littleEndian(data, 10, 4);
    const quint32 infoSize = littleEndian(data, fileHeader, 4);
    qint64 width = 0;
    qint64 height = 0;
    quint32 bitsPerPixel = 0;
    quint32 compression = 0;
    quint32 imageSize = 0;
    if (infoSize == 12) { // BITMAPCOREHEADER
        width = littleEndian(data, fileHeader + 4, 2);
        height = littleEndian(data, fileHeader + 6, 2);
        bitsPerPixel = littleEndian(data, fileHeader + 10, 2);
    } else {
        if (infoSize < 40 || data.size() < fileHeader + 40)
            return false;
        width = qint32(littleEndian(data, fileHeader + 4, 4));
        height = qint32(littleEndian(data, fileHeader + 8, 4));
        bitsPerPixel = littleEndian(data, fileHeader + 14, 2);
        compression = littleEndian(data, fileHeader + 16, 4);
        imageSize = littleEndian(data, fileHeader + 20, 4);
    }
    width = std::abs(width);
    height = std::abs(height); // negative: stored top-down
    if (width == 0 || height == 0 || bitsPerPixel == 0 || bitsPerPixel > 32)
        return false;
    constexpr quint32 uncompressed = 0;
    constexpr quint32 bitFields = 3;
    if (compression != uncompressed && compression != bitFields) // run-length coded: only its own size says
        return imageSize > 0 && pixelsAt + qint64(imageSize) <= data.size();
    const qint64 stride = (width * bitsPerPixel + 31) / 32 * 4;
    return pixelsAt + stride * height <= data.size();
}

// An SVG document as it stands, less everything that could make the renderer read
// another file: <image> elements whose picture is not inside the document (a data:
// URL), and the document type declaration with its entities. Empty when it is not
// well-formed XML.
QByteArray svgWithoutExternalResources(const QByteArray &data)
{
    QXmlStreamReader reader(data);
    QByteArray clean;
    QXmlStreamWriter writer(&clean);
    int skipped = 0; // the depth inside a dropped element
    while (!reader.atEnd()) {
        reader.readNext();
        if (skipped > 0) {
            if (reader.isStartElement())
                ++skipped;
            else if (reader.isEndElement())
                --skipped;
            continue;
        }
        if (reader.tokenType() == QXmlStreamReader::DTD || reader.tokenType() == QXmlStreamReader::EntityReference)
            continue;
        if (reader.isStartElement() && reader.name() == QLatin1String("image")) {
            bool inDocument = true;
            for (const QXmlStreamAttribute &attribute : reader.attributes()) {
                if (attribute.name() == QLatin1String("href") &&
                    !attribute.value().trimmed().startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
                    inDocument = false;
            }
            if (!inDocument) {
                skipped = 1;
                continue;
            }
        }
        writer.writeCurrentToken(reader);
    }
    if (reader.hasError())
        return {};
    return clean;
}

} // namespace

namespace {

// The most one byte of deflate data can become (zlib's own figure is about 1032).
constexpr qint64 deflateRatio = 1032;

// The bytes of filtered picture data a PNG of this header holds: a filter byte and
// the packed samples for each row (of each interlace pass).
qint64 pngPictureBytes(qint64 width, qint64 height, quint8 depth, quint8 colorType, bool interlaced)
{
    const int samples = colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
    const auto rowBytes = [&](qint64 columns) { return columns == 0 ? 0 : 1 + (columns * samples * depth + 7) / 8; };
    if (!interlaced)
        return height * rowBytes(width);
    // Adam7: each pass takes every n-th column and row from an offset.
    static constexpr int passes[7][4] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                                         {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};
    qint64 total = 0;
    for (const auto &[x0, dx, y0, dy] : passes) {
        const qint64 columns = width > x0 ? (width - x0 + dx - 1) / dx : 0;
        const qint64 rows = height > y0 ? (height - y0 + dy - 1) / dy : 0;
        total += rows * rowBytes(columns);
    }
    return total;
}

// False when a PNG claims more than it holds, whatever its checksums: a chunk longer
// than the bytes left (the decoder allocates what a text chunk's length says before it
// reads a byte of it: a few dozen bytes could take gigabytes), or picture data too
// short for the picture its header claims (decoding it would make up as many pixels as
// the header says). Data without a PNG's signature and header is left to its decoder.
bool pngDataCanFillPicture(const QByteArray &data)
{
    constexpr qsizetype signatureLength = 8;
    if (data.size() < signatureLength + 12 + 13 || !data.startsWith("\x89PNG\r\n\x1a\n") ||
        std::memcmp(data.constData() + signatureLength + 4, "IHDR", 4) != 0)
        return true;
    const char *header = data.constData() + signatureLength + 8;
    const qint64 width = bigEndian(header);
    const qint64 height = bigEndian(header + 4);
    const auto depth = quint8(header[8]);
    const auto colorType = quint8(header[9]);
    if (!isPNGPixelFormat(depth, colorType))
        return true; // its decoder refuses it before it allocates anything
    qint64 pictureData = 0;
    // A chunk's length and type are read (and acted on) before its body: a header alone
    // at the end counts.
    for (qsizetype at = signatureLength; at + 8 <= data.size();) {
        const qint64 length = bigEndian(data.constData() + at);
        if (length > data.size() - at - 12)
            return false;
        if (std::memcmp(data.constData() + at + 4, "IDAT", 4) == 0)
            pictureData += length;
        if (std::memcmp(data.constData() + at + 4, "IEND", 4) == 0)
            break; // the decoder reads nothing after it
        at += 12 + qsizetype(length);
    }
    return pngPictureBytes(width, height, depth, colorType, header[12] != 0) <= pictureData * deflateRatio + 1024;
}

// What the chunks of a PNG say about it, read without decoding it.
struct PNGStructure {
    enum class Verdict { whole, cutOff, tooLarge, other };
    Verdict verdict = Verdict::other;
    QSize size{};
};

PNGStructure readPNGStructure(const QByteArray &data)
{
    using Verdict = PNGStructure::Verdict;
    static constexpr char signature[] = "\x89PNG\r\n\x1a\n";
    constexpr qsizetype signatureLength = 8;
    constexpr qsizetype chunkOverhead = 12; // length, type, checksum
    if (data.size() < signatureLength || std::memcmp(data.constData(), signature, signatureLength) != 0)
        return {};
    const char *bytes = data.constData();
    qsizetype at = signatureLength;
    QSize size;
    bool palette = false;
    bool hasPalette = false;
    enum { before, inside, after } imageData = before;
    while (at + chunkOverhead <= data.size()) {
        const quint32 length = bigEndian(bytes + at);
        const char *type = bytes + at + 4;
        if (length > 0x7fffffffU)
            return {};
        if (qint64(length) > data.size() - at - chunkOverhead)
            return {.verdict = Verdict::cutOff};
        for (int i = 0; i < 4; ++i) {
            if (!std::isalpha(uchar(type[i])))
                return {};
        }
        const char *body = type + 4;
        const auto checksum =
            quint32(::crc32(::crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(type), uInt(length) + 4));
        if (checksum != bigEndian(body + length))
            return {};
        const bool first = at == signatureLength;
        at += chunkOverhead + qsizetype(length);
        if (first != isChunkType(type, "IHDR"))
            return {}; // the header comes first, and only once
        if (first) {
            const qint64 width = bigEndian(body);
            const qint64 height = bigEndian(body + 4);
            if (length != 13 || width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff ||
                !isPNGPixelFormat(quint8(body[8]), quint8(body[9])) || body[10] != 0 || body[11] != 0 ||
                quint8(body[12]) > 1)
                return {};
            if (width * height > maximumImagePixels)
                return {.verdict = Verdict::tooLarge};
            size = QSize(int(width), int(height));
            palette = quint8(body[9]) == 3;
            continue;
        }
        if (isChunkType(type, "IDAT")) {
            if (imageData == after || (palette && !hasPalette))
                return {};
            imageData = inside;
            continue;
        }
        if (imageData == inside)
            imageData = after; // the picture data comes in one run of chunks
        if (isChunkType(type, "IEND")) {
            if (imageData != after || at != data.size())
                return {};
            if (!pngDataCanFillPicture(data))
                return {.verdict = Verdict::cutOff};
            return {.verdict = Verdict::whole, .size = size};
        }
        if (isChunkType(type, "PLTE")) {
            if (imageData != before || hasPalette || length == 0 || length % 3 != 0)
                return {};
            hasPalette = true;
            continue;
        }
        if (std::isupper(uchar(type[0])))
            return {}; // a critical chunk this reader does not know
    }
    return {.verdict = Verdict::cutOff}; // no end chunk
}

} // namespace

std::optional<QSize> wellFormedPNGSize(const QByteArray &data)
{
    const PNGStructure png = readPNGStructure(data);
    if (png.verdict != PNGStructure::Verdict::whole)
        return std::nullopt;
    return png.size;
}

CopiedImage takeCopiedImage(const QByteArray &offered)
{
    const PNGStructure png = readPNGStructure(offered);
    switch (png.verdict) {
    case PNGStructure::Verdict::whole:
        // Kept as it came: decoding a screenshot and encoding it again takes hundreds
        // of milliseconds, and its pixels are needed only for the thumbnail.
        return {.png = offered, .size = png.size};
    case PNGStructure::Verdict::cutOff:
    case PNGStructure::Verdict::tooLarge: return {}; // a PNG cut short shows no pixels it never sent
    case PNGStructure::Verdict::other: break;
    }
    // Another format, or a PNG this reader doubts (a damaged side chunk, bytes after its
    // end): decoded and encoded again, or refused by the decoder.
    QImage image = decodeImage(offered);
    if (image.isNull())
        return {};
    QByteArray encoded = encodeLosslessPNG(image);
    if (encoded.isEmpty())
        return {};
    const QSize size = image.size();
    return {.image = std::move(image), .png = std::move(encoded), .size = size};
}

CopiedImage receiveCopiedImage(const QByteArray &offered)
{
    if (readPNGStructure(offered).verdict == PNGStructure::Verdict::other)
        return {.offered = offered};
    return takeCopiedImage(offered);
}

CopiedImage convertedImage(CopiedImage image)
{
    if (image.offered.isEmpty())
        return image;
    return takeCopiedImage(image.offered);
}

QImage decodeImage(const QByteArray &data)
{
    {
        // A copied SVG is drawn from itself alone: a picture it names on this computer
        // (its own path, file:, a relative name) is never read into the history.
        QBuffer probe;
        probe.setData(data);
        probe.open(QIODevice::ReadOnly);
        const QByteArray format = QImageReader(&probe).format();
        if (format == "svgz")
            return {}; // compressed: not looked into
        if (format == "svg") {
            const QByteArray clean = svgWithoutExternalResources(data);
            if (clean.isEmpty())
                return {};
            QBuffer buffer;
            buffer.setData(clean);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer, "svg");
            reader.setAllocationLimit(int(maximumImagePixels * 4 / (1024 * 1024)));
            if (const QSize size = reader.size();
                size.isValid() && qint64(size.width()) * size.height() > maximumImagePixels)
                return {};
            return reader.read();
        }
    }
    if (!pngDataCanFillPicture(data))
        return {};
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Formats that cannot tell their size before decoding are held by the allocation
    // limit instead (four bytes a pixel).
    reader.setAllocationLimit(int(maximumImagePixels * 4 / (1024 * 1024)));
    if (const QSize size = reader.size(); size.isValid() && qint64(size.width()) * size.height() > maximumImagePixels)
        return {};
    if (reader.format() == "bmp" && !bmpIsComplete(data))
        return {};
    QImage image = reader.read();
    if (image.isNull() || qint64(image.width()) * image.height() > maximumImagePixels)
        return {};
    return image;
}

} // namespace brisklet
