// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "waylandtestsession.h"
#include "tiedprocess.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <unistd.h>

namespace brisklet::test {

namespace {

// The user a root test runs the session as.
constexpr uid_t sessionUser = 65534;

// The test counts as root by its effective user id; only then do files and processes move to the
// session user.
bool asRoot()
{
    return ::geteuid() == 0;
}

// Does nothing when not root. As root it gives the path to the session user and group, so that
// programs started through setpriv as that user can write there.
void giveToSessionUser(const QString &path)
{
    if (asRoot())
        (void)!::chown(QFile::encodeName(path).constData(), sessionUser, sessionUser);
}

} // namespace

WaylandTestSession::WaylandTestSession(Compositor compositor, const QStringList &trustedPrograms)
{
    // If either temporary directory could not be made, both displays stay empty and isValid() is
    // false.
    if (!m_runtime.isValid() || !m_files.isValid())
        return;
    // The runtime directory is made owner-only (mode 700) before it is handed over, as each
    // session's XDG_RUNTIME_DIR must be.
    QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    giveToSessionUser(m_runtime.path());
    giveToSessionUser(m_files.path());
    // findXwayland runs only once the compositor is up. Clearing both displays when either step
    // fails keeps isValid() false, rather than leaving a session with a Wayland display but no X
    // one.
    if (!startCompositor(compositor, trustedPrograms) || !findXwayland()) {
        m_waylandDisplay.clear();
        m_xDisplay.clear();
    }
}

// Writes one entry per program, numbered by its index: two programs give test-input-0.desktop and
// test-input-1.desktop. It stops with false at the first entry it cannot write, or when
// kbuildsycoca5 does not exit normally with code 0 within 60 s.
bool WaylandTestSession::trustForFakeInput(const QStringList &programs, const QProcessEnvironment &env)
{
    // KWin matches the executable of a connecting client with the Exec= line of the
    // desktop entries in its service cache.
    for (const char *directory : {".local", ".local/share"})
        makeDirectory(QLatin1String(directory)); // the session's user's, as in a real home
    // mkpath would make the parents too, but only the path it is given goes to the session user;
    // making .local and .local/share first gives each level to that user.
    const QString applications = makeDirectory(QStringLiteral(".local/share/applications"));
    for (qsizetype i = 0; i < programs.size(); ++i) {
        const QString path = QStringLiteral("%1/test-input-%2.desktop").arg(applications).arg(i);
        QFile entry(path);
        if (!entry.open(QIODevice::WriteOnly))
            return false;
        // Exec= holds the program's path in the file-name encoding; X-KDE-Wayland-Interfaces names
        // the interface KWin is to show that executable.
        entry.write("[Desktop Entry]\nType=Application\nName=Test input\nNoDisplay=true\nExec=" +
                    QFile::encodeName(programs[i]) + "\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n");
        entry.close();
        giveToSessionUser(path);
    }
    // kbuildsycoca5 runs with the session's HOME, so its cache directory there is made and handed
    // over first.
    makeDirectory(QStringLiteral(".cache"));
    QProcess cache;
    cache.setProcessEnvironment(env);
    // As root this runs as the session user too, so the cache belongs to the user KWin runs as.
    launch(cache, QStringLiteral("kbuildsycoca5"), {QStringLiteral("--noincremental")});
    return cache.waitForFinished(60000) && cache.exitStatus() == QProcess::NormalExit && cache.exitCode() == 0;
}

bool WaylandTestSession::startCompositor(Compositor compositor, const QStringList &trustedPrograms)
{
    // Starts from an empty environment, not the system one: only PATH is carried over, so the
    // compositor sees none of the caller's display or bus variables.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("HOME"), m_files.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    if (compositor != Compositor::sway) {
        // KWin and mutter talk to the rest of the desktop over the session bus.
        m_bus = std::make_unique<QProcess>();
        m_bus->setProcessEnvironment(env);
        // --print-address=1 writes the bus address on stdout; the first line read is that address,
        // and it also goes into the later environments of the session's programs.
        launch(*m_bus, QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        if (!m_bus->waitForReadyRead(30000))
            return false;
        m_busAddress = QString::fromUtf8(m_bus->readLine()).trimmed();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    }
    m_compositor = std::make_unique<QProcess>();
    QString socket;
    switch (compositor) {
    case Compositor::sway: {
        // The config forces Xwayland, so findXwayland has a server to find, and gives the headless
        // output the same 1920x1080 as the other compositors.
        const QString config = m_files.filePath(QStringLiteral("sway.cfg"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("xwayland force\noutput HEADLESS-1 resolution 1920x1080\n");
        file.close();
        // These select wlroots' headless back end, no input devices and the software pixman
        // renderer.
        env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
        env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
        env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
        m_compositor->setProcessEnvironment(env);
        // socket stays empty for sway, so found() below scans the runtime directory instead of
        // checking a fixed name.
        launch(*m_compositor, QStringLiteral("sway"), {QStringLiteral("-c"), config});
        // sway names its socket itself (wayland-1, the first name it tries, in our
        // own directory).
        break;
    }
    case Compositor::kwin: {
        // Debian's binary carries a file capability a container cannot grant; a copy has none.
        const QString binary = m_files.filePath(QStringLiteral("kwin_wayland"));
        // The copy is what gets launched below; if it fails, startup fails.
        if (!QFile::copy(QStringLiteral("/usr/bin/kwin_wayland"), binary))
            return false;
        if (!trustedPrograms.isEmpty()) {
            if (!trustForFakeInput(trustedPrograms, env))
                return false;
            // A test that drives the pointer finds each window where sway would put it:
            // filling the screen, so that the pointer anywhere off Brisklet is over it.
            const QString config = makeDirectory(QStringLiteral(".config"));
            QFile kwinrc(config + QStringLiteral("/kwinrc"));
            if (!kwinrc.open(QIODevice::WriteOnly))
                return false;
            kwinrc.write("[Windows]\nPlacement=Maximizing\n");
            kwinrc.close();
            giveToSessionUser(kwinrc.fileName());
        }
        // A fixed socket name, so found() only checks that this file exists in the runtime
        // directory.
        socket = QStringLiteral("wl-helper3-kwin");
        env.insert(QStringLiteral("KWIN_COMPOSE"), QStringLiteral("Q")); // QPainter: no GPU here
        m_compositor->setProcessEnvironment(env);
        launch(*m_compositor, binary,
               {"--virtual", "--xwayland", "--width", "1920", "--height", "1080", "--socket", socket});
        break;
    }
    case Compositor::mutter:
        socket = QStringLiteral("wl-helper3-mutter");
        m_compositor->setProcessEnvironment(env);
        launch(*m_compositor, QStringLiteral("mutter"),
               {"--wayland", "--headless", "--virtual-monitor", "1920x1080", "--wayland-display", socket});
        break;
    }
    if (!m_compositor->waitForStarted(5000))
        return false;
    // Up once its socket is there.
    const auto found = [&] {
        // With a fixed name it returns that name once the file exists. Otherwise it returns the
        // first wayland-* entry that is not a lock file: with wayland-1 and wayland-1.lock present
        // it returns wayland-1.
        if (!socket.isEmpty())
            return QFile::exists(m_runtime.filePath(socket)) ? socket : QString();
        // QDir::System is the filter that lists sockets, which are not regular files.
        const QStringList sockets = QDir(m_runtime.path()).entryList({QStringLiteral("wayland-*")}, QDir::System);
        for (const QString &name : sockets) {
            if (!name.endsWith(QLatin1String(".lock")))
                return name;
        }
        return QString();
    };
    // The wait also ends when the compositor exits, so a crash fails at once instead of after 60
    // s. found() is then called again to tell a socket from such an exit.
    if (!QTest::qWaitFor([&] { return !found().isEmpty() || m_compositor->state() != QProcess::Running; }, 60000) ||
        found().isEmpty())
        return false;
    socket = found();
    if (compositor == Compositor::mutter) {
        // A headless mutter's seat has no keyboard, and without one no client gets the
        // focus a Wayland copy needs (wl-copy says "This seat has no keyboard"). A
        // remote-desktop session, as screen-sharing tools open, adds a virtual one once
        // it has pressed a key; it lasts as long as the program that opened it.
        static const char *const keyboard = R"py(
import sys, time
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
name = "org.gnome.Mutter.RemoteDesktop"
for attempt in range(100):  # mutter takes its bus name a moment after its socket
    try:
        desktop = Gio.DBusProxy.new_sync(bus, 0, None, name, "/org/gnome/Mutter/RemoteDesktop", name, None)
        path = desktop.call_sync("CreateSession", None, 0, -1, None).unpack()[0]
        break
    except GLib.Error:
        time.sleep(0.1)
session = Gio.DBusProxy.new_sync(bus, 0, None, name, path, name + ".Session", None)
session.call_sync("Start", None, 0, -1, None)
for pressed in (True, False):
    session.call_sync("NotifyKeyboardKeysym", GLib.Variant("(ub)", (0xffe1, pressed)), 0, -1, None)
print("ready", flush=True)
sys.stdin.read()
)py";
        QProcessEnvironment clientEnv = env;
        clientEnv.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
        // start() keeps the helper in m_processes, so it, and with it the virtual keyboard, lives
        // until the destructor. The script's blocking read of stdin keeps it running.
        QProcess &helper =
            start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(keyboard)}, clientEnv);
        // Waits for a line or for the helper to exit. Any first line but "ready", or none, fails
        // startup and logs the helper's standard error.
        if (!QTest::qWaitFor([&] { return helper.canReadLine() || helper.state() != QProcess::Running; }, 60000) ||
            !helper.readLine().startsWith("ready")) {
            qWarning() << "no keyboard for mutter:" << helper.readAllStandardError();
            return false;
        }
    }
    // Set only once everything has succeeded; isValid() depends on it.
    m_waylandDisplay = socket;
    return true;
}

