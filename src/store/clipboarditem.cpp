// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "clipboarditem.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace brisklet {

namespace {

// Index i holds the name of the enum value whose underlying value is i; fromRaw and rawValue both
// depend on this order.
constexpr std::array typeRawValues{"text", "url", "code", "image", "file"};
constexpr std::array statusRawValues{"not_requested", "pending", "completed", "failed"};

// A linear, case-sensitive search: "image" gives index 3, "Image" gives nullopt.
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
    // Works on UTF-8 bytes; the unsigned cast keeps bytes of 0x80 and above out of the control
    // branch, so multi-byte characters pass through unchanged.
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

// Accepts 1 to 64 ASCII letters, digits, '-' or '_'; a '.' or '/' fails.
bool isAssetBaseName(const QString &name)
{
    if (name.isEmpty() || name.size() > 64)
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
               c == u'_';
    });
}

bool isItemId(const QString &id)
{
    // 8-4-4-4-12 lower-case hexadecimal digits.
    if (id.size() != 36)
        return false;
    for (qsizetype i = 0; i < id.size(); ++i) {
        const QChar c = id.at(i);
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // Dashes must sit at 8, 13, 18 and 23, and every other character must be lower-case hex:
        // an 'A' fails.
        if (dash ? c != u'-' : !((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

QString trimmedWhitespaceAndNewlines(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmedAtTheEnds(text[begin]))
        ++begin;
    // Stops at begin, so a string trimmed away entirely gives an empty result.
    while (end > begin && isTrimmedAtTheEnds(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString rawValue(ClipboardItemType type)
{
    // Maps a value to the name at its underlying value's index.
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

std::optional<QString> encodeFileURLs(const QList<QUrl> &urls)
{
    // An empty list is stored as no value rather than "[]".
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
    // No stored value decodes to an empty list, not an error.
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
        // One non-string element fails the whole list.
        if (!value.isString())
            return StoreError::json(QStringLiteral("The stored file list holds a non-string element."));
        const QString text = value.toString();
        const QUrl url(text, QUrl::StrictMode);
        // Empty or invalid URL strings are skipped without an error.
        if (!text.isEmpty() && url.isValid())
            urls.append(url);
    }
    return urls;
}

} // namespace brisklet
