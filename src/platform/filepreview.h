// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/imageencoding.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <chrono>
#include <optional>

namespace brisklet {

// The one reference of a copied file list that may give the item its preview: the
// first that is not a directory and whose extension names an image format.
std::optional<QUrl> previewCandidate(const QList<QUrl> &urls);

// An image file as a copied image is received (receiveCopiedImage): a whole PNG's
// bytes as they are, undecoded, and any other format as it is, for the capture's
// worker to convert; null when it is refused already. Loads only a
// regular file (never a FIFO or device, whatever a link points to) of at most
// maximumImageFileBytes, giving up after 3 s (a stalled network mount).
CopiedImage prepareImageFile(const QString &path);

inline constexpr qint64 maximumImageFileBytes = 256 * 1024 * 1024;

// Reads still blocked past their deadline (a hung network mount) beyond which no
// more are started.
inline constexpr int maximumStalledReads = 4;

// The whole content of a regular file of at most `maximumBytes`, read away from the
// caller; nullopt when the path is no regular file, is larger, cannot be read, the
// read takes longer than `deadline`, or maximumStalledReads reads are still blocked.
std::optional<QByteArray> readRegularFile(const QString &path, qint64 maximumBytes, std::chrono::milliseconds deadline);

} // namespace brisklet
