// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "clipboarditem.h"

#include <array>
#include <variant>

namespace brisklet {
namespace sql {
class Statement;
}

// The columns of clipboard_items and the record fields they hold: the one table from
// which the row's INSERT, UPDATE, binding and reading are made. A new column is one
// line here (and its migration).
using RecordField =
    std::variant<QString ClipboardItemRecord::*, qint64 ClipboardItemRecord::*, bool ClipboardItemRecord::*,
                 std::optional<QString> ClipboardItemRecord::*, std::optional<qint64> ClipboardItemRecord::*,
                 std::optional<int> ClipboardItemRecord::*>;

struct RecordColumn {
    const char *name;
    RecordField field;
};

using R = ClipboardItemRecord;
// `id` first: the UPDATE finds its row by parameter 1.
inline const std::array<RecordColumn, 21> recordColumns{{
    {"id", &R::id},
    {"created_at", &R::createdAt},
    {"last_used_at", &R::lastUsedAt},
    {"pinned_at", &R::pinnedAt},
    {"type", &R::type},
    {"source_app", &R::sourceApp},
    {"text_content", &R::textContent},
    {"content_hash", &R::contentHash},
    {"is_pinned", &R::isPinned},
    {"is_deleted", &R::isDeleted},
    {"width", &R::width},
    {"height", &R::height},
    {"size_bytes", &R::sizeBytes},
    {"file_urls", &R::fileURLsJSON},
    {"image_path", &R::imagePath},
    {"thumbnail_path", &R::thumbnailPath},
    {"image_text", &R::imageText},
    {"image_text_status", &R::imageTextStatus},
    {"image_text_updated_at", &R::imageTextUpdatedAt},
    {"image_text_recognition_revision", &R::imageTextRecognitionRevision},
    {"text_path", &R::textPath},
}};

// "INSERT INTO clipboard_items (<every column>) VALUES (?1, ...)".
const char *insertRecordSQL();
// "UPDATE clipboard_items SET <every column but id> = ?N ... WHERE id = ?1".
const char *updateRecordSQL();
// Binds every column of the record as parameters 1 to 21, in the table's order.
void bindRecord(sql::Statement &statement, const ClipboardItemRecord &record);
// Reads the current row of a `SELECT *` over clipboard_items by column name, so the
// table's physical order does not matter.
ClipboardItemRecord readRecord(const sql::Statement &statement);

} // namespace brisklet
