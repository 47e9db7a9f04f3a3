// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "result.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <array>
#include <optional>

namespace brisklet {

enum class ClipboardItemType { text, url, code, image, file };
inline constexpr std::array allClipboardItemTypes{ClipboardItemType::text, ClipboardItemType::url,
                                                  ClipboardItemType::code, ClipboardItemType::image,
                                                  ClipboardItemType::file};

enum class ClipboardImageTextStatus { notRequested, pending, completed, failed };
inline constexpr std::array allClipboardImageTextStatuses{
    ClipboardImageTextStatus::notRequested, ClipboardImageTextStatus::pending, ClipboardImageTextStatus::completed,
    ClipboardImageTextStatus::failed};

QString rawValue(ClipboardItemType type);
QString rawValue(ClipboardImageTextStatus status);
// Exact, case-sensitive match of a stored raw value; nullopt for anything else.
std::optional<ClipboardItemType> clipboardItemTypeFromRaw(const QString &raw);
std::optional<ClipboardImageTextStatus> imageTextStatusFromRaw(const QString &raw);

// Whether `name` can name one of the history's own files ("Images/<name>.png",
// "Texts/<name>.txt"): a plain name of letters, digits, '-' and '_' (item ids are
// lower-case UUIDs), never a path, "." or "..", at most 64 characters.
bool isAssetBaseName(const QString &name);
// Whether `id` is an item id as the capture makes them: a canonical, lower-case UUID.
bool isItemId(const QString &id);

// One history entry: what the capture builds and hands to ClipboardStore::insertItem
// (which fills in nothing the capture knows), what the store keeps as one
// clipboard_items row (recordcolumns.h maps each field to its column) and what the list
// reads back. Times are whole seconds since 1970-01-01 UTC.
struct ClipboardItem {
    QString id;
    qint64 createdAt = 0;
    std::optional<qint64> lastUsedAt;
    std::optional<qint64> pinnedAt;
    ClipboardItemType type = ClipboardItemType::text;
    std::optional<QString> sourceApp;
    std::optional<QString> textContent;
    QString contentHash;
    bool isPinned = false;
    bool isDeleted = false;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<qint64> sizeBytes;
    QList<QUrl> fileURLs;
    std::optional<QString> imagePath;
    std::optional<QString> thumbnailPath;
    std::optional<QString> imageText;
    ClipboardImageTextStatus imageTextStatus = ClipboardImageTextStatus::notRequested;
    std::optional<qint64> imageTextUpdatedAt;
    std::optional<int> imageTextRecognitionRevision;
    // A text longer than inlineTextLength lives in this file beside the database
    // ("Texts/<id>.txt", UTF-8); textContent then holds its start only.
    std::optional<QString> textPath;

    bool operator==(const ClipboardItem &) const = default;
};

// The text without white space and line breaks (Unicode) at either end: how captured
// text, search queries and hash input are trimmed.
QString trimmedWhitespaceAndNewlines(const QString &text);
// What that trimming removes: QChar::isSpace (the separators, tab to carriage return,
// U+0085) and the line and paragraph separators.
inline bool isTrimmedAtTheEnds(QChar c)
{
    return c.isSpace() || c == QChar(0x2028) || c == QChar(0x2029);
}

// The compact JSON array of absolute URL strings with every '/' escaped as "\/";
// nullopt for an empty list, so the column holds NULL rather than "[]".
std::optional<QString> encodeFileURLs(const QList<QUrl> &urls);
// The inverse; fails with the parser's error when the text is not a JSON array of
// strings. Strings that do not form a URL are skipped.
Result<QList<QUrl>> decodeFileURLs(const std::optional<QString> &json);

} // namespace brisklet
