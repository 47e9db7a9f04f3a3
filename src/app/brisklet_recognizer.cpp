// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
//
// brisklet-recognizer <image file>: recognises the image's text and prints the
// recogniser's revision on the first line and the text after it. Exit codes: 0 done,
// 1 usage, 2 the image cannot be read or recognised, 3 no English data.
// Brisklet runs it once per image (ProcessTextRecognizer) with OMP_THREAD_LIMIT=1.
#include "platform/tesseract/tesseractengine.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // image format plugins are found through it
    if (argc != 2) {
        std::fprintf(stderr, "usage: brisklet-recognizer <image file>\n");
        return 1;
    }
    brisklet::TesseractEngine engine;
    if (!engine.isLoaded())
        return 3;
    const auto result = engine.recognize(QString::fromLocal8Bit(argv[1]));
    if (!result)
        return 2;
    const QByteArray output = QByteArray::number(result->recognitionRevision) + '\n' + result->text.toUtf8();
    return std::fwrite(output.constData(), 1, size_t(output.size()), stdout) == size_t(output.size()) &&
                   std::fflush(stdout) == 0
               ? 0
               : 2;
}
