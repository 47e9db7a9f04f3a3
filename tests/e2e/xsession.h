// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

namespace brisklet::test {

// The deadline (ms) of a wait for something that should happen: a copy stored, a window
// shown. A loaded machine (the suite beside a build) can take many times what a quiet one
// takes, and a long deadline costs nothing when the thing happens.
constexpr int eventually = 60000;

// The window managers a session can run: openbox, Xfce's xfwm4 and GNOME's mutter
// (an X11 window and compositing manager). The last two get a private session bus.
enum class WindowManager { openbox, xfwm4, mutter };

struct XSessionOptions {
    bool compositing = false;    // a compositing manager (mutter is its own)
    QStringList serverArguments; // to Xvfb, e.g. {"-extension", "XTEST"} for a server without XTEST
    WindowManager windowManager = WindowManager::openbox;
    QSize screenSize{1920, 1080};
    // Monitors the screen is split into (xrandr --setmonitor), left to right; none: one.
    QList<QRect> monitors;
};

// A private X display (Xvfb) with a window manager, and the processes a test starts
// on it; everything is stopped when the session goes.
class XSession {
public:
    explicit XSession(bool compositing = false, const QStringList &serverArguments = {})
        : XSession([&] {
            XSessionOptions options;
            options.compositing = compositing;
            options.serverArguments = serverArguments;
            return options;
        }())
    {
    }
    explicit XSession(const XSessionOptions &options);
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    bool isValid() const { return !m_display.isEmpty(); }
    QString display() const { return m_display; }
    QProcessEnvironment environment() const;

    // Starts a program on the display; it is killed with the session.
    QProcess &start(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment);
    QProcess &start(const QString &program, const QStringList &arguments)
    {
        return start(program, arguments, environment());
    }
    // Runs a program to its end (at most 10 s), feeding it `input`; returns its exit code.
    int run(const QString &program, const QStringList &arguments, const QByteArray &input = {},
            std::optional<QProcessEnvironment> environment = std::nullopt);

    // Runs a program to its end (at most 10 s) and returns what it printed.
    QByteArray output(const QString &program, const QStringList &arguments);
    // The class (second WM_CLASS string) of the active window; empty when none.
    QString activeWindowClass();

private:
    bool startWindowManager(const XSessionOptions &options);

    std::unique_ptr<QProcess> m_server;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    QString m_display;
    // The programs' configuration home: what they write there (an autostart entry) stays
    // out of the user's own.
    QTemporaryDir m_configHome;
};

// The lines of a program's standard error that nobody expected: everything but the
// noise of the test machine itself (no runtime directory, no session bus) and the
// patterns a test allows.
QStringList unexpectedWarnings(const QByteArray &standardError, const QStringList &allowedPatterns = {});

} // namespace brisklet::test
