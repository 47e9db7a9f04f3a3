// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "platform/textrecognizer.h"

#include <QImage>
#include <QString>

#include <memory>
#include <optional>

namespace brisklet {

// Tesseract's LSTM engine with its English data, run on the calling thread. Only the
// recogniser process (brisklet-recognizer) holds one: OpenMP reads its thread limit
// when the process starts, and a hostile image's crash or memory spike stays there.
class TesseractEngine final {
public:
    TesseractEngine();
    ~TesseractEngine();
    TesseractEngine(const TesseractEngine &) = delete;
    TesseractEngine &operator=(const TesseractEngine &) = delete;

    // Whether the English data loaded; recognize() fails without it.
    bool isLoaded() const { return m_loaded; }
    // The image file's text, lines top to bottom; nullopt when the file cannot be read,
    // the English data cannot be loaded or recognition fails.
    std::optional<ImageTextRecognitionResult> recognize(const QString &path);
    // Tesseract's version as a number: 5.3.0 gives 50300.
    static int revision();
    // Whether the image is mostly dark (light text on a dark background): such images
    // are inverted before recognition, so one pass reads light and dark screenshots.
    static bool isMostlyDark(const QImage &image);

private:
    struct Api;
    std::unique_ptr<Api> m_api;
    bool m_loaded = false;
};

} // namespace brisklet
