// Text recognition: time and peak memory for an 800x200 text image and a 1920x1080
// screenshot-like image, and how late a 600 ms poll timer and a 16 ms frame timer fire
// on the main thread while recognitions run in the background.
//   ocr_bench [--runs=N]
#include "platform/tesseract/tesseractrecognizer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace brisklet;

namespace {

long peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

QImage textImage()
{
    QImage image(800, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(28);
    painter.setFont(font);
    painter.drawText(20, 50, QStringLiteral("The quarterly report is due on Friday."));
    painter.drawText(20, 100, QStringLiteral("Please send the invoices before noon."));
    painter.drawText(20, 150, QStringLiteral("Error 404: page not found on the server"));
    return image;
}

QImage screenshotImage()
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(QColor(245, 245, 245));
    QPainter painter(&image);
    QRandomGenerator random(3);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    painter.setFont(font);
    painter.fillRect(0, 0, 1920, 40, QColor(40, 44, 52)); // a title bar
    painter.fillRect(0, 40, 260, 1040, QColor(230, 230, 235)); // a side bar
    for (int y = 70; y < 1060; y += 22) {
        painter.setPen(Qt::black);
        painter.drawText(280, y, QStringLiteral("%1  INFO  request %2 served in %3 ms from cache node %4")
                                     .arg(y).arg(random.bounded(100000)).arg(random.bounded(900)).arg(random.bounded(40)));
        painter.drawText(20, y, QStringLiteral("Folder %1").arg(y / 22));
    }
    return image;
}

void measure(TesseractRecognizer &recognizer, const char *label, const QString &path, int runs)
{
    std::vector<double> times;
    QString text;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const auto result = recognizer.recognizeNow(path);
        times.push_back(timer.nsecsElapsed() / 1e6);
        text = result ? result->text : QString();
    }
    std::sort(times.begin(), times.end());
    std::printf("%-26s runs=%d  median %7.0f ms  min %7.0f ms  lines=%lld  peak RSS so far %ld MiB\n", label, runs,
                times[times.size() / 2], times.front(), static_cast<long long>(text.count('\n') + (text.isEmpty() ? 0 : 1)),
                peakResidentKiB() / 1024);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int runs = 5;
    for (const QString &arg : app.arguments()) {
        if (arg.startsWith(QLatin1String("--runs=")))
            runs = arg.mid(7).toInt();
    }
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("text.png"));
    const QString large = dir.filePath(QStringLiteral("screenshot.png"));
    textImage().save(small);
    screenshotImage().save(large);

    std::printf("peak RSS before the engine: %ld MiB\n", peakResidentKiB() / 1024);
    TesseractRecognizer recognizer;
    QElapsedTimer init;
    init.start();
    recognizer.recognizeNow(small); // loads the engine
    std::printf("engine load + first recognition: %lld ms\n", static_cast<long long>(init.elapsed()));
    measure(recognizer, "800x200 text image", small, runs);
    measure(recognizer, "1920x1080 screenshot", large, std::max(1, runs / 2));

    // The main thread's timers while three screenshots are recognised in the background.
    QElapsedTimer clock;
    clock.start();
    qint64 lastPoll = 0;
    qint64 lastFrame = 0;
    qint64 worstPollLate = 0;
    qint64 worstFrameGap = 0;
    QTimer poll;
    QTimer frame;
    poll.setTimerType(Qt::PreciseTimer);
    frame.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worstPollLate = std::max(worstPollLate, now - lastPoll - 600);
        lastPoll = now;
    });
    QObject::connect(&frame, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worstFrameGap = std::max(worstFrameGap, now - lastFrame);
        lastFrame = now;
    });
    int remaining = 3;
    QElapsedTimer background;
    background.start();
    for (int i = 0; i < 3; ++i) {
        recognizer.recognizeText(QUrl::fromLocalFile(large), [&](std::optional<ImageTextRecognitionResult>) {
            if (--remaining == 0)
                app.quit();
        });
    }
    lastPoll = lastFrame = clock.elapsed();
    poll.start(600);
    frame.start(16);
    app.exec();
    std::printf("3 background recognitions: %lld ms; 600 ms poll at most %lld ms late; 16 ms frame timer longest gap %lld ms\n",
                static_cast<long long>(background.elapsed()), static_cast<long long>(worstPollLate),
                static_cast<long long>(worstFrameGap));
    std::printf("peak RSS at the end: %ld MiB\n", peakResidentKiB() / 1024);
    return 0;
}
