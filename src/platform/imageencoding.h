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

// The most pixels a copied image may have (an 8K screen is 33 million): larger ones
// are not decoded at all.
inline constexpr qint64 maximumImagePixels = 50'000'000;

// Decodes image file bytes (any format Qt reads), refusing what would show pixels the
// source never sent: data the reader reports an error for, a BMP shorter than its own
// header says, and images over maximumImagePixels (checked before decoding). A null
// image when refused. Safe to call on any thread.
QImage decodeImage(const QByteArray &data);

} // namespace brisklet
