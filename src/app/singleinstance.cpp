// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "singleinstance.h"

#include "store/clipboardstore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstance, "brisklet.instance", QtWarningMsg)

namespace brisklet {

namespace {

constexpr auto socketPrefix = "com.quorvane.brisklet-";

QString instanceKey(bool withUser)
{
    const auto location = ClipboardStore::defaultDatabaseURL();
    const QByteArray key = (withUser ? QByteArray::number(::getuid()) + '\n' : QByteArray()) +
                           SingleInstance::displayKey(qEnvironmentVariable("DISPLAY")).toUtf8() + '\n' +
                           (location ? location->toLocalFile().toUtf8() : QByteArray());
    return QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
}

// True when something of ours listens at `path`. The connection is never waited for: a
// listener whose queue is full (an instance busy starting, or anyone who wants us to
// hang) counts as answering, and a refused or missing socket answers at once.
bool isAnswered(const QByteArray &path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    bool ours = false;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        ours = SingleInstance::peerUid(fd) == long(::getuid());
    else
        ours = errno == EAGAIN || errno == EINPROGRESS; // listening, its queue full
    ::close(fd);
    return ours;
}

// True when `path` is a socket file of this user's.
bool isOwnSocket(const QByteArray &path)
{
    struct stat status = {};
    return ::lstat(path.constData(), &status) == 0 && S_ISSOCK(status.st_mode) && status.st_uid == ::getuid();
}

// Makes `path` (its parents too) as a directory only this user may enter, or takes it
// when it is one already.
bool makePrivateDirectory(const QString &path, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    QDir().mkpath(QFileInfo(path).path());
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = QStringLiteral("%1 cannot be made: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return SingleInstance::isPrivateDirectory(path, ::getuid(), error);
}

// Removes `path` when it is a socket of this user's (never another user's file, a
// plain file or a symlink).
void removeOwnSocket(const QByteArray &path)
{
    if (isOwnSocket(path))
        ::unlink(path.constData());
}

} // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent), m_path(serverName()) {}

SingleInstance::SingleInstance(const QString &socketPath, QObject *parent) : QObject(parent), m_path(socketPath) {}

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

bool SingleInstance::isPrivateDirectory(const QString &path, uid_t owner, QString *error)
{
    struct stat status = {};
    const QByteArray native = QFile::encodeName(path);
    const auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("%1 %2").arg(path, why);
        return false;
    };
    if (::lstat(native.constData(), &status) != 0)
        return fail(QStringLiteral("cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISDIR(status.st_mode))
        return fail(QStringLiteral("is not a directory"));
    if (status.st_uid != owner)
        return fail(QStringLiteral("belongs to another user (%1)").arg(status.st_uid));
    if ((status.st_mode & 077) != 0)
        return fail(QStringLiteral("may be entered by other users (mode %1)")
                        .arg(status.st_mode & 0777, 3, 8, QLatin1Char('0')));
    return true;
}

QString SingleInstance::socketDirectory(QString *error)
{
    const uid_t uid = ::getuid();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString runtimeError;
    if (QDir::isAbsolutePath(runtime) && isPrivateDirectory(runtime, uid, &runtimeError))
        return QDir::cleanPath(runtime);
    if (!runtime.isEmpty())
        qCWarning(lcInstance).noquote() << "XDG_RUNTIME_DIR is not used:" << runtimeError;

    // Our own private directory in the temporary directory: made 0700 by us, or made
    // earlier by us and still ours and private.
    const QString fallback = QDir::tempPath() + QStringLiteral("/brisklet-%1").arg(uid);
    QString fallbackError;
    if (makePrivateDirectory(fallback, &fallbackError))
        return fallback;
    // Anyone may make that name in the temporary directory before us. The user's cache
    // directory is theirs alone: a later start finds the socket there the same way.
    qCWarning(lcInstance).noquote() << "the temporary directory is not used:" << fallbackError;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!QDir::isAbsolutePath(cache)) {
        if (error)
            *error = fallbackError;
        return {};
    }
    const QString own = QDir(cache).filePath(QStringLiteral("brisklet"));
    if (!makePrivateDirectory(own, error))
        return {};
    return own;
}

QString SingleInstance::serverName(QString *error)
{
    const QString directory = socketDirectory(error);
    if (directory.isEmpty())
        return {};
    return directory + QLatin1Char('/') + QLatin1String(socketPrefix) + instanceKey(false);
}

long SingleInstance::peerUid(qintptr socketDescriptor)
{
    ucred credentials = {};
    socklen_t size = sizeof credentials;
    if (socketDescriptor < 0 || ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return -1;
    return long(credentials.uid);
}

void SingleInstance::removeLegacySockets()
{
    const QDir temporary(QDir::tempPath());
    const QStringList names = temporary.entryList({QLatin1String(socketPrefix) + QLatin1Char('*')}, QDir::System);
    for (const QString &name : names) {
        // Another user's file there is neither touched nor connected to.
        const QByteArray path = QFile::encodeName(temporary.filePath(name));
        if (isOwnSocket(path) && !isAnswered(path))
            ::unlink(path.constData());
    }
}

bool SingleInstance::sendToRunning(const QString &command)
{
    if (m_path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(500))
        return false;
    // Commands go to this user's Brisklet only.
    if (peerUid(socket.socketDescriptor()) != long(::getuid())) {
        qCWarning(lcInstance).noquote() << m_path << "is held by another user; the command is not handed over";
        socket.abort();
        return false;
    }
    socket.write(command.toUtf8() + '\n');
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

SingleInstance::Listening SingleInstance::listen(std::function<void(const QString &command)> onCommand)
{
    if (m_path.isEmpty())
        return Listening::impossible;
    // No socket options: with them the socket is made aside and renamed into place,
    // over a live one. The directory keeps others out.
    if (!m_server.listen(m_path)) {
        const QByteArray native = QFile::encodeName(m_path);
        if (isAnswered(native))
            return Listening::anotherIsRunning;
        // A socket left by a Brisklet that was killed: nobody answers it, so take it over.
        removeOwnSocket(native);
        if (!m_server.listen(m_path)) {
            qCWarning(lcInstance).noquote() << "cannot listen on" << m_path << ":" << m_server.errorString();
            return Listening::impossible;
        }
    }
    connect(&m_server, &QLocalServer::newConnection, this, [this, onCommand] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // Only this user's processes may command it.
            if (peerUid(socket->socketDescriptor()) != long(::getuid())) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            connect(socket, &QLocalSocket::readyRead, socket, [socket, onCommand] {
                while (socket->canReadLine())
                    onCommand(QString::fromUtf8(socket->readLine()).trimmed());
            });
        }
    });
    return Listening::listening;
}

} // namespace brisklet
