// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// Times the capture on a private Xvfb display and on a headless sway (Wayland data
// control): from an xclip / wl-copy copy to the item being stored (median of several
// copies), for text, for a 3840x2160 screenshot-like PNG and for a file list naming
// such a PNG file, and how long brisklet-capture's main thread was busy with each
// capture.
//   capture_bench <path to brisklet-capture> [--copies=N] [--large=20,100]
// --large: for each size (MB), a fresh history receives one text of that size; the
// bench reports its copy -> stored time, the longest stall of the event loop while it
// was captured (a 10 ms heartbeat), the peak and settled memory of the process, and
// then the copy -> stored median of small copies with that text in the history.
// --keep-alive: how soon a copy is served again after the application that copied
// exits, and a 50 MB text served in parts with the longest stall of the event loop.
#include "waylandtestsession.h"
// --hostile[=settle seconds, 60 by default]: for a list of 100,000 files, a
// 6-megapixel JPEG, the same JPEG cut short and a 100 MB text, each into a fresh
// history: the longest stall of the event loop and the memory before, at its peak and
// after settling; then SIGTERM during the capture of a large image: the time to exit,
// and whether the image was stored (or written down for the next start); then an owner
// that never answers: the longest stall of the event loop while the reader waits on it.
// --only=files|jpeg|cut|text|quit|silent: of those, only the one named.
#include "xsession.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <csignal>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

using namespace brisklet::test;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Text, boxes and gradients, like a busy desktop screenshot.
QByteArray screenshotPng(int seed)
{
    QImage image(3840, 2160, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 3840, 2160);
    gradient.setColorAt(0, QColor(40, 44, 52));
    gradient.setColorAt(1, QColor(90, 120, 160));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 400; ++i) {
        painter.fillRect(random.bounded(3800), random.bounded(2100), random.bounded(20, 600), random.bounded(10, 300),
                         QColor::fromRgb(random.generate()));
    }
    painter.setPen(Qt::white);
    for (int y = 20; y < 2160; y += 18)
        painter.drawText(10 + random.bounded(50), y,
                         QString("line %1 of a log: value=%2 status=ok").arg(y).arg(random.generate()));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A field of /proc/<pid>/status in MiB ("VmRSS", "VmHWM").
