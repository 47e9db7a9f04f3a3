// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QByteArray>
#include <QImage>

namespace brisklet {

// The application's one lossless encoding of an image: PNG with fixed settings, so
// the same pixels always give the same bytes (and so the same content hash). Empty
// when the image cannot be encoded. Safe to call on any thread.
QByteArray encodeLosslessPNG(const QImage &image);

} // namespace brisklet
