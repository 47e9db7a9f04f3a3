// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "xsession.h"
#include "tiedprocess.h"

#include <QRegularExpression>

#include <QDeadlineTimer>
#include <QThread>

#include <signal.h>

namespace brisklet::test {

// Any failed step returns with m_display empty, so isValid() is false.
XSession::XSession(const XSessionOptions &options)
{
    m_server = std::make_unique<QProcess>();
    // -displayfd picks a free display number and writes it to our pipe.
    const QString screen = QStringLiteral("%1x%2x24").arg(options.screenSize.width()).arg(options.screenSize.height());
    // -displayfd 1 makes Xvfb write the display number it picks to its stdout, which is read
    // below. serverArguments come last, after the fixed options.
    startTied(*m_server, QStringLiteral("Xvfb"),
              QStringList{"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"} +
                  options.serverArguments);
    if (!m_server->waitForStarted(5000))
        return;
    QByteArray number;
    QDeadlineTimer deadline(60000); // a loaded machine is slow to start it; no cost otherwise
    // Reads in 100 ms steps until a whole line has arrived, and stops early if Xvfb exits.
    while (!number.contains('\n') && !deadline.hasExpired() && m_server->state() == QProcess::Running) {
        m_server->waitForReadyRead(100);
        number += m_server->readAllStandardOutput();
    }
    if (!number.contains('\n'))
        return;
    // e.g. "1\n" gives ":1".
    m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    // Monitors first: programs read them when they start.
    for (qsizetype i = 0; i < options.monitors.size(); ++i) {
        // Millimetres are pixels × 25.4 / 96, in integers: a 960x1080 monitor at +960+0 gives
        // "960/254x1080/285+960+0".
        const QRect &m = options.monitors[i];
        // name w/mmw x h/mmh +x+y, at 96 dpi; the first one keeps the screen's output.
        const QString geometry = QStringLiteral("%1/%2x%3/%4+%5+%6")
                                     .arg(m.width())
                                     .arg(m.width() * 254 / 960)
                                     .arg(m.height())
                                     .arg(m.height() * 254 / 960)
                                     .arg(m.x())
                                     .arg(m.y());
        // run() uses environment(), which already names the new display; any monitor xrandr
        // rejects fails the session.
        if (run(QStringLiteral("xrandr"), {"--setmonitor", QStringLiteral("monitor%1").arg(i), geometry,
                                           i == 0 ? QStringLiteral("screen") : QStringLiteral("none")}) != 0) {
            m_display.clear();
            return;
        }
    }
    if (!startWindowManager(options))
        m_display.clear();
}

bool XSession::startWindowManager(const XSessionOptions &options)
{
    QProcessEnvironment env = environment();
    if (options.windowManager != WindowManager::openbox) {
        // xfwm4 reads its settings over the session bus (xfconf); mutter wants one too.
        QProcess &bus = start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        if (!bus.waitForReadyRead(30000))
            return false;
        // Only the window manager's env gets the bus. environment() has none, so xcompmgr and
        // later programs see no bus.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(bus.readLine()).trimmed());
        env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1")); // no accessibility bus to start
    }
    switch (options.windowManager) {
    case WindowManager::openbox: start(QStringLiteral("openbox"), {"--sm-disable"}, env); break;
    case WindowManager::xfwm4: start(QStringLiteral("xfwm4"), {"--compositor=off", "--sm-client-disable"}, env); break;
    case WindowManager::mutter: start(QStringLiteral("mutter"), {"--x11", "--replace", "--sm-disable"}, env); break;
    }
    if (options.compositing && options.windowManager != WindowManager::mutter)
        start(QStringLiteral("xcompmgr"), {});
    // The window manager is up once it announces itself on the root window.
    for (QDeadlineTimer wmDeadline(60000); !wmDeadline.hasExpired(); QThread::msleep(20)) {
        QProcess probe;
        probe.setProcessEnvironment(environment());
        probe.start(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"});
        probe.waitForFinished(2000);
        // xprop shows a window id once the window manager has set _NET_SUPPORTING_WM_CHECK on the
        // root.
        if (probe.readAllStandardOutput().contains("window id"))
            return true;
    }
    return false;
}

// Started programs end newest first; Xvfb ends last, after its clients.
XSession::~XSession()
{
    for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it)
        endTied(**it, 2000);
    if (m_server)
        endTied(*m_server, 3000);
}

// Removing WAYLAND_DISPLAY and forcing xcb keeps Qt programs on this X display even when the tests
// run inside a Wayland session.
QProcessEnvironment XSession::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_configHome.path());
    return env;
}

QProcess &XSession::start(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    startTied(*process, program, arguments);
    process->waitForStarted(5000);
    m_processes.push_back(std::move(process));
    return *m_processes.back();
}

// When env is given it replaces environment() whole. Returns -1 when the program does not start,
// or when it is killed after 10 s.
int XSession::run(const QString &program, const QStringList &arguments, const QByteArray &input,
                  std::optional<QProcessEnvironment> env)
{
    QProcess process;
    process.setProcessEnvironment(env ? *env : environment());
    startTied(process, program, arguments);
    if (!process.waitForStarted(5000))
        return -1;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitCode();
}

QByteArray XSession::output(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessEnvironment(environment());
    startTied(process, program, arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    return process.readAllStandardOutput();
}

// The window id is the first comma-separated word after '#'. WM_CLASS split at quotes gives
// ["WM_CLASS(STRING) = ", "paste_target", ", ", "Paste_target", ""], so parts[3] is
// "Paste_target". Fewer than four parts gives an empty class.
QString XSession::activeWindowClass()
{
    // _NET_ACTIVE_WINDOW(WINDOW): window id # 0x600005
    const QByteArray active =
        output(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    const qsizetype hash = active.indexOf('#');
    if (hash < 0)
        return {};
    const QString window = QString::fromLatin1(active.mid(hash + 1).trimmed().split(',').first());
    // WM_CLASS(STRING) = "paste_target", "Paste_target"
    const QString wmClass =
        QString::fromUtf8(output(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_CLASS")}));
    const QStringList parts = wmClass.split(QLatin1Char('"'));
    return parts.size() >= 4 ? parts[3] : QString();
}

// Skips empty lines. A line is kept when none of the machine-noise or allowed patterns match it
// anywhere, so an unanchored allowed pattern matches mid-line.
QStringList unexpectedWarnings(const QByteArray &standardError, const QStringList &allowedPatterns)
{
    static const QStringList machineNoise{
        QStringLiteral("^QStandardPaths: XDG_RUNTIME_DIR not set"),
        QStringLiteral("^QStandardPaths: wrong permissions on runtime directory"),
        // Not a warning: which clipboard the program reads, said once at start.
        QStringLiteral("^brisklet\\.clipboard: "),
        // Nor how it pastes.
        QStringLiteral("^brisklet\\.input: "),
    };
    QList<QRegularExpression> allowed;
    for (const QString &pattern : machineNoise + allowedPatterns)
        allowed << QRegularExpression(pattern);
    QStringList unexpected;
    for (const QString &line : QString::fromUtf8(standardError).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (std::none_of(allowed.begin(), allowed.end(),
                         [&](const QRegularExpression &re) { return re.match(line).hasMatch(); }))
            unexpected << line;
    }
    return unexpected;
}

} // namespace brisklet::test
