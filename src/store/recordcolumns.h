// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "clipboarditem.h"
#include "clipboardstoreerror.h"

#include <iterator>
#include <optional>
#include <variant>

namespace brisklet {
namespace sql {
class Statement;
}

// The columns of clipboard_items and the item fields they hold: the one table from
// which the row's INSERT, UPDATE, binding and reading are made. A new column is its
// field in ClipboardItem, one line here and its migration. The kind of the field says
// how the column keeps it: the enums as their raw value texts, the file URLs as JSON.
using ItemField = std::variant<QString ClipboardItem::*, qint64 ClipboardItem::*, bool ClipboardItem::*,
                               std::optional<QString> ClipboardItem::*, std::optional<qint64> ClipboardItem::*,
                               std::optional<int> ClipboardItem::*, ClipboardItemType ClipboardItem::*,
                               ClipboardImageTextStatus ClipboardItem::*, QList<QUrl> ClipboardItem::*>;

struct ItemColumn {
    const char *name;
    ItemField field;
};

using I = ClipboardItem;
// `id` first: the UPDATE finds its row by parameter 1.
inline const ItemColumn itemColumns[] = {
    {"id", &I::id},
    {"created_at", &I::createdAt},
    {"last_used_at", &I::lastUsedAt},
    {"pinned_at", &I::pinnedAt},
    {"type", &I::type},
    {"source_app", &I::sourceApp},
    {"text_content", &I::textContent},
    {"content_hash", &I::contentHash},
    {"is_pinned", &I::isPinned},
    {"is_deleted", &I::isDeleted},
    {"width", &I::width},
    {"height", &I::height},
    {"size_bytes", &I::sizeBytes},
    {"file_urls", &I::fileURLs},
    {"image_path", &I::imagePath},
    {"thumbnail_path", &I::thumbnailPath},
    {"image_text", &I::imageText},
    {"image_text_status", &I::imageTextStatus},
    {"image_text_updated_at", &I::imageTextUpdatedAt},
    {"image_text_recognition_revision", &I::imageTextRecognitionRevision},
    {"text_path", &I::textPath},
};
inline constexpr std::size_t itemColumnCount = std::size(itemColumns);

// "INSERT INTO clipboard_items (<every column>) VALUES (?1, ...)".
const char *insertItemSQL();
// "UPDATE clipboard_items SET <every column but id> = ?N ... WHERE id = ?1".
const char *updateItemSQL();
// Binds every column of the item as parameters 1 to itemColumnCount, in the table's order.
void bindItem(sql::Statement &statement, const ClipboardItem &item);
// Reads the current row of a `SELECT *` over clipboard_items by column name (the
// table's physical order does not matter) into `item`, every column it can. Returns
// the first column, in the table's order, that does not hold a value of its field: an
// unknown type or recognition status (a newer Brisklet's, a damaged row) or a file list
// that is not a JSON array of strings. What the row's other columns hold is read all
// the same, so the row can still be named, cleared and its files removed.
std::optional<StoreError> readItem(const sql::Statement &statement, ClipboardItem &item);
// The row as an item, or its first unreadable column.
Result<ClipboardItem> readItem(const sql::Statement &statement);

} // namespace brisklet
