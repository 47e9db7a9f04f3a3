// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace brisklet {

// The program that really made a copy, found from the process that owns the clipboard:
// command-line copies go through a helper (xclip, xsel, wl-copy, often under a shell),
// and the program behind it is the first process up its parent chain that is none of
// those (scrot, keepassxc-cli, git, or the terminal of an interactive shell).
struct CopyingProgram {
    qint64 processId = 0;
    QString name; // its program name (a script's name for an interpreter running one)
    // Every program name met on the way from the owner to it, and, where the owner was
    // a helper whose parent was gone, the other programs of its process group: what the
    // owner may have copied for.
    QStringList related;
};

// Reads processes from a /proc file system (another root for tests).
class ProcessTree final {
public:
    explicit ProcessTree(QString procRoot = QStringLiteral("/proc"));

    // The program behind clipboard owner `ownerId` (its process id as the X server
    // knows it); nullopt when that process and any helper it forked are gone, or only
    // helpers are found. A helper that forked into the background (xclip does) leaves
    // its parent dead: its child is found beside it, and its process group tells what
    // started it. Reads a bounded number of processes.
    std::optional<CopyingProgram> copyingProgram(qint64 ownerId) const;

    // The program name of a process: the base name of its first argument, or of the
    // script an interpreter runs; the kernel's short name when it has no arguments
    // left (a zombie). Empty when the process is gone.
    QString programName(qint64 processId) const;

    // Clipboard tools, shells and launchers that copy on another program's behalf.
    static bool isClipboardHelper(const QString &programName);

private:
    struct Status {
        qint64 parent = 0;
        qint64 group = 0;
        qint64 session = 0;
        QString shortName; // the kernel's comm
    };
    std::optional<Status> status(qint64 processId) const;
    // Up the parent chain from `start` to the first process that is no helper.
    std::optional<CopyingProgram> climb(qint64 start, QStringList related) const;

    QString m_root;
};

} // namespace brisklet