bool WaylandTestSession::findXwayland()
{
    // The Xwayland whose environment names our runtime directory; its command line
    // holds its display and, where it has one, its authority file.
    const QByteArray ours = "XDG_RUNTIME_DIR=" + QFile::encodeName(m_runtime.path());
    return QTest::qWaitFor(
        [&] {
            // Entries that are not processes have no comm file or another name, and are skipped.
            for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
                QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
                // The name alone could match another session's Xwayland; the environment check
                // ties it to this session's own runtime directory.
                if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "Xwayland")
                    continue;
                QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
                if (!environ.open(QIODevice::ReadOnly) || !environ.readAll().split('\0').contains(ours))
                    continue;
                QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
                if (!cmdline.open(QIODevice::ReadOnly))
                    continue;
                // Arguments are NUL-separated. The one starting with ':' is the display, e.g.
                // ":1", and the word after -auth is the authority file.
                const QList<QByteArray> arguments = cmdline.readAll().split('\0');
                for (qsizetype i = 0; i < arguments.size(); ++i) {
                    if (arguments[i].startsWith(':'))
                        m_xDisplay = QString::fromLocal8Bit(arguments[i]);
                    else if (arguments[i] == "-auth" && i + 1 < arguments.size())
                        m_xAuthority = QString::fromLocal8Bit(arguments[i + 1]);
                }
                // With no display argument the result is false, and qWaitFor polls again until the
                // 60 s run out.
                return !m_xDisplay.isEmpty();
            }
            return false;
        },
        60000);
}

