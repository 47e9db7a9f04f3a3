// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "store/clipboarditem.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace brisklet {

class ApplicationDirectory;

// The lines a tile and the hover preview show for one item. Pure and cheap: nothing
// here reads files or the database; only the application name asks the directory.
namespace presentation {

// A file URL whose path ends in "/" names a folder.
bool isDirectoryReference(const QUrl &url);
// The host a link points to without any "www.", or "" when the text has none.
QString linkHost(const QString &text);
QString title(const ClipboardItem &item);
QString fullText(const ClipboardItem &item);
// The text a tile shows: its start (at most previewTextLength characters, more than a
// tile has room for) on one line; a large text is never copied whole for a tile.
inline constexpr qsizetype previewTextLength = 2000;
QString previewText(const ClipboardItem &item);
QString subtitle(const ClipboardItem &item, const ApplicationDirectory &applications);
std::optional<QString> metadataLine(const ClipboardItem &item);
std::optional<QString> timestampLine(const ClipboardItem &item, const QDateTime &now);
// The local time today, "Yesterday", or the abbreviated month and day.
QString relativeTimestamp(qint64 createdAt, const QDateTime &now);
// A code snippet's second meaningful line, else the application it came from.
QString detailLine(const ClipboardItem &item, const ApplicationDirectory &applications);
std::optional<QString> sourceApplicationName(const std::optional<QString> &sourceApp,
                                             const ApplicationDirectory &applications);
QString previewPanelText(const ClipboardItem &item, const QDateTime &now);
QString previewPanelMetadata(const ClipboardItem &item, const ApplicationDirectory &applications, const QDateTime &now);
// What a screen reader says for a tile: its kind and what it holds, on one line
// ("Text: Call the dentist", "Link: debian.org", "2 files: report.pdf, notes.txt").
QString accessibleName(const ClipboardItem &item);
// What it says after the name: pinned, the application it came from and when it was
// copied ("Pinned, from Firefox, copied at 10:30").
QString accessibleDescription(const ClipboardItem &item, const ApplicationDirectory &applications,
                              const QDateTime &now);
// Bytes in decimal units, as file managers show them: "456 bytes", "12 KB", "2.4 MB".
QString formattedByteCount(qint64 bytes);

} // namespace presentation
} // namespace brisklet
