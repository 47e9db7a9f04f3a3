/*
 * Runs Tesseract recognition of image files away from the caller's thread and hands the result
 * back on the thread that made the recogniser. recognizeText queues a task on a one-thread pool;
 * the task lowers its own thread's priority, calls recognizeNow and posts the result to
 * m_context's thread. recognizeNow reads and converts the image, loads the shared engine under a
 * mutex on first use, and collects trimmed, non-empty text lines. The destructor drains the pool
 * before any member goes.
 */
#include "tesseractrecognizer.h"

#include <QImageReader>
#include <QLoggingCategory>
#include <QPointer>
#include <QRunnable>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <sys/resource.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcRecognition, "brisklet.recognition")

namespace brisklet {

// Init is tried once: after a failure `failed` stays set and every later call returns nullopt
// without retrying.
struct TesseractRecognizer::Engine {
    tesseract::TessBaseAPI api;
    bool ready = false;
    bool failed = false;
};

// An OMP_THREAD_LIMIT already in the environment is left as it is.
TesseractRecognizer::TesseractRecognizer() : m_engine(std::make_unique<Engine>())
{
    // Tesseract's OpenMP threads make recognition several times slower on a small
    // machine, and one recognition at a time is all the work we want in the background.
    if (qEnvironmentVariableIsEmpty("OMP_THREAD_LIMIT"))
        qputenv("OMP_THREAD_LIMIT", "1");
    // One worker thread: queued recognitions run strictly one after another.
    m_pool.setMaxThreadCount(1);
    // An idle worker thread exits after 30 s; the next task starts a new one.
    m_pool.setExpiryTimeout(30000);
}

TesseractRecognizer::~TesseractRecognizer()
{
    // clear drops tasks not yet started and waitForDone waits for the running one, so no task
    // outlives the engine, the mutex or m_context.
    m_pool.clear();
    m_pool.waitForDone();
}

int TesseractRecognizer::revision()
{
    const QStringList parts = QString::fromLatin1(tesseract::TessBaseAPI::Version()).split(QLatin1Char('.'));
    const auto part = [&](int i) { return parts.value(i).section(QLatin1Char('-'), 0, 0).toInt(); };
    // "5.3.0" gives 50300; text after a '-' in a part is dropped, and a missing part counts as 0,
    // so "5.3" also gives 50300.
    return part(0) * 10000 + part(1) * 100 + part(2);
}

std::optional<ImageTextRecognitionResult> TesseractRecognizer::recognizeNow(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Packed 8-bit RGB, three bytes per pixel, matching the 3 handed to SetImage.
    image = image.convertToFormat(QImage::Format_RGB888);

    // Serialises recognitions that call recognizeNow directly with those from the pool: the one
    // TessBaseAPI is shared.
    std::lock_guard lock(m_engineMutex);
    Engine &engine = *m_engine;
    if (!engine.ready && !engine.failed) {
        engine.failed = engine.api.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0;
        engine.ready = !engine.failed;
        if (engine.failed)
            qCWarning(lcRecognition) << "Tesseract could not load its English data";
    }
    if (!engine.ready)
        return std::nullopt;

    // Tesseract reads the image's buffer in place: `image` must outlive Recognize.
    engine.api.SetImage(image.constBits(), image.width(), image.height(), 3, int(image.bytesPerLine()));
    if (engine.api.Recognize(nullptr) != 0) {
        engine.api.Clear();
        return std::nullopt;
    }
    QStringList lines;
    std::unique_ptr<tesseract::ResultIterator> it(engine.api.GetIterator());
    if (it) {
        do {
            std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            // continue in a do-while still runs the while condition, so a null line advances the
            // iterator instead of ending the loop.
            if (!text)
                continue;
            const QString line = QString::fromUtf8(text.get()).trimmed();
            if (!line.isEmpty())
                lines << line;
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    engine.api.Clear();
    return ImageTextRecognitionResult{lines.join(QLatin1Char('\n')), revision()};
}

void TesseractRecognizer::recognizeText(const QUrl &imageFile, Completion done)
{
    // Tracks m_context so a result arriving after the recogniser is gone is dropped.
    QPointer<QObject> context(&m_context);
    const QString path = imageFile.toLocalFile();
    m_pool.start([this, context, path, done = std::move(done)] {
        // Background work: let interactive work on both cores go first.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
        auto result = recognizeNow(path);
        QMetaObject::invokeMethod(
            context.data(),
            [context, done, result = std::move(result)] {
                // done runs only while m_context still exists.
                if (context)
                    done(result);
            },
            Qt::QueuedConnection);
    });
}

} // namespace brisklet
