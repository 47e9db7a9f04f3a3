// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/filepreview.h"
#include "platform/imageencoding.h"
#include "store/clipboarditem.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace brisklet {

// A copy as it was read from the clipboard, before it is prepared for the history.
struct CopiedContent {
    ClipboardItem item; // its id, time and source application
    // An image: the PNG to store, and its pixels when it was converted (or written by us).
    CopiedImage image{};
    // A file list; `fileCount` is the length of the list copied, which a pending record
    // (holding only the references kept) may exceed `fileURLs`.
    QList<QUrl> fileURLs{};
    qsizetype fileCount = 0;
    std::optional<CopiedImage> filePreview{};
    // A long text.
    std::optional<QString> text{};
};

// A copy read but not yet stored when Brisklet quits is written down as
// "Pending/<time>-<id>.capture" (owner-only) beside the history, and the next start
// stores it. The record holds the content itself: raw pixels (or the PNG), the kept
// file references and their count, or the text as it was.
QString pendingCaptureDirectory(const QString &historyDirectory);
// Writes the record atomically; returns its path, or an empty string and `error`.
QString writePendingCapture(const QString &historyDirectory, const CopiedContent &content, QString *error);
// The records in the order their copies were made (files only: no link is followed, and
// nothing when the folder itself is a link).
QStringList pendingCaptureRecords(const QString &historyDirectory);
// Nullopt (and `error`) for a record that cannot be read back, or that is no record of
// ours: a link, another user's file, an id that is no item id, or content larger than a
// copy may be (`maximumBytes`, as for a copy; a picture's pixels within
// maximumImagePixels). Nothing larger than that is read.
std::optional<CopiedContent> readPendingCapture(const QString &path, qint64 maximumBytes, QString *error);

} // namespace brisklet
