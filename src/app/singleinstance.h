// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>

namespace brisklet {

// One Brisklet per user, X display and data directory. A second process hands its
// command ("briskletShowPanel", "briskletShowSettings") to the first over a local
// socket and exits.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QObject *parent = nullptr);
    // The socket name for this user, display and data directory.
    static QString serverName();
    // The X display a DISPLAY value names, without its screen: ":0", ":0.0" and
    // "unix:0.1" are all ":0"; a remote host is kept ("localhost:10").
    static QString displayKey(const QString &display);
    // True when a running instance took the command (empty: nothing to hand over).
    bool sendToRunning(const QString &command);
    // Listens for commands of later processes; false when that is impossible.
    bool listen(std::function<void(const QString &command)> onCommand);

private:
    QLocalServer m_server;
};

} // namespace brisklet
