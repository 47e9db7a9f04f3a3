// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "recordcolumns.h"

#include "sqlite.h"

#include <QByteArray>

namespace brisklet {

namespace {

template <typename... F> struct Overloaded : F... {
    using F::operator()...;
};
template <typename... F> Overloaded(F...) -> Overloaded<F...>;

} // namespace

const char *insertRecordSQL()
{
    static const QByteArray sql = [] {
        QByteArray names;
        QByteArray values;
        for (std::size_t i = 0; i < recordColumns.size(); ++i) {
            names += (i ? ", " : "") + QByteArray(recordColumns[i].name);
            values += (i ? ", ?" : "?") + QByteArray::number(qulonglong(i + 1));
        }
        return "INSERT INTO clipboard_items (" + names + ") VALUES (" + values + ")";
    }();
    return sql.constData();
}

const char *updateRecordSQL()
{
    static const QByteArray sql = [] {
        QByteArray assignments;
        for (std::size_t i = 1; i < recordColumns.size(); ++i)
            assignments += (i > 1 ? ", " : "") + QByteArray(recordColumns[i].name) + " = ?" +
                           QByteArray::number(qulonglong(i + 1));
        return "UPDATE clipboard_items SET " + assignments + " WHERE id = ?1";
    }();
    return sql.constData();
}

void bindRecord(sql::Statement &statement, const ClipboardItemRecord &record)
{
    for (std::size_t i = 0; i < recordColumns.size(); ++i)
        std::visit([&](auto field) { statement.bind(int(i + 1), record.*field); }, recordColumns[i].field);
}

ClipboardItemRecord readRecord(const sql::Statement &s)
{
    ClipboardItemRecord record;
    for (const RecordColumn &column : recordColumns) {
        const int index = s.columnIndex(column.name);
        std::visit(Overloaded{
                       [&](QString R::*field) { record.*field = s.text(index); },
                       [&](qint64 R::*field) { record.*field = s.int64(index); },
                       [&](bool R::*field) { record.*field = s.int64(index) != 0; },
                       [&](std::optional<QString> R::*field) { record.*field = s.optionalText(index); },
                       [&](std::optional<qint64> R::*field) { record.*field = s.optionalInt64(index); },
                       [&](std::optional<int> R::*field) {
                           const auto value = s.optionalInt64(index);
                           record.*field = value ? std::optional<int>(int(*value)) : std::nullopt;
                       },
                   },
                   column.field);
    }
    return record;
}

} // namespace brisklet