double statusMiB(qint64 pid, const char *field)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(QByteArray(field) + ':'))
            return line.mid(qsizetype(qstrlen(field)) + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Lines of a log of "alive <ms>" from `from` on: the longest gap between two, less
// the interval (the time the event loop could not run).
double longestStall(const QByteArray &output, qsizetype from, int interval)
{
    qint64 previous = -1;
    qint64 longest = 0;
    for (const QByteArray &line : output.mid(from).split('\n')) {
        if (!line.startsWith("alive "))
            continue;
        const qint64 at = line.mid(6).toLongLong();
        if (previous >= 0)
            longest = std::max(longest, at - previous);
        previous = at;
    }
    return double(std::max<qint64>(0, longest - interval));
}

// One large text into a fresh history, then small copies beside it.
void measureLargeText(const char *capture, int megabytes, int copies)
{
    XSession session;
    QTemporaryDir data;
    QTemporaryDir config;
    QFile conf(config.filePath("Brisklet.conf"));
    conf.open(QIODevice::WriteOnly);
    // Room for the largest size measured: the default limit is 64 MB.
    conf.write("[General]\nsettings.maximumItemSizeMB=" + QByteArray::number(std::max(64, megabytes * 2)) + "\n");
    conf.close();
    QProcessEnvironment env = session.environment();
    env.insert("BRISKLET_DATA_DIR", data.path());
    env.insert("BRISKLET_CONFIG_DIR", config.path());
    constexpr int interval = 10;
    QProcess &brisklet = session.start(capture, {QString("--heartbeat=%1").arg(interval)}, env);
    QByteArray output;
    const auto waitFor = [&](const QByteArray &marker, qsizetype from, int ms) -> qsizetype {
        QElapsedTimer timeout;
        timeout.start();
        while (timeout.elapsed() < ms) {
            const qsizetype at = output.indexOf(marker, from);
            if (at >= 0 && output.indexOf('\n', at) > 0)
                return at;
            brisklet.waitForReadyRead(5);
            output += brisklet.readAllStandardOutput();
        }
        return -1;
    };
    if (waitFor("ready\n", 0, 20000) < 0) {
        std::fprintf(stderr, "brisklet-capture did not start\n");
        return;
    }
    const qint64 pid = brisklet.processId();
    QThread::msleep(500);
    const double before = statusMiB(pid, "VmRSS");

    QByteArray text;
    text.reserve(qsizetype(megabytes) * 1024 * 1024 + 64);
    for (int i = 0; text.size() < qsizetype(megabytes) * 1024 * 1024; ++i)
        text += "record " + QByteArray::number(i) + ": status=ok latency=12ms path=/var/lib/app/item\n";
    // The clock starts once xclip has the whole text (it then takes the clipboard), as
    // for a user's copy.
    QProcess xclip;
    xclip.setProcessEnvironment(session.environment());
    xclip.start("xclip", {"-selection", "clipboard", "-t", "UTF8_STRING", "-i"});
    xclip.waitForStarted();
    const qsizetype from = output.size();
    xclip.write(text);
    while (xclip.bytesToWrite() > 0)
        xclip.waitForBytesWritten(1000);
    QElapsedTimer timer;
    timer.start();
    xclip.closeWriteChannel();
    text.clear();
    text.squeeze();
    const qsizetype at = waitFor("captured ", from, 120000);
    const double stored = timer.nsecsElapsed() / 1e6;
    xclip.waitForFinished(120000);
    if (at < 0) {
        std::fprintf(stderr, "%d MB: the text was not captured\n", megabytes);
        return;
    }
    const double stall = longestStall(output, from, interval);
    const double peak = statusMiB(pid, "VmHWM");
    QThread::msleep(2000);
    output += brisklet.readAllStandardOutput();
    const double after = statusMiB(pid, "VmRSS");

    std::vector<double> latencies;
    for (int i = 0; i < copies; ++i) {
        const qsizetype small = output.size();
        QElapsedTimer copyTimer;
        copyTimer.start();
        session.run("xclip", {"-selection", "clipboard", "-t", "UTF8_STRING", "-i"},
                    "small copy " + QByteArray::number(i));
        if (waitFor("captured ", small, 20000) < 0) {
            std::fprintf(stderr, "%d MB: small copy %d was not captured\n", megabytes, i);
            return;
        }
        latencies.push_back(copyTimer.nsecsElapsed() / 1e6);
        QThread::msleep(50);
    }
    std::printf("%4d MB text: copy->stored %7.0f ms  longest event-loop stall %5.0f ms  RSS before %5.0f MiB, "
                "peak %5.0f MiB (+%.0f, %.2fx the text), after %5.0f MiB  |  small copy->stored median %6.1f ms "
                "(%d copies)\n",
                megabytes, stored, stall, before, peak, peak - before, (peak - before) / megabytes, after,
                median(latencies), copies);
}

// The application that copied exits: how long until the content is served again (the
// clipboard has an owner once more), over `copies` small texts; then a 50 MB text
// served in parts (INCR) to xclip, timed, with the longest stall of the event loop.
void measureKeepAlive(const char *capture, int copies)
{
    XSession session;
    QTemporaryDir data;
    QTemporaryDir files;
    QProcessEnvironment env = session.environment();
    env.insert("BRISKLET_DATA_DIR", data.path());
    constexpr int interval = 10;
    QProcess &brisklet = session.start(capture, {QString("--heartbeat=%1").arg(interval)}, env);
    QByteArray output;
    const auto waitFor = [&](const QByteArray &marker, qsizetype from, int ms) -> qsizetype {
        QElapsedTimer timeout;
        timeout.start();
        while (timeout.elapsed() < ms) {
            const qsizetype at = output.indexOf(marker, from);
            if (at >= 0 && output.indexOf('\n', at) > 0)
                return at;
            brisklet.waitForReadyRead(5);
            output += brisklet.readAllStandardOutput();
        }
        return -1;
    };
    if (waitFor("ready\n", 0, 20000) < 0) {
        std::fprintf(stderr, "brisklet-capture did not start\n");
        return;
    }
    xcb_connection_t *x = xcb_connect(session.display().toLatin1().constData(), nullptr);
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, 9, "CLIPBOARD"), nullptr);
    const xcb_atom_t clipboard = atom->atom;
    free(atom);
    const auto owner = [&] {
        xcb_get_selection_owner_reply_t *reply =
            xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, clipboard), nullptr);
        const xcb_window_t window = reply ? reply->owner : xcb_window_t(XCB_NONE);
        free(reply);
        return window;
    };
    // Owns the clipboard with `path`'s bytes until it is stored, then exits; returns the
    // milliseconds from its exit until someone owns the clipboard again (-1: nobody).
    const auto copyAndExit = [&](const QString &path, int storeMs) -> double {
        const qsizetype from = output.size();
        QProcess xclip;
        xclip.setProcessEnvironment(session.environment());
        xclip.start("xclip", {"-selection", "clipboard", "-quiet", "-t", "UTF8_STRING", "-i", path});
        if (waitFor("captured ", from, storeMs) < 0)
            return -1;
        xclip.terminate();
        xclip.waitForFinished(5000);
        QElapsedTimer timer;
        timer.start();
        while (owner() == XCB_NONE) {
            if (timer.elapsed() > 5000)
                return -1;
        }
        return timer.nsecsElapsed() / 1e6;
    };

    std::vector<double> revived;
    const QString small = files.filePath("small");
    for (int i = 0; i < copies; ++i) {
        QFile file(small);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write("kept alive number " + QByteArray::number(i));
        file.close();
        const double ms = copyAndExit(small, 20000);
        if (ms < 0) {
            std::fprintf(stderr, "copy %d was not served again\n", i);
            return;
        }
        revived.push_back(ms);
        QThread::msleep(50);
    }
    std::printf("owner exit -> served again: median %.2f ms, max %.2f ms (%d copies)\n", median(revived),
                *std::max_element(revived.begin(), revived.end()), copies);

    const QString large = files.filePath("large");
    {
        QFile file(large);
        file.open(QIODevice::WriteOnly);
        QByteArray chunk;
        for (int i = 0; chunk.size() < 1024 * 1024; ++i)
            chunk += "record " + QByteArray::number(i) + ": status=ok latency=12ms path=/var/lib/app/item\n";
        for (int i = 0; i < 50; ++i)
            file.write(chunk);
    }
    if (copyAndExit(large, 120000) < 0) {
        std::fprintf(stderr, "the 50 MB text was not served again\n");
        return;
    }
    const qsizetype from = output.size();
    QProcess paste;
    paste.setProcessEnvironment(session.environment());
    QElapsedTimer timer;
    timer.start();
    paste.start("xclip", {"-o", "-selection", "clipboard", "-t", "UTF8_STRING"});
    QByteArray pasted;
    while (paste.state() != QProcess::NotRunning || paste.bytesAvailable() > 0) {
        paste.waitForReadyRead(5);
        pasted += paste.readAllStandardOutput();
        brisklet.waitForReadyRead(0);
        output += brisklet.readAllStandardOutput();
    }
    const double served = timer.nsecsElapsed() / 1e6;
    QThread::msleep(100);
    output += brisklet.readAllStandardOutput();
    std::printf("50 MB text served in parts: %.0f ms for %.1f MB, longest event-loop stall %.0f ms\n", served,
                pasted.size() / 1048576.0, longestStall(output, from, interval));
    xcb_disconnect(x);
}

