// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "ui/fileicons.h"

#include <QIcon>
#include <QImageReader>
#include <QMimeDatabase>

namespace brisklet {

FileIconProvider::FileIconProvider() : QQuickImageProvider(QQuickImageProvider::Pixmap) {}

QPixmap FileIconProvider::requestPixmap(const QString &id, QSize *size, const QSize &requestedSize)
{
    // The theme icon named exactly by `id` is tried first, so a theme with a specific icon for the
    // type wins over any family icon.
    QIcon icon = QIcon::fromTheme(id);
    if (icon.isNull()) {
        // The family is the text before the first '-': "text-x-csrc" gives "text-x-generic", and a
        // theme without that falls back to "text-x-generic" itself.
        const QString generic = id.section(QLatin1Char('-'), 0, 0) + QStringLiteral("-x-generic");
        icon = QIcon::fromTheme(generic, QIcon::fromTheme(QStringLiteral("text-x-generic")));
    }
    // Without a requested size (no sourceSize in QML), icons are drawn at 64 x 64.
    const QSize wanted = requestedSize.isValid() ? requestedSize : QSize(64, 64);
    QPixmap pixmap;
    if (!icon.isNull()) {
        pixmap = icon.pixmap(wanted);
    } else {
        QImageReader reader(QStringLiteral(":/Brisklet/FilePreviewIcon.svg"));
        reader.setScaledSize(wanted);
        pixmap = QPixmap::fromImage(reader.read());
    }
    // The reported size is the pixmap's own, which can be smaller than the request.
    if (size)
        *size = pixmap.size();
    return pixmap;
}

} // namespace brisklet
