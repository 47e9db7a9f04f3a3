// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "imageencoding.h"

#include <QImageReader>

#include <QBuffer>
#include <QImageWriter>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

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
