// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "clipboarditem.h"

namespace brisklet {
namespace sql {
class Statement;
}

// Reads the current row of a `SELECT *` over clipboard_items by column name.
ClipboardItemRecord readRecord(const sql::Statement &statement);

} // namespace brisklet
