// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "clipboardformats.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace brisklet {

bool hintMeansSecret(const std::optional<QByteArray> &hint)
{
    return !hint || hint->trimmed() == "secret";
}

namespace {

// The longest path Linux opens, and the longest name one of its parts may have.
constexpr qsizetype maximumPathBytes = 4096;
constexpr qsizetype maximumNameBytes = 255;
// A file URL of the longest path, every byte percent-encoded, with a host.
constexpr qsizetype maximumFileURLLength = 3 * maximumPathBytes + 256;

// Whether a file URL names a path a file can have and we can show and hand on as it
// is: its bytes are UTF-8 (a name in another encoding would decode to some other
// name) and hold no NUL, and no line break, which would split a list of paths; no
// longer than a path and its names can be.
bool isUsableFilePath(const QUrl &url)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (bytes.isEmpty() || bytes.size() > maximumPathBytes || !bytes.isValidUtf8() || bytes.contains('\0') ||
        bytes.contains('\n') || bytes.contains('\r'))
        return false;
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = bytes.indexOf('/', start);
        if (end < 0)
            end = bytes.size();
        if (end - start > maximumNameBytes)
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

QList<QUrl> parseUriList(const QByteArray &data)
{
    // Some file managers (PCManFM) end the list with a NUL, as a C string: it ends the
    // list, and is no part of its last name.
    QByteArrayView list(data);
    while (list.endsWith('\0'))
        list.chop(1);
    QList<QUrl> urls;
    for (QByteArray line : list.toByteArray().split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Longer than any file's URL: not parsed at all.
        if (line.size() > maximumFileURLLength)
            continue;
        // Bytes that are not UTF-8 would be read as replacement characters: another name.
        if (!line.isValidUtf8() || line.contains('\0'))
            continue;
        QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile())
            continue; // links and other schemes are not file references
        if (!isUsableFilePath(url))
            continue; // one bad entry is dropped; the rest of the list stands
        const QString path = url.toLocalFile();
        // "//tmp" names /tmp, but as a URL's path it would be read as a host's.
        if (QFileInfo(path).isDir() && !path.endsWith(QLatin1Char('/'))) {
            QString directory = QDir::cleanPath(path);
            if (!directory.endsWith(QLatin1Char('/'))) // the root is "/" already
                directory += QLatin1Char('/');
            url = QUrl::fromLocalFile(directory);
        }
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