// Test programs end first, newest first, then the compositor, then the bus, so each process
// outlives the processes that depend on it.
WaylandTestSession::~WaylandTestSession()
{
    for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it)
        endTied(**it, 2000);
    for (QProcess *process : {m_compositor.get(), m_bus.get()}) {
        if (process)
            endTied(*process, 3000);
    }
}

// Starts from the system environment and overrides the session's variables. XAUTHORITY and the bus
// address are set only when known: sway gets no bus, and Xwayland may have no -auth.
QProcessEnvironment WaylandTestSession::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandDisplay);
    env.insert(QStringLiteral("DISPLAY"), m_xDisplay);
    if (!m_xAuthority.isEmpty())
        env.insert(QStringLiteral("XAUTHORITY"), m_xAuthority);
    if (!m_busAddress.isEmpty())
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    env.insert(QStringLiteral("HOME"), m_files.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_files.filePath(QStringLiteral("config")));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

QString WaylandTestSession::makeDirectory(const QString &name)
{
    const QString path = m_files.filePath(name);
    QDir().mkpath(path);
    giveToSessionUser(path);
    return path;
}

// As root the program runs under setpriv with the session user's real and effective ids and no
// supplementary groups. Otherwise it runs directly.
void WaylandTestSession::launch(QProcess &process, const QString &program, const QStringList &arguments) const
{
    if (!asRoot()) {
        startTied(process, program, arguments);
        return;
    }
    // A change of user clears the death signal startTied set: setpriv sets it again.
    const QString id = QString::number(sessionUser);
    // e.g. launch(p, "sway", {"-c", cfg}) as root runs: setpriv --reuid=65534 --regid=65534
    // --clear-groups --pdeathsig keep -- sway -c cfg.
    startTied(process, QStringLiteral("setpriv"),
              QStringList{"--reuid=" + id, "--regid=" + id, "--clear-groups", "--pdeathsig", "keep", "--", program} +
                  arguments);
}

// m_processes holds unique_ptrs, so the returned reference stays valid when the vector grows,
// until the destructor.
QProcess &WaylandTestSession::start(const QString &program, const QStringList &arguments,
                                    const QProcessEnvironment &environment)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    launch(*process, program, arguments);
    process->waitForStarted(5000);
    m_processes.push_back(std::move(process));
    return *m_processes.back();
}

// Closing the write channel gives the program end of file after input, so a program that reads
// stdin to its end can finish. Returns -1 when it does not start, or when it is killed after 10 s.
int WaylandTestSession::run(const QString &program, const QStringList &arguments, const QByteArray &input)
{
    QProcess process;
    process.setProcessEnvironment(environment());
    launch(process, program, arguments);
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

// Stdin is closed at once. On a timeout the program is killed and whatever it printed before is
// returned.
QByteArray WaylandTestSession::output(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessEnvironment(environment());
    launch(process, program, arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    return process.readAllStandardOutput();
}

} // namespace brisklet::test
