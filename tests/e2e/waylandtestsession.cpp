// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "waylandtestsession.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <unistd.h>

namespace brisklet::test {

namespace {

// The user a root test runs the session as.
constexpr uid_t sessionUser = 65534;

bool asRoot()
{
    return ::geteuid() == 0;
}

void giveToSessionUser(const QString &path)
{
    if (asRoot())
        (void)!::chown(QFile::encodeName(path).constData(), sessionUser, sessionUser);
}

} // namespace

WaylandTestSession::WaylandTestSession(Compositor)
{
    if (!m_runtime.isValid() || !m_files.isValid())
        return;
    QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    giveToSessionUser(m_runtime.path());
    giveToSessionUser(m_files.path());

    // The session's environment, as the compositor's own programs see it, is written
    // by the compositor once its Xwayland is running.
    const QString environmentFile = m_files.filePath(QStringLiteral("environment"));
    const QString config = m_files.filePath(QStringLiteral("sway.cfg"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write("xwayland force\n"
               "output HEADLESS-1 resolution 1920x1080\n");
    file.write("exec sh -c 'env > " + QFile::encodeName(environmentFile) + ".part && mv " +
               QFile::encodeName(environmentFile) + ".part " + QFile::encodeName(environmentFile) + "'\n");
    file.close();

    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("HOME"), m_files.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    m_compositor = std::make_unique<QProcess>();
    m_compositor->setProcessEnvironment(env);
    launch(*m_compositor, QStringLiteral("sway"), {QStringLiteral("-c"), config});
    if (!m_compositor->waitForStarted(5000))
        return;
    // Up once it has written its environment (its socket and Xwayland's display exist).
    if (!QTest::qWaitFor([&] { return QFile::exists(environmentFile) || m_compositor->state() != QProcess::Running; },
                         20000))
        return;
    QFile written(environmentFile);
    if (!written.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : written.readAll().split('\n')) {
        if (line.startsWith("WAYLAND_DISPLAY="))
            m_waylandDisplay = QString::fromLocal8Bit(line.mid(16));
        else if (line.startsWith("DISPLAY="))
            m_xDisplay = QString::fromLocal8Bit(line.mid(8));
    }
}

WaylandTestSession::~WaylandTestSession()
{
    for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it) {
        (*it)->terminate();
        if (!(*it)->waitForFinished(2000)) {
            (*it)->kill();
            (*it)->waitForFinished(2000);
        }
    }
    if (m_compositor) {
        m_compositor->terminate();
        if (!m_compositor->waitForFinished(3000)) {
            m_compositor->kill();
            m_compositor->waitForFinished(2000);
        }
    }
}

QProcessEnvironment WaylandTestSession::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandDisplay);
    env.insert(QStringLiteral("DISPLAY"), m_xDisplay);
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

void WaylandTestSession::launch(QProcess &process, const QString &program, const QStringList &arguments) const
{
    if (!asRoot()) {
        process.start(program, arguments);
        return;
    }
    const QString id = QString::number(sessionUser);
    process.start(QStringLiteral("setpriv"),
                  QStringList{"--reuid=" + id, "--regid=" + id, "--clear-groups", "--", program} + arguments);
}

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
