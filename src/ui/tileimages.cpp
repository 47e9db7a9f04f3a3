// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "ui/tileimages.h"

#include "platform/imageencoding.h"
#include "platform/pooltask.h"
#include "ui/striplayout.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QRunnable>
#include <QUrl>

#include <memory>
#include <utility>

namespace brisklet {

namespace {

class TileImageResponse final : public QQuickImageResponse {
public:
    // Where the worker delivers the picture. The engine deletes a response it no longer
    // wants on its own thread, at any time: the worker posts to the response only while
    // the mailbox still names it, and a posted call dies with the response.
    struct Mailbox {
        QMutex lock;
        TileImageResponse *response = nullptr;
    };

    TileImageResponse() { m_mailbox->response = this; }
    ~TileImageResponse() override
    {
        QMutexLocker locker(&m_mailbox->lock);
        m_mailbox->response = nullptr;
    }
    std::shared_ptr<Mailbox> mailbox() const { return m_mailbox; }

    // From any thread: finishes the response on its own thread, if it is still there.
    static void deliver(const std::shared_ptr<Mailbox> &mailbox, const QImage &image)
    {
        QMutexLocker locker(&mailbox->lock);
        if (TileImageResponse *response = mailbox->response)
            QMetaObject::invokeMethod(
                response, [response, image] { response->finish(image); }, Qt::QueuedConnection);
    }

    // The picture goes to the engine once; the cache keeps its own copy.
    QQuickTextureFactory *textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(std::exchange(m_image, QImage()));
    }
    QString errorString() const override { return m_failed ? QStringLiteral("unreadable image") : QString(); }

private:
    void finish(QImage image)
    {
        m_failed = image.isNull();
        m_image = std::move(image);
        emit finished();
    }

    std::shared_ptr<Mailbox> m_mailbox = std::make_shared<Mailbox>();
    mutable QImage m_image;
    bool m_failed = false;
};

} // namespace

TileImageProvider::TileImageProvider()
{
    m_pool.setMaxThreadCount(1);
    m_cache.setMaxCost(48 * 1024); // 48 MiB: every tile of a full strip many times over
}

TileImageProvider::~TileImageProvider()
{
    m_pool.waitForDone();
}

QImage TileImageProvider::cached(const QString &key) const
{
    QMutexLocker locker(&m_lock);
    const QImage *image = m_cache.object(key);
    return image ? *image : QImage();
}

void TileImageProvider::remember(const QString &key, const QImage &image)
{
    QMutexLocker locker(&m_lock);
    m_cache.insert(key, new QImage(image), int(std::max<qsizetype>(1, image.sizeInBytes() / 1024)));
}

QImage TileImageProvider::render(const QString &path, bool keepsLeft, QSize size, qreal radius)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize source = reader.size();
    if (!source.isValid() || source.isEmpty() || qint64(source.width()) * source.height() > maximumImagePixels ||
        size.isEmpty())
        return {};
    // Decode at the size drawn: the reader scales while decoding where the format can.
    const qreal scale = keepsLeft
                            ? qreal(size.height()) / source.height()
                            : std::max(qreal(size.width()) / source.width(), qreal(size.height()) / source.height());
    const QSize scaled(std::max(1, qRound(source.width() * scale)), std::max(1, qRound(source.height() * scale)));
    reader.setScaledSize(scaled);
    const QImage decoded = reader.read();
    if (decoded.isNull())
        return {};
    const QPoint origin(keepsLeft ? 0 : (decoded.width() - size.width()) / 2, (decoded.height() - size.height()) / 2);

    QImage tile(size, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    painter.setClipPath(shape);
    painter.drawImage(QPoint(0, 0), decoded, QRect(origin, size));
    return tile;
}

QQuickImageResponse *TileImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    auto *response = new TileImageResponse;
    const QString mode = id.section(QLatin1Char('/'), 0, 0);
    const QString path = QUrl::fromPercentEncoding(id.section(QLatin1Char('/'), 1).toUtf8());
    const bool keepsLeft = mode == QLatin1String("left");
    const QSize size =
        requestedSize.isValid() ? requestedSize : QSize(int(strip::regularTileWidth), int(strip::tileHeight));
    const QString key = QStringLiteral("%1|%2x%3|%4").arg(mode).arg(size.width()).arg(size.height()).arg(path);
    if (QImage hit = cached(key); !hit.isNull()) {
        TileImageResponse::deliver(response->mailbox(), hit);
        return response;
    }
    // The corner radius in device pixels: requests come at device size, a tile high.
    const qreal radius = strip::tileCornerRadius * size.height() / strip::tileHeight;
    startPoolTask(m_pool, [this, mailbox = response->mailbox(), path, keepsLeft, size, radius, key] {
        QImage image = render(path, keepsLeft, size, radius);
        if (!image.isNull())
            remember(key, image);
        TileImageResponse::deliver(mailbox, image);
    });
    return response;
}

} // namespace brisklet
