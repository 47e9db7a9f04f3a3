// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "store/clipboarditem.h"

#include <QString>

namespace brisklet {

// Whether a copied string (already trimmed, never empty) is a web link, code or text.
// One pass over the text, and no copy of it.
ClipboardItemType classifyText(const QString &text);

// The content digest that de-duplicates captures: SHA-256 hex of the item's type,
// normalised text, width, height, size, sorted standardised file URLs and
// `lastComponent`, joined with "::".
QString makeContentHash(const ClipboardItem &item, const QString &lastComponent);
// The same digest with `text` in place of the item's textContent (a long text, whose
// row holds only its start). Streams the text: a long one is never copied.
QString makeContentHash(const ClipboardItem &item, const QString &lastComponent, QStringView text);

} // namespace brisklet
