// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QCache>
#include <QImage>
#include <QMutex>
#include <QQuickAsyncImageProvider>
#include <QThreadPool>

namespace brisklet {

// "image://tileimages/<fill|left>/<file path>": a stored picture as a tile draws it,
// read off the main thread and decoded at the requested size in device pixels, its
// corners already rounded. "fill" covers the size, cutting the overflow evenly; "left"
// scales to the full height and keeps the left part (panoramas). Results are kept per
// file and size for the whole run; a file that cannot be read is not remembered, so
// the next tile showing it tries again.
class TileImageProvider final : public QQuickAsyncImageProvider {
public:
    static constexpr const char *providerName = "tileimages";

    TileImageProvider();
    ~TileImageProvider() override;
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

    // The work of one request, on any thread: a null image when the file is unusable.
    static QImage render(const QString &path, bool keepsLeft, QSize size, qreal radius);
    QImage cached(const QString &key) const;
    void remember(const QString &key, const QImage &image);

private:
    QThreadPool m_pool;
    mutable QMutex m_lock;
    QCache<QString, QImage> m_cache; // cost in KiB
};

} // namespace brisklet
