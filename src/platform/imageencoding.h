// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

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

// The pixel size of a PNG whose structure is whole, read without decoding it: the
// signature, an image header with sound fields first, every chunk complete with a
// matching checksum, image data present, and the end chunk last with nothing after
// it; a size within maximumImagePixels. Nullopt for anything else (a cut-off file,
// another format). Safe to call on any thread.
std::optional<QSize> wellFormedPNGSize(const QByteArray &data);

// An image another application offered, as the history takes it: the PNG it stores
// and the size of its pixels. A well-formed PNG is kept byte for byte and not decoded
// here (`image` stays null); a PNG cut short or over maximumImagePixels is refused;
// any other image (and a PNG with a damaged side chunk or bytes after its end) is
// decoded (decodeImage) and encoded (encodeLosslessPNG), and `image` holds its pixels.
//
// Between the clipboard and the capture's worker, an image in another format may also
// be held as it came (`offered`, the rest empty), to be converted there
// (receiveCopiedImage).
struct CopiedImage {
    QImage image{};
    QByteArray png{};
    QSize size{};
    QByteArray offered{};
    bool isNull() const { return png.isEmpty() && image.isNull() && offered.isEmpty(); }
};
// Null when the data is no image the history accepts. Safe to call on any thread.
CopiedImage takeCopiedImage(const QByteArray &offered);
// The image as the clipboard's reader takes it, without the seconds a large picture's
// conversion can take: a PNG as takeCopiedImage takes it (kept, or refused), any other
// data as it came, in `offered`. Null when it is refused already.
CopiedImage receiveCopiedImage(const QByteArray &offered);
// `image` with an `offered` picture converted by takeCopiedImage (null when refused);
// any other image as it is.
CopiedImage convertedImage(CopiedImage image);

} // namespace brisklet
