// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

// What the harnesses share: the Qt application some of them need, made once, and the
// check that turns a broken promise of the code under test into a crash libFuzzer
// keeps the input of.

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace brisklet::fuzz {

// The input as Qt bytes without a copy: the buffer keeps libFuzzer's exact size, so a
// read past its end is seen.
inline QByteArray bytesOf(const std::uint8_t *data, std::size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
}

// For LLVMFuzzerInitialize: a QGuiApplication on the offscreen platform (decoding an
// SVG's text needs fonts, and fonts need one), with Qt's warnings dropped. It lives
// until the process ends.
void startApplication(char *program);

// Crashes with `promise` named when `kept` is false.
inline void require(bool kept, const char *promise)
{
    if (kept)
        return;
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}

} // namespace brisklet::fuzz
