// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "tesseractengine.h"

#include <QImageReader>
#include <QLoggingCategory>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

Q_LOGGING_CATEGORY(lcEngine, "brisklet.tesseract", QtWarningMsg)

namespace brisklet {

struct TesseractEngine::Api {
    tesseract::TessBaseAPI api;
};

TesseractEngine::TesseractEngine() : m_api(std::make_unique<Api>())
{
    m_loaded = m_api->api.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) == 0;
    if (!m_loaded) {
        qCWarning(lcEngine) << "Tesseract could not load its English data";
        return;
    }
    // Tesseract would read every line a second time, inverted, in case it holds light
    // text on a dark ground; a whole dark image is inverted once instead (isMostlyDark).
    m_api->api.SetVariable("tessedit_do_invert", "0");
}

TesseractEngine::~TesseractEngine() = default;

int TesseractEngine::revision()
{
    const QStringList parts = QString::fromLatin1(tesseract::TessBaseAPI::Version()).split(QLatin1Char('.'));
    const auto part = [&](int i) { return parts.value(i).section(QLatin1Char('-'), 0, 0).toInt(); };
    return part(0) * 10000 + part(1) * 100 + part(2);
}

bool TesseractEngine::isMostlyDark(const QImage &image)
{
    // The median grey of a sample of pixels: a screenshot's ground covers most of it.
    const QImage grey =
        image.scaled(image.size().boundedTo(QSize(256, 256)), Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .convertToFormat(QImage::Format_Grayscale8);
    std::array<qsizetype, 256> histogram{};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            ++histogram[line[x]];
    }
    const qsizetype half = qsizetype(grey.width()) * grey.height() / 2;
    qsizetype seen = 0;
    for (int level = 0; level < 256; ++level) {
        seen += histogram[level];
        if (seen > half)
            return level < 128;
    }
    return false;
}

std::optional<ImageTextRecognitionResult> TesseractEngine::recognize(const QString &path)
{
    if (!m_loaded)
        return std::nullopt;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Tesseract reads grey levels; handing it grey pixels spares its own conversion.
    image = image.convertToFormat(QImage::Format_Grayscale8);
    if (isMostlyDark(image))
        image.invertPixels();

    tesseract::TessBaseAPI &api = m_api->api;
    api.SetImage(image.constBits(), image.width(), image.height(), 1, int(image.bytesPerLine()));
    if (api.Recognize(nullptr) != 0) {
        api.Clear();
        return std::nullopt;
    }
    QStringList lines;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it) {
        do {
            std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!text)
                continue;
            const QString line = QString::fromUtf8(text.get()).trimmed();
            if (!line.isEmpty())
                lines << line;
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    api.Clear();
    return ImageTextRecognitionResult{lines.join(QLatin1Char('\n')), revision()};
}

} // namespace brisklet
