// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "clipboardformats.h"

#include <QFileInfo>
#include <QImageReader>

namespace brisklet {

bool hintMeansSecret(const std::optional<QByteArray> &hint)
{
    return !hint || hint->trimmed() == "secret";
}

QList<QUrl> parseUriList(const QByteArray &data)
{
    QList<QUrl> urls;
    for (QByteArray line : data.split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile())
            continue; // links and other schemes are not file references
        const QString path = url.toLocalFile();
        if (QFileInfo(path).isDir() && !path.endsWith(QLatin1Char('/')))
            url = QUrl::fromLocalFile(path + QLatin1Char('/'));
        urls.append(url);
    }
    return urls;
}

QByteArray preferredImageFormat(const QList<QByteArray> &formats)
{
    if (formats.contains("image/png"))
        return "image/png";
    const QList<QByteArray> decodable = QImageReader::supportedMimeTypes();
    for (const QByteArray &format : formats) {
        if (format.startsWith("image/") && decodable.contains(format))
            return format;
    }
    return {};
}

QList<QByteArray> textFormats()
{
    return {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING"};
}

bool isLatin1TextFormat(const QByteArray &format)
{
    return format == "STRING" || format == "text/plain";
}

} // namespace brisklet
