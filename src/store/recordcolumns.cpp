// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "recordcolumns.h"

#include "sqlite.h"

#include <QByteArray>

namespace brisklet {

namespace {

// How a field is bound: the enums by their raw values, the file list as JSON (NULL
// when empty), everything else as it is.
template <typename T> void bindValue(sql::Statement &s, int index, const T &value)
{
    // This template binds any field type that Statement::bind accepts directly. The non-template
    // overloads below win for their exact types, so enums and URL lists never reach it.
    s.bind(index, value);
}
void bindValue(sql::Statement &s, int index, ClipboardItemType value)
{
    // The stored text is the enum's raw value, the same text clipboardItemTypeFromRaw() reads
    // back.
    s.bind(index, rawValue(value));
}
void bindValue(sql::Statement &s, int index, ClipboardImageTextStatus value)
{
    s.bind(index, rawValue(value));
}
void bindValue(sql::Statement &s, int index, const QList<QUrl> &value)
{
    s.bind(index, encodeFileURLs(value));
}

// How a column is read into its field; a value the field cannot hold is a failure.
std::optional<StoreError> readValue(const sql::Statement &s, int index, QString &field)
{
    field = s.text(index);
    return std::nullopt;
}
std::optional<StoreError> readValue(const sql::Statement &s, int index, qint64 &field)
{
    field = s.int64(index);
    return std::nullopt;
}
std::optional<StoreError> readValue(const sql::Statement &s, int index, bool &field)
{
    // Any nonzero integer reads as true. For example, 2 becomes true and 0 stays false.
    field = s.int64(index) != 0;
    return std::nullopt;
}
std::optional<StoreError> readValue(const sql::Statement &s, int index, std::optional<QString> &field)
{
    field = s.optionalText(index);
    return std::nullopt;
}
std::optional<StoreError> readValue(const sql::Statement &s, int index, std::optional<qint64> &field)
{
    field = s.optionalInt64(index);
    return std::nullopt;
}
std::optional<StoreError> readValue(const sql::Statement &s, int index, std::optional<int> &field)
{
    const auto value = s.optionalInt64(index);
    // A NULL column reads as nullopt rather than 0.
    field = value ? std::optional<int>(int(*value)) : std::nullopt;
    return std::nullopt;
}
std::optional<StoreError> readValue(const sql::Statement &s, int index, ClipboardItemType &field)
{
    const QString raw = s.text(index);
    const auto type = clipboardItemTypeFromRaw(raw);
    // A stored type this build does not know fails the read, and the unknown text becomes the
    // error's payload.
    if (!type)
        return StoreError(ClipboardStoreError::invalidClipboardType(raw));
    field = *type;
    return std::nullopt;
}
std::optional<StoreError> readValue(const sql::Statement &s, int index, ClipboardImageTextStatus &field)
{
    const QString raw = s.text(index);
    const auto status = imageTextStatusFromRaw(raw);
    if (!status)
        return StoreError(ClipboardStoreError::invalidImageTextStatus(raw));
    field = *status;
    return std::nullopt;
}
std::optional<StoreError> readValue(const sql::Statement &s, int index, QList<QUrl> &field)
{
    // A NULL column is passed through as nullopt. decodeFileURLs() decides what it becomes, and a
    // parse failure is returned as its error.
    auto urls = decodeFileURLs(s.optionalText(index));
    if (!urls)
        return urls.error();
    field = std::move(urls).value();
    return std::nullopt;
}

} // namespace

// The statement is built once, on the first call, and the returned pointer stays valid for the
// program's life. Placeholders are numbered from 1 in column order, the same numbers bindItem()
// uses. For example, columns id and created_at give "INSERT INTO clipboard_items (id, created_at)
// VALUES (?1, ?2)".
const char *insertItemSQL()
{
    static const QByteArray sql = [] {
        QByteArray names;
        QByteArray values;
        for (std::size_t i = 0; i < itemColumnCount; ++i) {
            names += (i ? ", " : "") + QByteArray(itemColumns[i].name);
            values += (i ? ", ?" : "?") + QByteArray::number(qulonglong(i + 1));
        }
        return "INSERT INTO clipboard_items (" + names + ") VALUES (" + values + ")";
    }();
    return sql.constData();
}

// The loop skips column 0 and reuses ?1 in the WHERE clause, so it relies on itemColumns[0] being
// id. That way bindItem() fills this statement exactly as it fills the insert. For example, id,
// created_at and type give "UPDATE clipboard_items SET created_at = ?2, type = ?3 WHERE id = ?1".
const char *updateItemSQL()
{
    static const QByteArray sql = [] {
        QByteArray assignments;
        for (std::size_t i = 1; i < itemColumnCount; ++i)
            assignments +=
                (i > 1 ? ", " : "") + QByteArray(itemColumns[i].name) + " = ?" + QByteArray::number(qulonglong(i + 1));
        return "UPDATE clipboard_items SET " + assignments + " WHERE id = ?1";
    }();
    return sql.constData();
}

void bindItem(sql::Statement &statement, const ClipboardItem &item)
{
    for (std::size_t i = 0; i < itemColumnCount; ++i)
        std::visit([&](auto field) { bindValue(statement, int(i + 1), item.*field); }, itemColumns[i].field);
}

std::optional<StoreError> readItem(const sql::Statement &statement, ClipboardItem &item)
{
    std::optional<StoreError> failure;
    for (const ItemColumn &column : itemColumns) {
        // Columns are found by name, so a SELECT may list them in any order.
        const int index = statement.columnIndex(column.name);
        std::visit(
            [&](auto field) {
                auto unreadable = readValue(statement, index, item.*field);
                // Reading goes on past a bad column, so the item may be partly filled. Only the
                // first failure is kept.
                if (unreadable && !failure)
                    failure = std::move(unreadable);
            },
            column.field);
    }
    return failure;
}

Result<ClipboardItem> readItem(const sql::Statement &statement)
{
    ClipboardItem item;
    // The first unreadable column's error is returned in place of the item.
    if (auto failure = readItem(statement, item))
        return std::move(*failure);
    return item;
}

} // namespace brisklet
