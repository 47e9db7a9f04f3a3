// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
//
// Text recognition as the application runs it: ProcessTextRecognizer starting the
// brisklet-recognizer helper once per image. For a dense 1920x1080 screenshot-like
// image drawn dark on light and light on dark: the time from request to answer, the
// share of the drawn words found again, and the helper's peak memory; then how late a
// 600 ms and a 16 ms main-thread timer fire while recognitions run.
//   ocr_bench [--runs=N]
#include "platform/processtextrecognizer.h"
#include "platform/qtscheduler.h"

#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

using namespace brisklet;

namespace {

const char *const vocabulary[] = {
    "request", "served",   "cache",    "node",     "error",    "warning", "build",   "release",  "server",  "client",
    "timeout", "invoice",  "meeting",  "report",   "deploy",   "branch",  "commit",  "merge",    "review",  "thanks",
    "please",  "tomorrow", "deadline", "database", "query",    "index",   "update",  "delete",   "insert",  "select",
    "window",  "panel",    "screen",   "display",  "keyboard", "pointer", "history", "search",   "pinned",  "settings",
    "Monday",  "Friday",   "London",   "Berlin",   "project",  "budget",  "account", "password", "address", "network"};

struct Page {
    QImage image;
    QStringList words; // every word drawn, in order
};

// A terminal-like page: 45 lines of 12 to 16 words of 17-pixel DejaVu Sans Mono, with
// line numbers, under a title bar and beside a side bar, as a copied screenshot is.
Page screenshot(bool dark)
{
    const QColor ground = dark ? QColor(30, 32, 38) : QColor(248, 248, 246);
    const QColor ink = dark ? QColor(220, 223, 228) : QColor(30, 30, 30);
    Page page{QImage(1920, 1080, QImage::Format_RGB32), {}};
    page.image.fill(ground);
    QPainter painter(&page.image);
    painter.fillRect(0, 0, 1920, 36, dark ? QColor(50, 54, 62) : QColor(222, 224, 228));
    painter.fillRect(0, 36, 220, 1044, dark ? QColor(40, 43, 50) : QColor(236, 237, 240));
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(17);
    painter.setFont(font);
    painter.setPen(ink);
    QRandomGenerator random(5);
    for (int line = 0; line < 45; ++line) {
        const int y = 66 + line * 22;
        const QString folder = QStringLiteral("Folder%1").arg(line + 1);
        painter.drawText(16, y, folder);
        page.words << folder;
        QStringList words;
        for (int n = random.bounded(12, 17); n > 0; --n)
            words << QString::fromLatin1(vocabulary[random.bounded(int(std::size(vocabulary)))]);
        painter.drawText(240, y, words.join(QLatin1Char(' ')));
        page.words << words;
    }
    return page;
}

// The share of drawn words found in the recognised text, each found word used once.
double recoveredShare(const QStringList &drawn, const QString &recognised)
{
    QHash<QString, int> found;
    for (const QString &word : recognised.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        ++found[word];
    int recovered = 0;
    for (const QString &word : drawn) {
        if (found.value(word) > 0) {
            --found[word];
            ++recovered;
        }
    }
    return double(recovered) / double(drawn.size());
}

std::optional<ImageTextRecognitionResult> recognize(ProcessTextRecognizer &recognizer, const QString &path)
{
    std::optional<ImageTextRecognitionResult> answer;
    QEventLoop loop;
    recognizer.recognizeText(QUrl::fromLocalFile(path), [&](auto result) {
        answer = std::move(result);
        loop.quit();
    });
    loop.exec();
    return answer;
}

long childrenPeakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int runs = 3;
    for (const QString &arg : app.arguments()) {
        if (arg.startsWith(QLatin1String("--runs=")))
            runs = std::max(1, arg.mid(7).toInt());
    }
    QtScheduler scheduler;
    ProcessTextRecognizer recognizer(scheduler, QStringLiteral(BRISKLET_RECOGNIZER));
    QTemporaryDir dir;

    for (const bool dark : {false, true}) {
        const Page page = screenshot(dark);
        const QString path = dir.filePath(dark ? QStringLiteral("dark.png") : QStringLiteral("light.png"));
        page.image.save(path);
        std::vector<double> times;
        double share = 0;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            const auto result = recognize(recognizer, path);
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
            share = result ? recoveredShare(page.words, result->text) : 0.0;
        }
        std::sort(times.begin(), times.end());
        std::printf("1920x1080 %-15s runs=%d  median %6.0f ms  min %6.0f ms  words recovered %5.1f %% of %lld\n",
                    dark ? "light on dark" : "dark on light", runs, times[times.size() / 2], times.front(), share * 100,
                    static_cast<long long>(page.words.size()));
    }
    std::printf("recogniser process peak RSS: %ld MiB\n", childrenPeakResidentMiB());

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
        recognizer.recognizeText(QUrl::fromLocalFile(dir.filePath(QStringLiteral("light.png"))),
                                 [&](std::optional<ImageTextRecognitionResult>) {
                                     if (--remaining == 0)
                                         app.quit();
                                 });
    }
    lastPoll = lastFrame = clock.elapsed();
    poll.start(600);
    frame.start(16);
    app.exec();
    std::printf("3 background recognitions: %lld ms; 600 ms poll at most %lld ms late; 16 ms frame timer longest "
                "gap %lld ms\n",
                static_cast<long long>(background.elapsed()), static_cast<long long>(worstPollLate),
                static_cast<long long>(worstFrameGap));
    return 0;
}
