// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "imageassets.h"

#include "platform/imageencoding.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

#include <cmath>

namespace brisklet {

namespace {

const ImageAssetError encodingFailed{ClipboardPanelModelError::imageEncodingFailed, {}};

ImageResult<QByteArray> encode(const QImage &image, const char *format, int quality)
{
    if (image.isNull())
        return encodingFailed;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image) || bytes.isEmpty())
        return encodingFailed;
    return bytes;
}

Result<void, ImageAssetError> writeAtomically(const QUrl &url, const QByteArray &data)
{
    QSaveFile file(url.toLocalFile());
    if (!file.open(QIODevice::WriteOnly))
        return ImageAssetError{{}, file.errorString()};
    // The history holds whatever the user copied: nobody else may read it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(data) != data.size() || !file.commit())
        return ImageAssetError{{}, file.errorString()};
    return {};
}

} // namespace

QSizeF pointSize(const QImage &image)
{
    const qreal ratio = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    return QSizeF(image.width() / ratio, image.height() / ratio);
}

QSize pixelDimensions(const QImage &image)
{
    return image.size();
}

int thumbnailMaxDimension(QSizeF size)
{
    if (size.width() > 0 && size.height() > 0 && size.width() / size.height() > 3.0)
        return 1024;
    return 384;
}

ImageResult<QByteArray> encodePNGData(const QImage &image)
{
    QByteArray png = encodeLosslessPNG(image);
    if (png.isEmpty())
        return encodingFailed;
    return png;
}

ImageResult<QByteArray> makeThumbnailData(const QImage &image, int limit)
{
    const QSizeF points = pointSize(image);
    if (image.isNull() || !(points.width() > 0) || !(points.height() > 0))
        return encodingFailed;
    const qreal scale = std::min({limit / points.width(), limit / points.height(), 1.0});
    const QSize target(std::max(int(std::floor(points.width() * scale)), 1),
                       std::max(int(std::floor(points.height() * scale)), 1));

    // JPEG has no transparency: transparent parts show white, as on a page.
    QImage thumbnail(target, QImage::Format_RGB32);
    thumbnail.fill(Qt::white);
    QImage source = image;
    source.setDevicePixelRatio(1.0);
    {
        QPainter painter(&thumbnail);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), target),
                          source.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    return encode(thumbnail, "jpeg", 82);
}

ImageResult<StoredClipboardImage> storeImage(const ClipboardStore &store, const QImage &image, const QString &baseName,
                                             const QByteArray &pngData)
{
    auto locations = store.makeImageAssetLocations(baseName);
    if (!locations)
        return ImageAssetError{{}, locations.error().description()};
    auto png = pngData.isEmpty() ? encodePNGData(image) : ImageResult<QByteArray>(pngData);
    if (!png)
        return png.error();
    auto thumbnail = makeThumbnailData(image, thumbnailMaxDimension(pointSize(image)));
    if (!thumbnail)
        return thumbnail.error();

    auto written = writeAtomically(locations->imageURL, *png);
    if (written)
        written = writeAtomically(locations->thumbnailURL, *thumbnail);
    if (!written) {
        QFile::remove(locations->imageURL.toLocalFile());
        QFile::remove(locations->thumbnailURL.toLocalFile());
        return written.error();
    }
    return StoredClipboardImage{
        *locations, *png, QString::fromLatin1(QCryptographicHash::hash(*png, QCryptographicHash::Sha256).toHex())};
}

} // namespace brisklet
