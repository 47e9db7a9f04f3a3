// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "platform/copyingprogram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace brisklet {

namespace {

// How far a parent chain is followed, how far past a dead owner its forked child is
// looked for, and how many processes a process group search reads.
constexpr int maximumChain = 32;
constexpr int forkWindow = 64;
constexpr int maximumScanned = 4096;

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    return file.read(64 * 1024);
}

bool isShell(const QString &name)
{
    static const QStringList shells{"sh", "bash", "dash", "zsh", "fish", "ksh", "mksh", "tcsh", "csh", "busybox"};
    return shells.contains(name);
}

// The programs that hold a copy for another one, and may fork to do so.
bool isClipboardTool(const QString &name)
{
    static const QStringList tools{"xclip", "xsel", "wl-copy", "xcopy"};
    return tools.contains(name);
}

bool isInterpreter(const QString &name)
{
    static const QStringList interpreters{"perl", "ruby", "node", "nodejs", "env", "lua", "php"};
    return isShell(name) || interpreters.contains(name) || name.startsWith(QLatin1String("python"));
}

} // namespace

ProcessTree::ProcessTree(QString procRoot) : m_root(std::move(procRoot)) {}

bool ProcessTree::isClipboardHelper(const QString &programName)
{
    static const QStringList launchers{"env", "setsid", "nohup", "timeout", "xargs", "sudo", "doas", "flock"};
    return programName.isEmpty() || isClipboardTool(programName) || launchers.contains(programName) ||
           isShell(programName);
}

std::optional<ProcessTree::Status> ProcessTree::status(qint64 processId) const
{
    if (processId <= 0)
        return std::nullopt;
    // "pid (comm) state ppid pgrp session ...": the name may hold spaces and brackets.
    const QByteArray stat = readSmallFile(QStringLiteral("%1/%2/stat").arg(m_root).arg(processId));
    const qsizetype open = stat.indexOf('(');
    const qsizetype close = stat.lastIndexOf(')');
    if (open < 0 || close < open)
        return std::nullopt;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 4)
        return std::nullopt;
    return Status{fields[1].toLongLong(), fields[2].toLongLong(), fields[3].toLongLong(),
                  QString::fromUtf8(stat.mid(open + 1, close - open - 1))};
}

QString ProcessTree::programName(qint64 processId) const
{
    const std::optional<Status> found = status(processId);
    if (!found)
        return {};
    const QList<QByteArray> arguments =
        readSmallFile(QStringLiteral("%1/%2/cmdline").arg(m_root).arg(processId)).split('\0');
    if (arguments.isEmpty() || arguments.first().isEmpty())
        return found->shortName;
    auto baseName = [](const QByteArray &argument) {
        QString name = QFileInfo(QString::fromLocal8Bit(argument)).fileName();
        if (name.startsWith(QLatin1Char('-')))
            name.remove(0, 1); // a login shell
        return name;
    };
    const QString program = baseName(arguments.first());
    if (!isInterpreter(program))
        return program;
    // A script's interpreter is named by the script; one given a command (-c) stays itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QByteArray &argument = arguments[i];
        if (argument == "-c" || argument == "-e" || argument == "-m" || argument.isEmpty())
            break;
        if (!argument.startsWith('-')) {
            const QString script = baseName(argument);
            // env's first word is the program it starts, which may be an interpreter too.
            if (program == QLatin1String("env") && isInterpreter(script))
                continue;
            return script;
        }
    }
    return program;
}

std::optional<CopyingProgram> ProcessTree::climb(qint64 start, QStringList related) const
{
    qint64 current = start;
    for (int step = 0; step < maximumChain && current > 1; ++step) {
        const std::optional<Status> found = status(current);
        if (!found)
            return std::nullopt;
        const QString name = programName(current);
        related << name;
        if (!isClipboardHelper(name))
            return CopyingProgram{current, name, related};
        current = found->parent;
    }
    return std::nullopt;
}

std::optional<CopyingProgram> ProcessTree::copyingProgram(qint64 ownerId) const
{
    // The owner itself, running or not yet collected by its parent (a zombie still
    // names its parent).
    if (status(ownerId)) {
        if (auto program = climb(ownerId, {}))
            return program;
        // It exited while it was read: its forked child may stand in for it.
    }
    // A helper that forked into the background: the owner (the parent) exited at once
    // and its parent collected it. The child, which holds the connection, came right
    // after it.
    std::optional<qint64> child;
    std::optional<Status> childStatus;
    for (qint64 candidate = ownerId + 1; candidate <= ownerId + forkWindow; ++candidate) {
        childStatus = status(candidate);
        if (childStatus && isClipboardTool(programName(candidate))) {
            child = candidate;
            break;
        }
    }
    if (!child)
        return std::nullopt;
    const QString childName = programName(*child);
    // Its process group is the job that ran it: the latest program started in it before
    // the helper started it, and the group's others may have copied through it.
    QStringList related{childName};
    qint64 latest = 0;
    int scanned = 0;
    const QStringList entries = QDir(m_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 id = entry.toLongLong(&numeric);
        if (!numeric || id == *child)
            continue;
        if (++scanned > maximumScanned)
            break;
        const std::optional<Status> member = status(id);
        if (!member || member->group != childStatus->group)
            continue;
        const QString name = programName(id);
        if (!isClipboardHelper(name)) {
            related << name;
            if (id < ownerId && id > latest)
                latest = id;
        }
    }
    if (latest != 0) {
        if (auto program = climb(latest, {})) {
            related.append(program->related);
            related.removeDuplicates();
            program->related = related;
            return program;
        }
    }
    // A job of helpers alone (a pipeline typed in a shell), or one whose program has
    // exited already: its session's shell started it, and the terminal that shell runs
    // in is the program.
    if (childStatus->session != *child && status(childStatus->session)) {
        if (auto program = climb(childStatus->session, {})) {
            related.append(program->related);
            related.removeDuplicates();
            program->related = related;
            return program;
        }
    }
    return std::nullopt;
}

} // namespace brisklet
