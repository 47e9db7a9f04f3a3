// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace brisklet {

// What an image's text recognition found: its lines top to bottom, each trimmed, empty
// ones dropped, joined with a line feed; and the recogniser's revision number.
struct ImageTextRecognitionResult {
    QString text;
    int recognitionRevision = 0;
    bool operator==(const ImageTextRecognitionResult &) const = default;
};

// On-device text recognition of image files.
class ImageTextRecognizing {
public:
    ImageTextRecognizing() = default;
    virtual ~ImageTextRecognizing() = default;
    ImageTextRecognizing(const ImageTextRecognizing &) = delete;
    ImageTextRecognizing &operator=(const ImageTextRecognizing &) = delete;

    // nullopt: the file could not be read or recognition failed.
    using Completion = std::function<void(std::optional<ImageTextRecognitionResult>)>;
    // Recognises the image file's text away from the calling thread and later calls
    // `done` on the calling thread's event loop.
    virtual void recognizeText(const QUrl &imageFile, Completion done) = 0;
};

} // namespace brisklet
