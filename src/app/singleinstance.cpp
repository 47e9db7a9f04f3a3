// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "singleinstance.h"

#include "store/clipboardstore.h"

#include <QCryptographicHash>
#include <QLocalSocket>

#include <unistd.h>

namespace brisklet {

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {}

QString SingleInstance::displayKey(const QString &display)
{
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return display;
    QString host = display.left(colon);
    if (host == QLatin1String("unix"))
        host.clear(); // the local socket, as an empty host is
    const QString number = display.mid(colon + 1).section(QLatin1Char('.'), 0, 0);
    return host + QLatin1Char(':') + number;
}

QString SingleInstance::serverName()
{
    const auto location = ClipboardStore::defaultDatabaseURL();
    const QByteArray key = QByteArray::number(::getuid()) + '\n' +
                           displayKey(qEnvironmentVariable("DISPLAY")).toUtf8() + '\n' +
                           (location ? location->toLocalFile().toUtf8() : QByteArray());
    return QStringLiteral("com.quorvane.brisklet-") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
}

bool SingleInstance::sendToRunning(const QString &command)
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(500))
        return false;
    socket.write(command.toUtf8() + '\n');
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen(std::function<void(const QString &command)> onCommand)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(serverName())) {
        // A socket left by a process that crashed: nobody answered, so take it over.
        QLocalServer::removeServer(serverName());
        if (!m_server.listen(serverName()))
            return false;
    }
    connect(&m_server, &QLocalServer::newConnection, this, [this, onCommand] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, socket, [socket, onCommand] {
                while (socket->canReadLine())
                    onCommand(QString::fromUtf8(socket->readLine()).trimmed());
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    return true;
}

} // namespace brisklet
