// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace brisklet::test {

// A private headless Wayland compositor (sway, KWin or mutter) with its Xwayland, and the
// programs a test runs in it as a user of that session would; everything is stopped when
// the session goes. Compositors refuse to run as root (sway), so when the tests run as
// root the session and its programs run as an unprivileged user (nobody), each session
// with its own mode-700 XDG_RUNTIME_DIR; KWin and mutter get a private session bus.
class WaylandTestSession {
public:
    enum class Compositor { sway, kwin, mutter };

    // `trustedPrograms` (absolute paths): executables KWin shows its fake-input interface
    // to (a test's input driver, or Brisklet as an installed one is); KWin trusts a program
    // whose desktop entry names the interface.
    explicit WaylandTestSession(Compositor compositor = Compositor::sway, const QStringList &trustedPrograms = {});
    ~WaylandTestSession();
    WaylandTestSession(const WaylandTestSession &) = delete;
    WaylandTestSession &operator=(const WaylandTestSession &) = delete;

    bool isValid() const { return !m_waylandDisplay.isEmpty() && !m_xDisplay.isEmpty(); }
    QString waylandDisplay() const { return m_waylandDisplay; }
    QString runtimeDirectory() const { return m_runtime.path(); }
    // The environment of a program in the session: its Wayland and X displays.
    QProcessEnvironment environment() const;

    // A new directory the session's user owns (data directories, files to copy).
    QString makeDirectory(const QString &name);

    // Starts a program in the session as its user; it is killed with the session.
    QProcess &start(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment);
    QProcess &start(const QString &program, const QStringList &arguments)
    {
        return start(program, arguments, environment());
    }
    // Runs a program to its end (at most 10 s), feeding it `input`; returns its exit code.
    int run(const QString &program, const QStringList &arguments, const QByteArray &input = {});
    // Runs a program to its end (at most 10 s) and returns what it printed.
    QByteArray output(const QString &program, const QStringList &arguments);

private:
    void launch(QProcess &process, const QString &program, const QStringList &arguments) const;
    bool startCompositor(Compositor compositor, const QStringList &trustedPrograms);
    // Desktop entries that let KWin show org_kde_kwin_fake_input to `programs`, in the
    // service cache KWin reads (kbuildsycoca5), made before KWin starts.
    bool trustForFakeInput(const QStringList &programs, const QProcessEnvironment &env);
    // Finds the compositor's Xwayland: its display and authority file.
    bool findXwayland();

    QTemporaryDir m_runtime;
    QTemporaryDir m_files;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_compositor;
    QString m_busAddress;
    QString m_xAuthority;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    QString m_waylandDisplay;
    QString m_xDisplay;
};

} // namespace brisklet::test