// The copy -> stored time of text (as `textTarget`), a screenshot-like PNG and a file list naming such a
// file, each copied `copies` times with `copy` while `brisklet` (brisklet-capture)
// watches the clipboard.
// `copy` returns, when it can tell, the monotonic clock's time (ms) the copy was put on
// the clipboard: the time from there to stored is then printed too.
void measureCopies(QProcess &brisklet, const char *textTarget, const QString &filesDirectory, int copies,
                   const std::function<std::optional<double>(const char *target, const QByteArray &bytes)> &copy,
                   bool started = false)
{
    QByteArray output;
    const auto waitFor = [&](const QByteArray &marker, qsizetype from) -> qsizetype {
        QElapsedTimer timeout;
        timeout.start();
        while (timeout.elapsed() < 20000) {
            const qsizetype at = output.indexOf(marker, from);
            if (at >= 0 && output.indexOf('\n', at) > 0)
                return at;
            brisklet.waitForReadyRead(5);
            output += brisklet.readAllStandardOutput();
        }
        return -1;
    };
    if (!started && waitFor("ready\n", 0) < 0) {
        std::fprintf(stderr, "brisklet-capture did not start: %s\n", brisklet.readAllStandardError().constData());
        return;
    }

    const auto measure = [&](const char *label, const char *target, const std::function<QByteArray(int)> &content) {
        std::vector<double> latencies;
        std::vector<double> tool;
        std::vector<double> fromClipboard;
        std::vector<double> busy;
        for (int i = 0; i < copies; ++i) {
            const QByteArray bytes = content(i);
            const qsizetype from = output.size();
            QElapsedTimer timer;
            timer.start();
            const std::optional<double> offeredAt = copy(target, bytes);
            // The copying command's own part: it returns once it holds the clipboard.
            tool.push_back(timer.nsecsElapsed() / 1e6);
            const qsizetype at = waitFor("captured ", from);
            if (at < 0) {
                std::fprintf(stderr, "%s: copy %d was not captured\n", label, i);
                return;
            }
            latencies.push_back(timer.nsecsElapsed() / 1e6);
            const QList<QByteArray> fields = output.mid(at, output.indexOf('\n', at) - at).split(' ');
            busy.push_back(fields.value(3).toDouble());
            if (offeredAt)
                fromClipboard.push_back(fields.value(4).toDouble() - *offeredAt);
            QThread::msleep(50);
        }
        std::printf("  %-28s copies=%-3d copy->stored median %8.1f ms (the copy command itself %5.1f ms)   main "
                    "thread busy median %7.1f ms (max %.1f)\n",
                    label, copies, median(latencies), median(tool), median(busy),
                    *std::max_element(busy.begin(), busy.end()));
        if (!fromClipboard.empty())
            std::printf("  %-28s on the clipboard->stored median %5.1f ms (max %.1f)\n", "", median(fromClipboard),
                        *std::max_element(fromClipboard.begin(), fromClipboard.end()));
    };
    measure("text", textTarget, [](int i) { return QByteArray("benchmark text number ") + QByteArray::number(i); });
    std::vector<QByteArray> images;
    for (int i = 0; i < std::min(copies, 5); ++i)
        images.push_back(screenshotPng(i));
    measure("image 3840x2160 PNG", "image/png", [&](int i) { return images[size_t(i) % images.size()]; });
    std::vector<QByteArray> lists;
    for (size_t i = 0; i < images.size(); ++i) {
        QFile file(QDir(filesDirectory).filePath(QString("screenshot-%1.png").arg(i)));
        file.open(QIODevice::WriteOnly);
        file.write(images[i]);
        lists.push_back(QUrl::fromLocalFile(file.fileName()).toEncoded() + "\r\n");
    }
    measure("file list, 3840x2160 PNG", "text/uri-list", [&](int i) { return lists[size_t(i) % lists.size()]; });
}

