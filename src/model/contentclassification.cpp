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
    // No link is this long (browsers stop far below); a long text is not parsed as one.
    constexpr qsizetype longestLink = 64 * 1024;
    if (text.size() <= longestLink) {
        const QUrl url(text, QUrl::StrictMode);
        if (url.isValid()) {
            const QString scheme = url.scheme().toLower();
            if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
                return ClipboardItemType::url;
        }
    }
    // Every line break is in the Basic Multilingual Plane: UTF-16 units suffice.
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return isLineBreak(c.unicode()); }))
        return ClipboardItemType::code;
    for (const char *marker : codeMarkers) {
        if (text.contains(QLatin1String(marker)))
            return ClipboardItemType::code;
    }
    return ClipboardItemType::text;
}

QString makeContentHash(const ClipboardItem &item, const QString &lastComponent)
{
    return makeContentHash(item, lastComponent, item.textContent ? QStringView(*item.textContent) : QStringView());
}

QString makeContentHash(const ClipboardItem &item, const QString &lastComponent, QStringView text)
{
    QStringList urls;
    for (const QUrl &url : item.fileURLs)
        urls << standardizedFileURL(url);
    // Code-point order: UTF-16 order differs only beyond the BMP, which URLs never
    // hold once percent-encoded.
    std::sort(urls.begin(), urls.end());

    // The components joined by "::" and encoded as UTF-8, fed to the digest a piece at
    // a time. The text is normalised on the way: trimmed (white space and line breaks at
    // either end), each CR LF read as LF. Each piece is encoded alone, as toUtf8() of the
    // whole input encodes it: a surrogate without its other half becomes '?' (an encoder
    // carried from piece to piece writes U+FFFD, and so another digest).
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto add = [&](QStringView piece) { hash.addData(piece.toUtf8()); };
    add(rawValue(item.type));
    add(u"::");
    while (!text.isEmpty() && isTrimmedAtTheEnds(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isTrimmedAtTheEnds(text.back()))
        text.chop(1);
    // Pieces end before each CR of a CR LF, and are at most a quarter megabyte, never
    // ending between the halves of a surrogate pair.
    constexpr qsizetype chunk = 256 * 1024;
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype crlf = text.indexOf(u"\r\n", start);
        const qsizetype end = crlf < 0 ? text.size() : crlf;
        for (qsizetype at = start; at < end;) {
            qsizetype length = std::min(chunk, end - at);
            if (at + length < end && text[at + length - 1].isHighSurrogate())
                --length; // the next piece starts with it, and with its low half if it has one
            add(text.sliced(at, length));
            at += length;
        }
        start = end + 1; // past the CR: the LF starts the next piece
    }
    for (const QString &component : {decimalOrEmpty(item.width), decimalOrEmpty(item.height),
                                     decimalOrEmpty(item.sizeBytes), urls.join(QLatin1Char('|')), lastComponent}) {
        add(u"::");
        add(component);
    }
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace brisklet
