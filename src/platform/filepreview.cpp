// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "filepreview.h"

#include "platform/imageencoding.h"

#include <QFileInfo>
#include <QImageReader>

namespace brisklet {

namespace {
const QStringList previewImageExtensions{"png",  "jpg", "jpeg", "gif", "webp", "heic",
                                         "heif", "tif", "tiff", "bmp", "avif"};
}

std::optional<QUrl> previewCandidate(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        if (!url.path().endsWith(QLatin1Char('/')) &&
            previewImageExtensions.contains(QFileInfo(url.path()).suffix().toLower()))
            return url; // only this one is tried, whether it loads or not
    }
    return std::nullopt;
}

PreparedImage prepareImageFile(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    PreparedImage prepared{reader.read(), {}};
    if (!prepared.image.isNull())
        prepared.png = encodeLosslessPNG(prepared.image);
    return prepared;
}

} // namespace brisklet