// A photograph-like picture (noise over gradients compresses as poorly as a photo).
QImage photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int noise = int(random.bounded(48));
            line[x] = qRgb((x * 255 / width + noise) & 255, (y * 255 / height + noise) & 255, (x + y + noise) & 255);
        }
    }
    return image;
}

QByteArray encoded(const QImage &image, const char *format, int quality = 90)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// brisklet-capture on a private display with a fresh history and a 10 ms heartbeat.
struct HostileRun {
    static constexpr int interval = 10;
    XSession session;
    QTemporaryDir data;
    QTemporaryDir config;
    QProcess *capture = nullptr;
    QByteArray output;

    explicit HostileRun(const char *program)
    {
        QFile conf(config.filePath("Brisklet.conf"));
        conf.open(QIODevice::WriteOnly);
        conf.write("[General]\nsettings.maximumItemSizeMB=256\n"); // room for the 100 MB text
        conf.close();
        QProcessEnvironment env = session.environment();
        env.insert("BRISKLET_DATA_DIR", data.path());
        env.insert("BRISKLET_CONFIG_DIR", config.path());
        capture = &session.start(program, {QString("--heartbeat=%1").arg(interval)}, env);
    }
    void read(int ms)
    {
        capture->waitForReadyRead(ms);
        output += capture->readAllStandardOutput();
    }
    qsizetype waitFor(const QByteArray &marker, qsizetype from, int ms)
    {
        QElapsedTimer timeout;
        timeout.start();
        while (timeout.elapsed() < ms && capture->state() == QProcess::Running) {
            const qsizetype at = output.indexOf(marker, from);
            if (at >= 0 && output.indexOf('\n', at) > 0)
                return at;
            read(5);
        }
        return -1;
    }
    // Keeps reading the heartbeat for `ms`.
    void idle(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            read(5);
    }
    // Starts xclip owning the clipboard with `bytes` as `target`; it stays until killed.
    std::unique_ptr<QProcess> copy(const QByteArray &bytes, const char *target)
    {
        auto xclip = std::make_unique<QProcess>();
        xclip->setProcessEnvironment(session.environment());
        xclip->start("xclip", {"-selection", "clipboard", "-t", target, "-i"});
        xclip->waitForStarted();
        xclip->write(bytes);
        while (xclip->bytesToWrite() > 0)
            xclip->waitForBytesWritten(1000);
        xclip->closeWriteChannel();
        return xclip;
    }
};

