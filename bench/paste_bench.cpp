// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
// Times a paste keystroke until its text is in a text field (a Qt line edit that prints
// every change): through XTEST on a private Xvfb with openbox, through the virtual
// keyboard on a headless sway and through KWin's fake input on a headless KWin, the
// field a native Wayland window there. The clock runs from the moment the back end is
// asked for the keystroke (a line to the program that holds it, as Brisklet does) to
// the field's line.
//   paste_bench KEYSTROKE_PROGRAM TARGET_PROGRAM [--runs=N]
#include "waylandtestsession.h"
#include "xsession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace brisklet::test;

namespace {

struct Lines {
    explicit Lines(QProcess &process) : process(process) {}
    bool waitFor(const std::function<bool(const QString &)> &wanted, int ms)
    {
        return QTest::qWaitFor(
            [&] {
                while (process.canReadLine()) {
                    const QString line = QString::fromUtf8(process.readLine()).trimmed();
                    if (wanted(line))
                        return true;
                }
                return false;
            },
            ms);
    }
    bool waitForLine(const QString &line, int ms = 10000)
    {
        return waitFor([&](const QString &seen) { return seen == line; }, ms);
    }
    QProcess &process;
};

// Keystrokes until the field shows the text `runs` times; prints the figures.
bool measure(const char *label, QProcess &keystrokes, QProcess &target, int runs)
{
    Lines field(target);
    Lines sender(keystrokes);
    if (!field.waitForLine("shown") ||
        !sender.waitFor([](const QString &l) { return l.startsWith("path: "); }, 10000)) {
        std::fprintf(stderr, "%s: the field or the keystroke program did not start\n", label);
        return false;
    }
    const auto pasted = [](const QString &line) { return line.startsWith("text: "); };
    // The field takes the focus once it has drawn: the first keystrokes may go nowhere.
    if (!QTest::qWaitFor(
            [&] {
                keystrokes.write("Ctrl+V\n");
                return field.waitFor(pasted, 500);
            },
            15000)) {
        std::fprintf(stderr, "%s: no paste reached the field\n", label);
        return false;
    }
    QTest::qWait(300); // the warm-up's stragglers
    while (target.canReadLine())
        target.readLine();
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        keystrokes.write("Ctrl+V\n");
        if (!field.waitFor(pasted, 5000)) {
            std::fprintf(stderr, "%s: paste %d did not arrive\n", label, run + 1);
            return false;
        }
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        QTest::qWait(50);
    }
    std::sort(times.begin(), times.end());
    const auto at = [&](double share) { return times[std::min(times.size() - 1, size_t(share * times.size()))]; };
    std::printf("%-40s median %6.1f ms   p90 %6.1f ms   max %6.1f ms   (%d pastes)\n", label, at(0.5), at(0.9),
                times.back(), runs);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: paste_bench KEYSTROKE_PROGRAM TARGET_PROGRAM [--runs=N]\n");
        return 2;
    }
    const QString keystrokeProgram = QString::fromLocal8Bit(argv[1]);
    const QString targetProgram = QString::fromLocal8Bit(argv[2]);
    int runs = 30;
    for (const QString &arg : app.arguments()) {
        if (arg.startsWith("--runs="))
            runs = std::max(1, arg.section('=', 1).toInt());
    }
    const QString text = QStringLiteral("pasted");
    bool ok = true;
    {
        XSession session;
        if (!session.isValid()) {
            std::fprintf(stderr, "Xvfb did not start\n");
            return 1;
        }
        QProcess &target = session.start(targetProgram, {});
        session.run("xclip", {"-selection", "clipboard", "-i"}, text.toUtf8());
        QProcess &keystrokes = session.start(keystrokeProgram, {"--xtest"});
        ok &= measure("X11 (Xvfb, openbox), XTEST:", keystrokes, target, runs);
    }
    for (const auto compositor : {WaylandTestSession::Compositor::sway, WaylandTestSession::Compositor::kwin}) {
        const bool sway = compositor == WaylandTestSession::Compositor::sway;
        WaylandTestSession session(compositor, {keystrokeProgram});
        if (!session.isValid()) {
            std::fprintf(stderr, "%s did not start\n", sway ? "sway" : "KWin");
            return 1;
        }
        QProcessEnvironment native = session.environment();
        native.insert("QT_QPA_PLATFORM", "wayland");
        QProcess &target = session.start(targetProgram, {}, native);
        session.run("wl-copy", {text});
        QProcess &keystrokes = session.start(keystrokeProgram, {}, native);
        ok &= measure(sway ? "Wayland (headless sway), virtual keyboard:" : "Wayland (headless KWin), fake input:",
                      keystrokes, target, runs);
    }
    return ok ? 0 : 1;
}
