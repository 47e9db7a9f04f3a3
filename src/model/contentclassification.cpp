// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "contentclassification.h"

#include <QCryptographicHash>
#include <QDir>
#include <QUrl>

#include <algorithm>

namespace brisklet {

namespace {

const char *const codeMarkers[] = {"func ", "let ", "var ", "const ", "return ", "import ",  "class ",  "struct ",
                                   "=>",    "{",    "}",    "</",     "public ", "private ", "SELECT ", "INSERT "};

bool isLineBreak(char32_t c)
{
    switch (c) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029: return true;
    default: return false;
    }
}

QString decimalOrEmpty(const auto &value)
{
    return value ? QString::number(*value) : QString();
}

// The URL with dot segments resolved and redundant slashes removed.
QString standardizedFileURL(const QUrl &url)
{
    if (!url.isLocalFile())
        return url.adjusted(QUrl::NormalizePathSegments).toString(QUrl::FullyEncoded);
    const QString path = url.toLocalFile();
    QString clean = QDir::cleanPath(path);
    if (path.endsWith(QLatin1Char('/')) && !clean.endsWith(QLatin1Char('/')))
        clean += QLatin1Char('/'); // a directory reference stays one
    return QUrl::fromLocalFile(clean).toString(QUrl::FullyEncoded);
}

} // namespace

ClipboardItemType classifyText(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid()) {
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            return ClipboardItemType::url;
    }
    for (const char32_t c : text.toUcs4()) {
        if (isLineBreak(c))
            return ClipboardItemType::code;
    }
    for (const char *marker : codeMarkers) {
        if (text.contains(QLatin1String(marker)))
            return ClipboardItemType::code;
    }
    return ClipboardItemType::text;
}

QString makeContentHash(const NewClipboardItem &item, const QString &lastComponent)
{
    QString normalised = item.textContent.value_or(QString());
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalised = trimmedWhitespaceAndNewlines(normalised);

    QStringList urls;
    for (const QUrl &url : item.fileURLs)
        urls << standardizedFileURL(url);
    // Code-point order: UTF-16 order differs only beyond the BMP, which URLs never
    // hold once percent-encoded.
    std::sort(urls.begin(), urls.end());

    const QStringList components{rawValue(item.type),
                                 normalised,
                                 decimalOrEmpty(item.width),
                                 decimalOrEmpty(item.height),
                                 decimalOrEmpty(item.sizeBytes),
                                 urls.join(QLatin1Char('|')),
                                 lastComponent};
    return QString::fromLatin1(
        QCryptographicHash::hash(components.join(QLatin1String("::")).toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace brisklet