void measureHostileInput(const char *program, const char *label, const QByteArray &bytes, const char *target,
                         int settleSeconds)
{
    HostileRun run(program);
    if (run.waitFor("ready\n", 0, 20000) < 0) {
        std::fprintf(stderr, "brisklet-capture did not start\n");
        return;
    }
    const qint64 pid = run.capture->processId();
    run.idle(1000);
    const double before = statusMiB(pid, "VmRSS");
    const qsizetype from = run.output.size();
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QProcess> xclip = run.copy(bytes, target);
    // A copy that cannot be kept (the cut JPEG) prints nothing: the stall is then
    // measured over 30 s.
    const bool captured = run.waitFor("captured ", from, 30000) >= 0;
    const double stored = timer.nsecsElapsed() / 1e6;
    run.idle(200);
    const double stall = longestStall(run.output, from, HostileRun::interval);
    run.idle(settleSeconds * 1000);
    const double peak = statusMiB(pid, "VmHWM");
    const double after = statusMiB(pid, "VmRSS");
    std::printf("%-24s %s in %7.0f ms  longest main-thread stall %5.0f ms  RSS before %4.0f MiB, peak %5.0f MiB, "
                "%d s after %4.0f MiB (%+.0f)\n",
                label, captured ? "stored" : "not kept", stored, stall, before, peak, settleSeconds, after,
                after - before);
    xclip->kill();
    xclip->waitForFinished();
}

void measureQuitDuringImageCapture(const char *program, const QByteArray &jpeg)
{
    for (const int delay : {0, 100, 300, 600, 1000}) {
        HostileRun run(program);
        if (run.waitFor("ready\n", 0, 20000) < 0)
            return;
        const qsizetype from = run.output.size();
        std::unique_ptr<QProcess> xclip = run.copy(jpeg, "image/jpeg");
        run.idle(delay);
        QElapsedTimer timer;
        timer.start();
        ::kill(pid_t(run.capture->processId()), SIGTERM);
        while (run.capture->state() == QProcess::Running)
            run.read(1);
        const double exitMs = timer.nsecsElapsed() / 1e6;
        run.output += run.capture->readAllStandardOutput();
        std::printf("SIGTERM %4d ms into a 24-megapixel JPEG capture: exit after %6.0f ms (%s), image %s\n", delay,
                    exitMs,
                    run.capture->exitStatus() == QProcess::NormalExit
                        ? qPrintable(QString("exit code %1").arg(run.capture->exitCode()))
                        : "killed",
                    run.output.indexOf("captured image", from) >= 0            ? "stored"
                    : !QDir(run.data.filePath("Pending")).isEmpty(QDir::Files) ? "kept for the next start"
                                                                               : "not stored");
        xclip->kill();
        xclip->waitForFinished();
    }
}

// An owner that takes the clipboard and never answers: the reader gives up after its
// one-second bound, and the event loop should not notice.
void measureSilentOwner(const char *program)
{
    HostileRun run(program);
    if (run.waitFor("ready\n", 0, 20000) < 0)
        return;
    run.idle(500);
    const qsizetype from = run.output.size();
    QProcess &owner = run.session.start(BRISKLET_X11_CLIPBOARD_OWNER, {"silent"});
    owner.waitForReadyRead(20000);
    run.idle(2000); // the reader's bound, and as long again
    std::printf("silent owner: longest main-thread stall %5.0f ms while the reader waited\n",
                longestStall(run.output, from, HostileRun::interval));
}

