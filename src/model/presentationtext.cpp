// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "presentationtext.h"

#include "model/contentclassification.h"
#include "platform/applicationdirectory.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace brisklet::presentation {

namespace {

// Joins the metadata parts of one line, as in "1920 px wide • 1080 px tall" or "2.4 MB •
// Yesterday".
const QString separator = QStringLiteral(" • ");

QString lastPathComponent(const QUrl &url)
{
    // Trailing slashes are chopped first, so a folder URL such as "/home/me/docs/" gives "docs".
    // The root "/" keeps its one slash and so gives "", and a path with no slash is returned
    // whole.
    QString path = url.path();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QStringList lines(const QString &text)
{
    // Compiled once: every tile's title goes through here.
    static const QRegularExpression lineBreaks(QStringLiteral("\r\n|[\n\r\u000B\u000C\u0085\u2028\u2029]"));
    // The "\r\n" alternative comes first, so a CRLF line break splits once instead of leaving an
    // empty line between "\r" and "\n".
    return text.split(lineBreaks);
}

// The start of a text as far as a tile shows it: leading white space skipped, at most
// `length` characters after it. Tiles are made for every refresh, so they never scan or
// copy the whole of a large text.
QString leadingText(const QString &text, qsizetype length)
{
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    // A text of only white space gives "", because mid at the end of the string is empty.
    return text.mid(start, length);
}

QString capitalizedWords(const QString &text)
{
    // Splitting on single spaces keeps the empty words between doubled spaces, so join puts the
    // spacing back unchanged; "code PAD" gives "Code Pad".
    QStringList words = text.split(QLatin1Char(' '));
    for (QString &word : words) {
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    return words.join(QLatin1Char(' '));
}

// At most this many characters of an item's own text go into what is said for its
// tile: enough to tell tiles apart, short enough not to hold up the next announcement.
constexpr qsizetype spokenTextLength = 80;

// The start of a text as one line for speech: white space runs made single spaces,
// cut at a word near spokenTextLength characters, with an ellipsis when cut.
QString spokenLine(const QString &text)
{
    qsizetype begin = 0;
    while (begin < text.size() && text[begin].isSpace())
        ++begin;
    // Read a window of the text only: a large text is never copied whole for a tile.
    const qsizetype window = 4 * spokenTextLength;
    // simplified() turns each run of white space, line breaks included, into one space and trims
    // both ends of the window.
    QString line = text.mid(begin, window).simplified();
    bool cut = false;
    // Anything but white space after the window means the text goes on, so the line is marked cut
    // even when the window itself fits.
    for (qsizetype i = begin + window; i < text.size() && !cut; ++i)
        cut = !text[i].isSpace();
    if (line.size() > spokenTextLength) {
        // Searches backward from index 80 for a space, so the cut falls between words: a space at
        // index 74 keeps the first 74 characters.
        qsizetype end = line.lastIndexOf(QLatin1Char(' '), spokenTextLength);
        // With no space, or only one before index 40, the line would be too short, so the cut is
        // made at 80, mid-word.
        if (end < spokenTextLength / 2)
            end = spokenTextLength;
        line = line.left(end).trimmed();
        cut = true;
    }
    // U+2026 is the single-character ellipsis.
    return cut ? line + QChar(0x2026) : line;
}

QString labelled(const QString &kind, const QString &content)
{
    // "Text" with empty content stays "Text" rather than becoming "Text: ".
    return content.isEmpty() ? kind : kind + QStringLiteral(": ") + content;
}

QString spokenFileList(const QList<QUrl> &urls)
{
    // One entry is read as its kind and name: "File: report.pdf" or "Folder: docs".
    if (urls.size() == 1)
        return labelled(isDirectoryReference(urls.first()) ? QStringLiteral("Folder") : QStringLiteral("File"),
                        lastPathComponent(urls.first()));
    // Folders are counted over all URLs, not only the named ones, so the kind word fits the whole
    // selection.
    const auto folders = std::count_if(urls.begin(), urls.end(), isDirectoryReference);
    const QString kind = folders == 0             ? QStringLiteral("files")
                         : folders == urls.size() ? QStringLiteral("folders")
                                                  : QStringLiteral("items");
    // The first few names; a long selection is summed up instead of read out.
    constexpr qsizetype named = 3;
    QStringList names;
    for (qsizetype i = 0; i < std::min(named, urls.size()); ++i)
        names << lastPathComponent(urls[i]);
    QString list = names.join(QStringLiteral(", "));
    if (urls.size() > named)
        list += QStringLiteral(" and %1 more").arg(urls.size() - named);
    // Five URLs with two folders give "5 items: a, b, c and 2 more". The only caller passes a
    // non-empty list.
    return QStringLiteral("%1 %2: %3").arg(urls.size()).arg(kind, list);
}

} // namespace

QString formattedByteCount(qint64 bytes)
{
    const QLocale locale;
    // Zero is shown in KB, not as "0 bytes".
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    // Below 1000 in either sign, the exact count is given, grouped by the locale; "byte" is
    // singular only for exactly 1.
    if (std::llabs(bytes) < 1000)
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(locale.toString(bytes));
    static const char *units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = double(bytes) / 1000.0;
    int unit = 0;
    // The threshold is 999.95 rather than 1000, so a value that would round up to "1000.0" moves
    // to the next unit instead. The unit stops at EB. Example: 1,500,000,000 bytes gives 1,500,000
    // KB, then 1500 MB, then 1.5 GB.
    while (std::fabs(value) >= 999.95 && unit < 5) {
        value /= 1000.0;
        ++unit;
    }
    // KB whole, MB with one decimal, larger units with two; trailing zeros dropped.
    const int decimals = unit == 0 ? 0 : unit == 1 ? 1 : 2;
    QString number = locale.toString(value, 'f', decimals);
    if (decimals > 0) {
        const QString point = locale.decimalPoint();
        // At GB, two decimals give "1.50", which is chopped to "1.5"; "2.00" loses its zeros and
        // then its point, giving "2". The point is the locale's own, for example "," in many
        // European locales.
        while (number.endsWith(QLatin1Char('0')) && number.contains(point))
            number.chop(1);
        if (number.endsWith(point))
            number.chop(point.size());
    }
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

bool isDirectoryReference(const QUrl &url)
{
    // Only the trailing slash is looked at; the file system is not consulted.
    return url.path().endsWith(QLatin1Char('/'));
}

QString linkHost(const QString &text)
{
    return QUrl(text.trimmed()).host().remove(QStringLiteral("www."));
}

QString title(const ClipboardItem &item)
{
    switch (item.type) {
    case ClipboardItemType::image:
        // Both dimensions are needed; with either one missing, only the kind is shown.
        if (!item.width || !item.height)
            return QStringLiteral("Image");
        // U+00D7 is the multiplication sign, as in "Image 1920×1080".
        return QStringLiteral("Image %1\u00D7%2").arg(*item.width).arg(*item.height);
    case ClipboardItemType::file:
        // Several files are titled by the first one's name only.
        if (!item.fileURLs.isEmpty())
            return lastPathComponent(item.fileURLs.first());
        return item.textContent.value_or(QStringLiteral("File"));
    case ClipboardItemType::text:
    case ClipboardItemType::url:
    case ClipboardItemType::code: {
        // Only the first 1024 characters after the leading white space are looked at, so a large
        // text costs no more than a short one.
        const QString text = trimmedWhitespaceAndNewlines(leadingText(item.textContent.value_or(QString()), 1024));
        if (!text.isEmpty())
            return lines(text).first().left(80);
        return item.type == ClipboardItemType::text  ? QStringLiteral("Text")
               : item.type == ClipboardItemType::url ? QStringLiteral("Link")
                                                     : QStringLiteral("Code");
    }
    }
    // The switch returns for every value of the enum; only a value outside it would get here.
    Q_UNREACHABLE();
}

QString fullText(const ClipboardItem &item)
{
    switch (item.type) {
    case ClipboardItemType::image: {
        QStringList size;
        if (item.width)
            size << QStringLiteral("%1 px wide").arg(*item.width);
        if (item.height)
            size << QStringLiteral("%1 px tall").arg(*item.height);
        QStringList parts;
        if (!size.isEmpty())
            parts << size.join(separator);
        if (item.sizeBytes)
            parts << formattedByteCount(*item.sizeBytes);
        // Size and byte count go on separate lines. With nothing known the text is "", which
        // previewText and previewPanelText replace with the title.
        return parts.join(QLatin1Char('\n'));
    }
    case ClipboardItemType::file: {
        QStringList paths;
        for (const QUrl &url : item.fileURLs)
            paths << url.path();
        return paths.join(QLatin1Char('\n'));
    }
    // Text, link and code items all give their stored text unchanged.
    default: return item.textContent.value_or(QString());
    }
}

QString previewText(const ClipboardItem &item)
{
    QString text;
    if (item.type == ClipboardItemType::file)
        text = item.fileURLs.isEmpty() ? title(item) : lastPathComponent(item.fileURLs.first());
    else
        text = leadingText(item.textContent ? *item.textContent : fullText(item), previewTextLength);
    // Line breaks and tabs become spaces, so the tile's start reads as one line.
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
    text = trimmedWhitespaceAndNewlines(text);
    // A text of only white space still gets a label: the title's kind word.
    return text.isEmpty() ? title(item) : text;
}

QString subtitle(const ClipboardItem &item, const ApplicationDirectory &applications)
{
    switch (item.type) {
    case ClipboardItemType::text: return QStringLiteral("Text");
    case ClipboardItemType::url: {
        // Strict parsing rejects malformed links, which then show as plain "Link".
        const QUrl url(item.textContent.value_or(QString()), QUrl::StrictMode);
        if (url.isValid() && !url.host().isEmpty())
            return url.host().remove(QStringLiteral("www."));
        return QStringLiteral("Link");
    }
    // Code shows its next meaningful line rather than a fixed word.
    case ClipboardItemType::code: return detailLine(item, applications);
    case ClipboardItemType::image:
        return item.sizeBytes ? formattedByteCount(*item.sizeBytes) : QStringLiteral("Image");
    case ClipboardItemType::file:
        if (item.sizeBytes)
            return formattedByteCount(*item.sizeBytes);
        // A known size is shown even for a folder, because it is checked before the folder test.
        if (!item.fileURLs.isEmpty() && isDirectoryReference(item.fileURLs.first()))
            return QStringLiteral("Folder");
        return QStringLiteral("File");
    }
    Q_UNREACHABLE();
}

std::optional<QString> metadataLine(const ClipboardItem &item)
{
    if (item.type != ClipboardItemType::file || item.fileURLs.isEmpty())
        return std::nullopt;
    // Unlike subtitle, a folder shows "Folder" even when a size is known.
    if (isDirectoryReference(item.fileURLs.first()))
        return QStringLiteral("Folder");
    if (!item.sizeBytes)
        return QStringLiteral("File");
    return formattedByteCount(*item.sizeBytes);
}

std::optional<QString> timestampLine(const ClipboardItem &item, const QDateTime &now)
{
    if (item.type != ClipboardItemType::file)
        return std::nullopt;
    // Every file item has a timestamp, so the preview panel's metadata for a file always holds at
    // least the time.
    return relativeTimestamp(item.createdAt, now);
}

QString relativeTimestamp(qint64 createdAt, const QDateTime &now)
{
    // createdAt is in seconds since the epoch. Both times are taken to local time, so "today" is
    // the user's calendar day: copied at 23:50 and read at 00:10 gives "Yesterday".
    const QDateTime created = QDateTime::fromSecsSinceEpoch(createdAt).toLocalTime();
    const QDate today = now.toLocalTime().date();
    const QLocale locale;
    if (created.date() == today)
        return locale.toString(created.time(), QLocale::ShortFormat);
    if (created.date() == today.addDays(-1))
        return QStringLiteral("Yesterday");
    // Older items show only month and day, for example "Mar 5" in an English locale, with no year.
    return locale.toString(created.date(), QStringLiteral("MMM d"));
}

QString detailLine(const ClipboardItem &item, const ApplicationDirectory &applications)
{
    const QStringList all =
        lines(trimmedWhitespaceAndNewlines(leadingText(item.textContent.value_or(QString()), 8192)));
    // Starts at index 1 because the first line is already the title. The line is returned as
    // found, indentation kept, and cut to 90 characters.
    for (qsizetype i = 1; i < all.size(); ++i) {
        if (!trimmedWhitespaceAndNewlines(all[i]).isEmpty())
            return all[i].left(90);
    }
    // A one-line snippet shows where it came from, or "Code" when that is unknown.
    return sourceApplicationName(item.sourceApp, applications).value_or(QStringLiteral("Code"));
}

std::optional<QString> sourceApplicationName(const std::optional<QString> &sourceApp,
                                             const ApplicationDirectory &applications)
{
    // No id, or an empty one, gives no name rather than an empty name.
    if (!sourceApp || sourceApp->isEmpty())
        return std::nullopt;
    if (auto name = applications.displayName(*sourceApp); name && !name->isEmpty())
        return name;
    // No desktop entry: a name from the id itself ("org.example.code-pad" gives Code Pad).
    const QStringList pieces = sourceApp->split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    return capitalizedWords(QString(pieces.last()).replace(QLatin1Char('-'), QLatin1Char(' ')));
}

QString previewPanelText(const ClipboardItem &item, const QDateTime &now)
{
    QString text;
    if (item.type == ClipboardItemType::file) {
        // The panel shows the file's name on the first line and its kind or size and time on the
        // second, for example "report.pdf" then "2.4 MB • Yesterday".
        const QString name = item.fileURLs.isEmpty() ? title(item) : lastPathComponent(item.fileURLs.first());
        QStringList metadata;
        if (const auto line = metadataLine(item))
            metadata << *line;
        if (const auto line = timestampLine(item, now))
            metadata << *line;
        text = name + QLatin1Char('\n') + metadata.join(separator);
    } else {
        // Unlike previewText, the whole text is used, neither cut nor put on one line.
        text = item.textContent ? *item.textContent : fullText(item);
    }
    text = trimmedWhitespaceAndNewlines(text);
    return text.isEmpty() ? title(item) : text;
}

QString previewPanelMetadata(const ClipboardItem &item, const ApplicationDirectory &applications, const QDateTime &now)
{
    if (item.type == ClipboardItemType::image && item.width && item.height)
        return QStringLiteral("%1 x %2").arg(*item.width).arg(*item.height);
    if (item.type == ClipboardItemType::file) {
        QStringList parts;
        if (const auto line = metadataLine(item))
            parts << *line;
        if (const auto line = timestampLine(item, now))
            parts << *line;
        // These are the same two parts that previewPanelText puts on its second line.
        return parts.join(separator);
    }
    // Images without both dimensions, and all text kinds, fall back to the tile's subtitle.
    return subtitle(item, applications);
}

QString accessibleName(const ClipboardItem &item)
{
    const QString text = item.textContent.value_or(QString());
    switch (item.type) {
    case ClipboardItemType::text: return labelled(QStringLiteral("Text"), spokenLine(text));
    case ClipboardItemType::code: return labelled(QStringLiteral("Code"), spokenLine(text));
    case ClipboardItemType::url: {
        const QString host = linkHost(text);
        // A link is named by its host when it has one; otherwise its text is read as a line.
        return labelled(QStringLiteral("Link"), host.isEmpty() ? spokenLine(text) : host);
    }
    case ClipboardItemType::image: {
        // The words recognised in the picture say more than its size.
        if (const QString words = spokenLine(item.imageText.value_or(QString())); !words.isEmpty())
            return labelled(QStringLiteral("Image"), words);
        // With no recognised text, the size is spoken only when both dimensions are known.
        if (item.width && item.height)
            return QStringLiteral("Image: %1 by %2 pixels").arg(*item.width).arg(*item.height);
        return QStringLiteral("Image");
    }
    case ClipboardItemType::file:
        if (!item.fileURLs.isEmpty())
            return spokenFileList(item.fileURLs);
        // A file item with no URLs is named by its text instead.
        return labelled(QStringLiteral("File"), spokenLine(text));
    }
    Q_UNREACHABLE();
}

QString accessibleDescription(const ClipboardItem &item, const ApplicationDirectory &applications, const QDateTime &now)
{
    QStringList parts;
    if (item.isPinned)
        parts << QStringLiteral("Pinned");
    if (const auto application = sourceApplicationName(item.sourceApp, applications))
        parts << QStringLiteral("from ") + *application;
    // The day is worked out again here to choose the phrase. relativeTimestamp's "Yesterday"
    // becomes "copied yesterday", while its time or date goes after "at" or "on".
    const QDate created = QDateTime::fromSecsSinceEpoch(item.createdAt).toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    const QString when = relativeTimestamp(item.createdAt, now);
    if (created == today)
        parts << QStringLiteral("copied at ") + when;
    else if (created == today.addDays(-1))
        parts << QStringLiteral("copied yesterday");
    else
        parts << QStringLiteral("copied on ") + when;
    // The copy time is always added, so the description is never empty, for example "from Firefox,
    // copied on Mar 5".
    return parts.join(QStringLiteral(", "));
}

} // namespace brisklet::presentation
