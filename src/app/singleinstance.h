// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>
#include <sys/types.h>

namespace brisklet {

// One Brisklet per user, X display and data directory. A second process hands its
// command ("briskletShowPanel", "briskletShowSettings") to the first over a local
// socket and exits.
//
// The socket lives in a directory only this user can enter: $XDG_RUNTIME_DIR when it is
// one (owned by the user, mode 0700), else a directory of our own in the temporary
// directory that is created 0700 and checked the same way, else (when someone else took
// that name first) one in the user's cache directory. Both ends check who is at the
// other end (SO_PEERCRED): a command is taken from, and handed to, this user only.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    // Whether the socket is this user's: listening, another of ours answering, or
    // no safe place for it.
    enum class Listening { listening, anotherIsRunning, impossible };

    explicit SingleInstance(QObject *parent = nullptr);
    // An instance on the given socket path (for tests; the directory is not checked).
    explicit SingleInstance(const QString &socketPath, QObject *parent = nullptr);
    // The socket path for this user, display and data directory; empty when there is
    // no private directory to put it in (the reason is in `error`).
    static QString serverName(QString *error = nullptr);
    // The private directory sockets go in (created when it is the fallback); empty with
    // the reason in `error` when neither candidate is safe.
    static QString socketDirectory(QString *error = nullptr);
    // True when `path` is a real directory (no symlink) owned by `owner` that no one
    // else may enter or write (no group or other permission bits).
    static bool isPrivateDirectory(const QString &path, uid_t owner, QString *error = nullptr);
    // The X display a DISPLAY value names, without its screen: ":0", ":0.0" and
    // "unix:0.1" are all ":0"; a remote host is kept ("localhost:10").
    static QString displayKey(const QString &display);
    // The user id of the process at the other end of a connected local socket, or -1.
    static long peerUid(qintptr socketDescriptor);
    // Removes the sockets earlier versions left in the shared temporary directory
    // (this user's, with nobody listening). Never waits on a socket, and never connects
    // to another user's.
    static void removeLegacySockets();

    // True when a running instance of this user took the command (empty: nothing to
    // hand over).
    bool sendToRunning(const QString &command);
    // Listens for commands of later processes. A socket of ours that nobody answers any
    // more (a killed Brisklet's) is removed first.
    Listening listen(std::function<void(const QString &command)> onCommand);

private:
    QString m_path;
    QLocalServer m_server;
};

} // namespace brisklet