void measureHostile(const char *program, int settleSeconds, const QString &only)
{
    const auto wanted = [&](const char *name) { return only.isEmpty() || only == QLatin1String(name); };
    if (wanted("files")) {
        QTemporaryDir files;
        QByteArray list;
        for (int i = 0; i < 100000; ++i) {
            const QString path = files.filePath(QString("file-%1.txt").arg(i));
            QFile(path).open(QIODevice::WriteOnly);
            list += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
        }
        measureHostileInput(program, "100,000-file list", list, "text/uri-list", settleSeconds);
    }
    const QByteArray jpeg = wanted("jpeg") || wanted("cut") ? encoded(photo(3000, 2000), "JPG") : QByteArray();
    if (wanted("jpeg"))
        measureHostileInput(program, "6-megapixel JPEG", jpeg, "image/jpeg", settleSeconds);
    if (wanted("cut"))
        measureHostileInput(program, "6-megapixel JPEG, cut", jpeg.left(jpeg.size() * 6 / 10), "image/jpeg",
                            settleSeconds);
    if (wanted("text")) {
        QByteArray text;
        text.reserve(100 * 1024 * 1024 + 64);
        for (int i = 0; text.size() < 100 * 1024 * 1024; ++i)
            text += "record " + QByteArray::number(i) + ": status=ok latency=12ms path=/var/lib/app/item\n";
        measureHostileInput(program, "100 MB text", text, "UTF8_STRING", settleSeconds);
    }
    if (wanted("quit"))
        measureQuitDuringImageCapture(program, encoded(photo(6000, 4000), "JPG"));
    if (wanted("silent"))
        measureSilentOwner(program);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen"); // the bench only draws images; Brisklet runs on xcb
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: capture_bench <brisklet-capture> [--copies=N]\n");
        return 2;
    }
    int copies = 15;
    QList<int> large;
    for (const QString &arg : app.arguments()) {
        if (arg.startsWith("--copies="))
            copies = arg.mid(9).toInt();
        if (arg.startsWith("--large=")) {
            for (const QString &size : arg.mid(8).split(','))
                large << size.toInt();
        }
    }
    QString only;
    for (const QString &arg : app.arguments()) {
        if (arg.startsWith("--only="))
            only = arg.mid(7);
    }
    for (const QString &arg : app.arguments()) {
        if (arg == "--hostile" || arg.startsWith("--hostile=")) {
            measureHostile(argv[1], arg.contains('=') ? arg.section('=', 1).toInt() : 60, only);
            return 0;
        }
    }
    if (app.arguments().contains("--keep-alive")) {
        measureKeepAlive(argv[1], copies);
        return 0;
    }
    if (!large.isEmpty()) {
        for (const int megabytes : large)
            measureLargeText(argv[1], megabytes, copies);
        return 0;
    }
    // The X11 clipboard on Xvfb (xclip copies), then the Wayland one through data
    // control on a headless sway (wl-copy copies).
    {
        XSession session;
        if (!session.isValid()) {
            std::fprintf(stderr, "Xvfb did not start\n");
            return 1;
        }
        QTemporaryDir data;
        QTemporaryDir files;
        QProcessEnvironment env = session.environment();
        env.insert("BRISKLET_DATA_DIR", data.path());
        QProcess &brisklet = session.start(argv[1], {}, env);
        std::printf("X11 (Xvfb, xclip):\n");
        measureCopies(brisklet, "UTF8_STRING", files.path(), copies,
                      [&](const char *target, const QByteArray &bytes) -> std::optional<double> {
                          session.run("xclip", {"-selection", "clipboard", "-t", target, "-i"}, bytes);
                          return std::nullopt;
                      });
    }
    {
        WaylandTestSession session;
        if (!session.isValid()) {
            std::fprintf(stderr, "sway did not start\n");
            return 1;
        }
        QProcessEnvironment env = session.environment();
        env.insert("BRISKLET_DATA_DIR", session.makeDirectory("data"));
        QProcess &brisklet = session.start(argv[1], {}, env);
        std::printf("Wayland data control (headless sway, wl-copy):\n");
        const QString files = session.makeDirectory("files");
        measureCopies(brisklet, "text/plain;charset=utf-8", files, copies,
                      [&](const char *target, const QByteArray &bytes) -> std::optional<double> {
                          session.run("wl-copy", {"--type", target}, bytes);
                          return std::nullopt;
                      });
        // The same copies from an owner that says when its content went on the
        // clipboard: what is left is the capture's own time (and the owner's sending).
        std::printf("Wayland data control (headless sway, an owner that tells when it set the clipboard):\n");
        measureCopies(
            brisklet, "text/plain;charset=utf-8", files, copies,
            [&](const char *target, const QByteArray &bytes) -> std::optional<double> {
                QProcess &owner = session.start(BRISKLET_CLIPBOARD_OWNER, {"offer", target});
                owner.write(bytes);
                owner.closeWriteChannel();
                QByteArray said;
                QElapsedTimer waited;
                waited.start();
                while (waited.elapsed() < 10000) {
                    owner.waitForReadyRead(5);
                    said += owner.readAllStandardOutput();
                    const qsizetype at = said.indexOf("offered ");
                    const qsizetype end = at >= 0 ? said.indexOf('\n', at) : -1;
                    if (end > 0)
                        return said.mid(at + 8, end - at - 8).toDouble();
                }
                return std::nullopt;
            },
            true);
    }
    return 0;
}
