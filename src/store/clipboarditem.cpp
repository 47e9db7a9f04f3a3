// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "clipboarditem.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace brisklet {

namespace {

constexpr std::array typeRawValues{"text", "url", "code", "image", "file"};
constexpr std::array statusRawValues{"not_requested", "pending", "completed", "failed"};

template <typename Enum, typename Names> std::optional<Enum> fromRaw(const QString &raw, const Names &names)
{
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (raw == QLatin1String(names[i]))
            return static_cast<Enum>(i);
    }
    return std::nullopt;
}

// Writes one string the way the system's JSON encoder did when the history format
// was fixed: quotes, backslashes and forward slashes escaped, control characters as
// short escapes or \u00XX, everything else as UTF-8.
void appendJsonString(QByteArray &out, const QString &text)
{
    out += '"';
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

} // namespace

QString trimmedWhitespaceAndNewlines(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmedAtTheEnds(text[begin]))
        ++begin;
    while (end > begin && isTrimmedAtTheEnds(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString rawValue(ClipboardItemType type)
{
    return QLatin1String(typeRawValues[static_cast<std::size_t>(type)]);
}

QString rawValue(ClipboardImageTextStatus status)
{
    return QLatin1String(statusRawValues[static_cast<std::size_t>(status)]);
}

std::optional<ClipboardItemType> clipboardItemTypeFromRaw(const QString &raw)
{
    return fromRaw<ClipboardItemType>(raw, typeRawValues);
}

std::optional<ClipboardImageTextStatus> imageTextStatusFromRaw(const QString &raw)
{
    return fromRaw<ClipboardImageTextStatus>(raw, statusRawValues);
}

ClipboardItemRecord makeRecord(const NewClipboardItem &item)
{
    ClipboardItemRecord record;
    record.id = item.id;
    record.createdAt = item.createdAt;
    record.type = rawValue(item.type);
    record.sourceApp = item.sourceApp;
    record.textContent = item.textContent;
    record.contentHash = item.contentHash;
    record.width = item.width;
    record.height = item.height;
    record.sizeBytes = item.sizeBytes;
    record.fileURLsJSON = encodeFileURLs(item.fileURLs);
    record.imagePath = item.imagePath;
    record.thumbnailPath = item.thumbnailPath;
    record.imageText = item.imageText;
    record.imageTextStatus = rawValue(item.imageTextStatus);
    record.imageTextUpdatedAt = item.imageTextUpdatedAt;
    record.imageTextRecognitionRevision = item.imageTextRecognitionRevision;
    record.textPath = item.textPath;
    return record;
}

Result<ClipboardItem> makeItem(const ClipboardItemRecord &record)
{
    const auto type = clipboardItemTypeFromRaw(record.type);
    if (!type)
        return StoreError(ClipboardStoreError::invalidClipboardType(record.type));
    const auto status = imageTextStatusFromRaw(record.imageTextStatus);
    if (!status)
        return StoreError(ClipboardStoreError::invalidImageTextStatus(record.imageTextStatus));
    auto urls = decodeFileURLs(record.fileURLsJSON);
    if (!urls)
        return urls.error();

    ClipboardItem item;
    item.id = record.id;
    item.createdAt = record.createdAt;
    item.lastUsedAt = record.lastUsedAt;
    item.pinnedAt = record.pinnedAt;
    item.type = *type;
    item.sourceApp = record.sourceApp;
    item.textContent = record.textContent;
    item.contentHash = record.contentHash;
    item.isPinned = record.isPinned;
    item.isDeleted = record.isDeleted;
    item.width = record.width;
    item.height = record.height;
    item.sizeBytes = record.sizeBytes;
    item.fileURLs = std::move(urls).value();
    item.imagePath = record.imagePath;
    item.thumbnailPath = record.thumbnailPath;
    item.imageText = record.imageText;
    item.imageTextStatus = *status;
    item.imageTextUpdatedAt = record.imageTextUpdatedAt;
    item.imageTextRecognitionRevision = record.imageTextRecognitionRevision;
    item.textPath = record.textPath;
    return item;
}

std::optional<QString> encodeFileURLs(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return std::nullopt;
    QByteArray json = "[";
    for (qsizetype i = 0; i < urls.size(); ++i) {
        if (i > 0)
            json += ',';
        appendJsonString(json, urls[i].toString(QUrl::FullyEncoded));
    }
    json += ']';
    return QString::fromUtf8(json);
}

Result<QList<QUrl>> decodeFileURLs(const std::optional<QString> &json)
{
    if (!json)
        return QList<QUrl>{};
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json->toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return StoreError::json(parseError.errorString());
    if (!document.isArray())
        return StoreError::json(QStringLiteral("The stored file list is not a JSON array."));

    QList<QUrl> urls;
    for (const QJsonValue &value : document.array()) {
        if (!value.isString())
            return StoreError::json(QStringLiteral("The stored file list holds a non-string element."));
        const QString text = value.toString();
        const QUrl url(text, QUrl::StrictMode);
        if (!text.isEmpty() && url.isValid())
            urls.append(url);
    }
    return urls;
}

} // namespace brisklet
