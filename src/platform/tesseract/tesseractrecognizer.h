#pragma once

#include "platform/textrecognizer.h"

#include <QObject>
#include <QThreadPool>

#include <memory>
#include <mutex>

namespace brisklet {

// Text recognition with Tesseract's LSTM engine and its English data. Recognitions run
// one at a time on a low-priority worker thread; the engine is loaded on first use
// and reused.
class TesseractRecognizer final : public ImageTextRecognizing {
public:
    TesseractRecognizer();
    ~TesseractRecognizer() override;

    void recognizeText(const QUrl &imageFile, Completion done) override;

    // Runs one recognition on the calling thread.
    std::optional<ImageTextRecognitionResult> recognizeNow(const QString &path);
    // Tesseract's version as a number: 5.3.0 gives 50300.
    static int revision();

private:
    struct Engine;
    std::unique_ptr<Engine> m_engine;
    std::mutex m_engineMutex;
    QThreadPool m_pool;
    QObject m_context; // delivers results on the thread that made the recogniser
};

} // namespace brisklet
