// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// A copied image is whatever bytes the copying program offers, under whatever format
// name. The input goes through both ways a copy is taken (at once, and received then
// converted on the capture's worker) and, when it is kept undecoded, through the decode
// its thumbnail takes. Run under libFuzzer's memory and time limits (scripts/fuzz), a
// small input that makes any of them allocate or work without bound is a finding.
#include "fuzzsupport.h"
#include "platform/imageencoding.h"

#include <QtEndian>

#include <cstring>

#include <zlib.h>

using namespace brisklet;

// libFuzzer's own mutation; absent from the test build, which never mutates.
extern "C" __attribute__((weak)) std::size_t LLVMFuzzerMutate(std::uint8_t *data, std::size_t size,
                                                              std::size_t maxSize);

namespace {

// What the history may store: a well-formed PNG of the stated size, within the limit,
// and the pixels (when held) of that size.
void checkTaken(const CopiedImage &taken)
{
    if (taken.isNull())
        return;
    fuzz::require(taken.offered.isEmpty(), "a taken image is converted");
    fuzz::require(wellFormedPNGSize(taken.png) == taken.size, "the stored PNG is whole and of the stated size");
    fuzz::require(qint64(taken.size.width()) * taken.size.height() <= maximumImagePixels, "at most the pixel limit");
    fuzz::require(taken.image.isNull() || taken.image.size() == taken.size, "the pixels held are the PNG's");
}

} // namespace

// Each chunk of a PNG carries a CRC-32, which nearly every mutation breaks; and a PNG
// with a broken checksum is decoded as a doubtful one, so a changed header or palette
// would never reach the path a whole PNG takes. Half of the mutants have their
// checksums made right again.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t *data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed)
{
    size = LLVMFuzzerMutate(data, size, maxSize);
    if (seed % 2 != 0 || size < 8 || std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) != 0)
        return size;
    for (std::size_t at = 8; at + 12 <= size;) {
        const quint32 length = qFromBigEndian<quint32>(data + at);
        if (length > size - at - 12)
            break;
        qToBigEndian(quint32(::crc32(0, data + at + 4, length + 4)), data + at + 8 + length);
        at += 12 + std::size_t(length);
    }
    return size;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    fuzz::startApplication((*argv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray offered = fuzz::bytesOf(data, size);
    const CopiedImage taken = takeCopiedImage(offered);
    checkTaken(taken);

    const std::optional<QSize> whole = wellFormedPNGSize(offered);
    if (whole)
        fuzz::require(taken.png == offered && taken.image.isNull() && taken.size == *whole,
                      "a well-formed PNG is kept as it came, undecoded");

    const CopiedImage received = receiveCopiedImage(offered);
    const CopiedImage converted = convertedImage(received);
    checkTaken(converted);
    // One encoding of the same pixels: the content hash of a copy must not depend on
    // the way it was taken.
    fuzz::require(converted.png == taken.png && converted.size == taken.size,
                  "received and converted is taken at once");

    if (whole) {
        const QImage thumbnailSource = decodeImage(offered);
        fuzz::require(thumbnailSource.isNull() || thumbnailSource.size() == *whole, "a PNG decodes to its size");
    }
    return 0;
}
