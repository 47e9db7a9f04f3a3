// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "ui/fileicons.h"

#include <QIcon>
#include <QMimeDatabase>

namespace brisklet {

FileIconProvider::FileIconProvider() : QQuickImageProvider(QQuickImageProvider::Pixmap) {}

QPixmap FileIconProvider::requestPixmap(const QString &id, QSize *size, const QSize &requestedSize)
{
    QIcon icon = QIcon::fromTheme(id);
    if (icon.isNull()) {
        const QString generic = id.section(QLatin1Char('-'), 0, 0) + QStringLiteral("-x-generic");
        icon = QIcon::fromTheme(generic, QIcon::fromTheme(QStringLiteral("text-x-generic")));
    }
    if (icon.isNull())
        icon = QIcon(QStringLiteral(":/Brisklet/FilePreviewIcon.svg"));
    const QSize wanted = requestedSize.isValid() ? requestedSize : QSize(64, 64);
    const QPixmap pixmap = icon.pixmap(wanted);
    if (size)
        *size = pixmap.size();
    return pixmap;
}

} // namespace brisklet
