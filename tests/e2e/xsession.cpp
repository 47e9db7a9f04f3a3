// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "xsession.h"

#include <QRegularExpression>

#include <QDeadlineTimer>
#include <QThread>

#include <signal.h>

namespace brisklet::test {

XSession::XSession(bool compositing, const QStringList &serverArguments)
{
    m_server = std::make_unique<QProcess>();
    // -displayfd picks a free display number and writes it to our pipe.
    m_server->start(QStringLiteral("Xvfb"),
                    QStringList{"-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"} +
                        serverArguments);
    if (!m_server->waitForStarted(5000))
        return;
    QByteArray number;
    QDeadlineTimer deadline(10000);
    while (!number.contains('\n') && !deadline.hasExpired() && m_server->state() == QProcess::Running) {
        m_server->waitForReadyRead(100);
        number += m_server->readAllStandardOutput();
    }
    if (!number.contains('\n'))
        return;
    m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    start(QStringLiteral("openbox"), {"--sm-disable"});
    if (compositing)
        start(QStringLiteral("xcompmgr"), {});
    // The window manager is up once it owns its selection.
    const QString wmSelection = QStringLiteral("WM_S0");
    for (QDeadlineTimer wmDeadline(5000); !wmDeadline.hasExpired(); QThread::msleep(20)) {
        QProcess probe;
        probe.setProcessEnvironment(environment());
        probe.start(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"});
        probe.waitForFinished(2000);
        if (probe.readAllStandardOutput().contains("window id"))
            break;
    }
}

XSession::~XSession()
{
    for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it) {
        (*it)->terminate();
        if (!(*it)->waitForFinished(2000)) {
            (*it)->kill();
            (*it)->waitForFinished(2000);
        }
    }
    if (m_server) {
        m_server->terminate();
        if (!m_server->waitForFinished(3000)) {
            m_server->kill();
            m_server->waitForFinished(2000);
        }
    }
}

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
    process->start(program, arguments);
    process->waitForStarted(5000);
    m_processes.push_back(std::move(process));
    return *m_processes.back();
}

int XSession::run(const QString &program, const QStringList &arguments, const QByteArray &input,
                  std::optional<QProcessEnvironment> env)
{
    QProcess process;
    process.setProcessEnvironment(env ? *env : environment());
    process.start(program, arguments);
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
    process.start(program, arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    return process.readAllStandardOutput();
}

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

QStringList unexpectedWarnings(const QByteArray &standardError, const QStringList &allowedPatterns)
{
    static const QStringList machineNoise{
        QStringLiteral("^QStandardPaths: XDG_RUNTIME_DIR not set"),
        QStringLiteral("^QStandardPaths: wrong permissions on runtime directory"),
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
