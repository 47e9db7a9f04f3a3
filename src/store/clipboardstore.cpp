// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "clipboardstore.h"

#include "filemodes.h"

#include "migrations.h"
#include "recordcolumns.h"
#include "sqlite.h"
#include "storesql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brisklet {

namespace {

const QString imagesFolder = QStringLiteral("Images");
const QString thumbnailsFolder = QStringLiteral("Thumbnails");
const QString textsFolder = QStringLiteral("Texts");

StoreError posixError(const QString &action, const QString &path)
{
    return StoreError::fileSystem(
        QStringLiteral("%1 \"%2\": %3").arg(action, path, QString::fromLocal8Bit(std::strerror(errno))));
}

Result<void> restrictMode(const QString &path, mode_t mode)
{
    if (!restrictToOwner(path, mode))
        return posixError(QStringLiteral("Could not restrict access to"), path);
    return {};
}

// Creates the database file owner-only before SQLite opens it, so it never exists
// with wider permissions; SQLite gives its journal the same mode.
Result<void> createPrivateFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    if (errno == EEXIST)
        return restrictMode(path, 0600);
    return posixError(QStringLiteral("Could not create"), path);
}

// Takes the data directory's lock file for this process; fails when another process
// (a second Brisklet, brisklet-capture) holds it. The lock goes with the descriptor,
// so it is released however the process ends.
Result<int> lockDirectory(const QString &directory)
{
    const QString path = directory + QStringLiteral("/brisklet.lock");
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return posixError(QStringLiteral("Could not open"), path);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return StoreError::fileSystem(
                QStringLiteral("Another Brisklet is using the history in \"%1\".").arg(directory));
        errno = error;
        return posixError(QStringLiteral("Could not lock"), path);
    }
    return fd;
}

// The history's name as one read-only look at `path` sees it: `withLog` with its
// write-ahead log applied, else the database file alone. Nullopt for a history without
// one (written before names were given), "" when it cannot be read at all.
std::optional<QString> historyIdentity(const QString &path, bool withLog)
{
    const QByteArray uri =
        QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toUtf8() + (withLog ? "?mode=ro" : "?immutable=1");
    sqlite3 *db = nullptr;
    std::optional<QString> identity = QString();
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt *select = nullptr;
        const int prepared = sqlite3_prepare_v2(db, storesql::selectHistoryIdentity, -1, &select, nullptr);
        if (prepared == SQLITE_OK && sqlite3_step(select) == SQLITE_ROW)
            identity = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select, 0)));
        else if (prepared == SQLITE_ERROR && QByteArray(sqlite3_errmsg(db)).startsWith("no such table"))
            identity = std::nullopt;
        sqlite3_finalize(select);
    }
    sqlite3_close(db);
    return identity;
}

// A write-ahead log beside the history that another history wrote (a partial restore,
// a copy) would replace the user's rows with its own at the first open. Such a log is
// moved aside, the -shm index with it; returns where it went (empty when the log, if
// any, is the history's own).
Result<QString> setAsideForeignLog(const QString &path, const QDateTime &now)
{
    const QString log = path + QStringLiteral("-wal");
    struct stat status = {};
    if (::lstat(QFile::encodeName(log).constData(), &status) != 0 || (S_ISREG(status.st_mode) && status.st_size == 0))
        return QString();
    if (S_ISREG(status.st_mode)) {
        const std::optional<QString> own = historyIdentity(path, false);
        const std::optional<QString> withLog = historyIdentity(path, true);
        // The log is the history's own when both looks see the same name (or both none: a
        // history from before names were given). One that cannot be read at all is not
        // trusted with the user's rows either.
        if (own == withLog && !(own && own->isEmpty()))
            return QString();
    }
    const QString aside = log + QStringLiteral(".foreign-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (::rename(QFile::encodeName(log).constData(), QFile::encodeName(aside).constData()) != 0)
        return posixError(QStringLiteral("Could not move aside"), log);
    ::unlink(QFile::encodeName(path + QStringLiteral("-shm")).constData());
    return aside;
}

} // namespace

qint64 wholeSecondsSince1970(const QDateTime &date)
{
    return date.toMSecsSinceEpoch() / 1000; // integer division truncates toward zero
}

Result<QUrl> ClipboardStore::defaultDatabaseURL()
{
    const QString override = qEnvironmentVariable("BRISKLET_DATA_DIR");
    if (!override.isEmpty())
        return QUrl::fromLocalFile(QDir::cleanPath(QDir(override).absolutePath()) + QStringLiteral("/brisklet.sqlite"));

    // The XDG rules: a relative XDG_DATA_HOME is ignored, the default is under HOME.
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!QDir::isAbsolutePath(dataHome)) {
        const QString home = qEnvironmentVariable("HOME");
        if (!QDir::isAbsolutePath(home))
            return StoreError(ClipboardStoreError::applicationSupportDirectoryUnavailable());
        dataHome = home + QStringLiteral("/.local/share");
    }
    return QUrl::fromLocalFile(QDir::cleanPath(dataHome) + QStringLiteral("/Brisklet/brisklet.sqlite"));
}

Result<std::unique_ptr<ClipboardStore>> ClipboardStore::open(std::optional<QUrl> databaseURL, Clock clock)
{
    if (!databaseURL) {
        auto location = defaultDatabaseURL();
        if (!location)
            return location.error();
        databaseURL = *location;
    }
    if (!clock)
        clock = [] { return QDateTime::currentDateTimeUtc(); };

    const QString path = databaseURL->toLocalFile();
    const QString directory = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(directory))
        return StoreError::fileSystem(QStringLiteral("Could not create \"%1\".").arg(directory));
    BRISKLET_TRY(restrictMode(directory, 0700));
    auto lock = lockDirectory(directory);
    if (!lock)
        return lock.error();
    // Held from here: an early return below closes it with the failed store.
    struct LockGuard {
        int fd;
        ~LockGuard()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } guard{*lock};
    BRISKLET_TRY(createPrivateFile(path));
    auto setAside = setAsideForeignLog(path, clock());
    if (!setAside)
        return setAside.error();

    auto connection = sql::Connection::open(path);
    if (!connection)
        return connection.error();

    std::unique_ptr<ClipboardStore> store(
        new ClipboardStore(path, std::move(connection).value(), std::move(clock), std::exchange(guard.fd, -1)));
    store->m_setAsideLog = *setAside;
    // Up to 32 MB of pages stay cached (the default is 2 MB): a search that ranks a few
    // thousand candidates of a large history then reads them from memory.
    BRISKLET_TRY(store->m_db->execute("PRAGMA cache_size = -32768"));
    // What the user clears or what ages out is overwritten in the file, not only
    // unlinked from it: a cleared password must not stay readable in free pages.
    BRISKLET_TRY(store->m_db->execute("PRAGMA secure_delete = ON"));
    {
        // Outside any transaction: inside one SQLite ignores this pragma.
        BRISKLET_TRY(store->m_db->execute("PRAGMA foreign_keys = ON"));
    }
    // A history a newer Brisklet wrote is shown, never changed: its schema may keep
    // things where this build would not look (a sweep could delete its images).
    auto unknown = unknownMigrations(*store->m_db, clipboardMigrations(store->m_clock));
    if (!unknown)
        return unknown.error();
    if (!unknown->isEmpty()) {
        store->m_newerSchema = *unknown;
        BRISKLET_TRY(store->m_db->execute("PRAGMA query_only = ON"));
        return store;
    }
    // Write-ahead logging: the list and the search read on a connection of their own
    // (HistoryReader, on another thread) while this one writes, neither waiting for
    // the other. The log is cut back to nothing once a checkpoint has copied it, so
    // what a clear overwrote in the file does not stay readable in it either.
    BRISKLET_TRY(store->m_db->execute("PRAGMA journal_mode = WAL; PRAGMA journal_size_limit = 0"));
    BRISKLET_TRY(store->migrate());
    // The history's name goes into the file itself at once (it is written there when the
    // history is made, or by the first start of a build that names histories), so that
    // any later log of it can be checked against it.
    BRISKLET_TRY(store->m_db->execute("PRAGMA wal_checkpoint(TRUNCATE)"));
    BRISKLET_TRY(store->restartInterruptedRefill());
    BRISKLET_TRY(store->removeOrphanedAssetFiles());
    return store;
}

ClipboardStore::ClipboardStore(QString databasePath, std::unique_ptr<sql::Connection> connection, Clock clock,
                               int lockFd)
    : m_databasePath(std::move(databasePath))
    , m_directory(QFileInfo(m_databasePath).absolutePath())
    , m_db(std::move(connection))
    , m_reader(std::make_unique<HistoryReader>(*m_db))
    , m_clock(std::move(clock))
    , m_lockFd(lockFd)
{
}

ClipboardStore::~ClipboardStore()
{
    m_reader.reset();
    m_db.reset(); // the database closes before the directory is let go
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

Result<void> ClipboardStore::migrate()
{
    return runMigrations(*m_db, clipboardMigrations(m_clock));
}

Result<void> ClipboardStore::restartInterruptedRefill()
{
    // A refill the last run left unfinished starts over: a Brisklet without refills
    // may have changed rows meanwhile without updating the index being made.
    auto pending = refillInFile();
    if (!pending)
        return pending.error();
    if (!*pending)
        return {};
    auto transaction = sql::Transaction::begin(*m_db);
    if (!transaction)
        return transaction.error();
    BRISKLET_TRY(startRefill());
    return transaction->commit();
}

Result<ClipboardStore::StoredRow> ClipboardStore::rowWithID(const QString &id)
{
    auto select = m_db->cached(storesql::recordWithID);
    if (!select)
        return select.error();
    (*select)->bind(1, id);
    auto row = (*select)->step();
    if (!row)
        return row.error();
    if (!*row)
        return StoreError(ClipboardStoreError::itemNotFound(id));
    StoredRow stored;
    stored.unreadable = readItem(**select, stored.item);
    return stored;
}

Result<std::optional<ClipboardStore::StoredRow>> ClipboardStore::latestRowWithContentHash(const QString &hash)
{
    auto select = m_db->cached(storesql::latestRecordWithContentHash);
    if (!select)
        return select.error();
    (*select)->bind(1, hash);
    auto row = (*select)->step();
    if (!row)
        return row.error();
    if (!*row)
        return std::optional<StoredRow>{};
    StoredRow stored;
    stored.unreadable = readItem(**select, stored.item);
    return std::optional(std::move(stored));
}

Result<void> ClipboardStore::insertRow(const ClipboardItem &item)
{
    auto insert = m_db->cached(insertItemSQL());
    if (!insert)
        return insert.error();
    bindItem(**insert, item);
    return (*insert)->run();
}

Result<void> ClipboardStore::updateRow(const ClipboardItem &item)
{
    auto update = m_db->cached(updateItemSQL());
    if (!update)
        return update.error();
    bindItem(**update, item);
    return (*update)->run();
}

Result<void> ClipboardStore::updateItem(const QString &id, const std::function<void(ClipboardItem &)> &change)
{
    auto transaction = sql::Transaction::begin(*m_db);
    if (!transaction)
        return transaction.error();
    auto row = rowWithID(id);
    if (!row)
        return row.error();
    // Written back whole, a column it could not read would change.
    if (row->unreadable)
        return *row->unreadable;
    change(row->item);
    BRISKLET_TRY(updateRow(row->item));
    return transaction->commit();
}

Result<void> ClipboardStore::removeAssetFiles(const ClipboardItem &item)
{
    BRISKLET_TRY(removeFileIfExists(assetFileURL(item.imagePath)));
    BRISKLET_TRY(removeFileIfExists(assetFileURL(item.thumbnailPath)));
    return removeFileIfExists(assetFileURL(item.textPath));
}

Result<ClipboardItem> ClipboardStore::insertItem(const ClipboardItem &item)
{
    auto transaction = sql::Transaction::begin(*m_db);
    if (!transaction)
        return transaction.error();
    auto existing = latestRowWithContentHash(item.contentHash);
    if (!existing)
        return existing.error();

    // What the capture knows and nothing more: the row's own state starts afresh.
    ClipboardItem result = item;
    result.lastUsedAt.reset();
    result.pinnedAt.reset();
    result.isPinned = false;
    result.isDeleted = false;
    if (!existing->has_value()) {
        BRISKLET_TRY(insertRow(result));
    } else if (!(*existing)->item.isDeleted) {
        // A live duplicate: the history keeps the existing item and its place.
        BRISKLET_TRY(removeAssetFiles(item));
        if ((*existing)->unreadable)
            return *(*existing)->unreadable;
        return (*existing)->item;
    } else {
        // Content that was cleared comes back under its old id (a column of the old
        // row this build cannot read is overwritten with the rest).
        const ClipboardItem &old = (*existing)->item;
        BRISKLET_TRY(removeAssetFiles(old));
        result.id = old.id;
        result.pinnedAt = old.pinnedAt;
        result.isPinned = old.isPinned;
        BRISKLET_TRY(updateRow(result));
    }
    BRISKLET_TRY(transaction->commit());
    return result;
}

Result<ClipboardImageAssetLocations> ClipboardStore::makeImageAssetLocations(const QString &baseName) const
{
    // Whatever a name says, the files stay inside their folders.
    if (!isAssetBaseName(baseName))
        return StoreError::fileSystem(QStringLiteral("\"%1\" is no name for an image file.").arg(baseName.left(64)));
    for (const QString &folder : {imagesFolder, thumbnailsFolder}) {
        const QString path = m_directory + QLatin1Char('/') + folder;
        if (!QDir().mkpath(path))
            return StoreError::fileSystem(QStringLiteral("Could not create \"%1\".").arg(path));
        BRISKLET_TRY(restrictMode(path, 0700));
    }
    ClipboardImageAssetLocations locations;
    locations.imagePath = imagesFolder + QLatin1Char('/') + baseName + QStringLiteral(".png");
    locations.thumbnailPath = thumbnailsFolder + QLatin1Char('/') + baseName + QStringLiteral(".jpg");
    locations.imageURL = QUrl::fromLocalFile(m_directory + QLatin1Char('/') + locations.imagePath);
    locations.thumbnailURL = QUrl::fromLocalFile(m_directory + QLatin1Char('/') + locations.thumbnailPath);
    return locations;
}

QString ClipboardStore::inlineTextStart(const QString &text)
{
    if (text.size() <= inlineTextLength)
        return text;
    qsizetype length = inlineTextLength;
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

Result<QString> ClipboardStore::writeTextFile(const QString &baseName, const QString &text) const
{
    if (!isAssetBaseName(baseName))
        return StoreError::fileSystem(QStringLiteral("\"%1\" is no name for a text file.").arg(baseName.left(64)));
    const QString folder = m_directory + QLatin1Char('/') + textsFolder;
    if (!QDir().mkpath(folder))
        return StoreError::fileSystem(QStringLiteral("Could not create \"%1\".").arg(folder));
    BRISKLET_TRY(restrictMode(folder, 0700));
    const QString relative = textsFolder + QLatin1Char('/') + baseName + QStringLiteral(".txt");
    const QString path = m_directory + QLatin1Char('/') + relative;
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return posixError(QStringLiteral("Could not create"), path);
    // Encoded a megabyte at a time: a long text is not held twice in memory.
    constexpr qsizetype chunk = 1024 * 1024;
    QStringEncoder encoder(QStringEncoder::Utf8);
    bool written = true;
    for (qsizetype at = 0; written && at < text.size(); at += chunk) {
        const QByteArray bytes = encoder(QStringView(text).mid(at, chunk));
        for (qsizetype done = 0; written && done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            written = n > 0;
            done += n > 0 ? n : 0;
        }
    }
    const int error = errno;
    if (::close(fd) != 0 && written)
        written = false;
    if (!written) {
        ::unlink(native.constData());
        errno = error;
        return posixError(QStringLiteral("Could not write"), path);
    }
    return relative;
}

Result<std::optional<QString>> ClipboardStore::fullText(const ClipboardItem &item) const
{
    if (!item.textPath)
        return item.textContent;
    const std::optional<QUrl> url = assetFileURL(item.textPath);
    if (!url)
        return StoreError::fileSystem(
            QStringLiteral("The stored text path \"%1\" is not a text file of this history.").arg(*item.textPath));
    QFile file(url->toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return StoreError::fileSystem(
            QStringLiteral("Could not read \"%1\": %2").arg(file.fileName(), file.errorString()));
    return std::optional(QString::fromUtf8(file.readAll()));
}

std::optional<QUrl> ClipboardStore::assetFileURL(const std::optional<QString> &relativePath) const
{
    if (!relativePath || relativePath->isEmpty() || relativePath->startsWith(QLatin1Char('/')))
        return std::nullopt;
    const QStringList parts = relativePath->split(QLatin1Char('/'));
    if (parts.size() < 2 ||
        (parts.first() != imagesFolder && parts.first() != thumbnailsFolder && parts.first() != textsFolder) ||
        parts.contains(QStringLiteral("..")) || parts.last().isEmpty())
        return std::nullopt;

    const QString candidate = m_directory + QLatin1Char('/') + *relativePath;
    const QFileInfo info(candidate);
    if (info.exists() || info.isSymLink()) {
        // An existing file must really live in its folder: no link may lead it out.
        const QString resolved = info.canonicalFilePath();
        const QString folder =
            QFileInfo(m_directory).canonicalFilePath() + QLatin1Char('/') + parts.first() + QLatin1Char('/');
        if (resolved.isEmpty() || !resolved.startsWith(folder))
            return std::nullopt;
    }
    return QUrl::fromLocalFile(candidate);
}

Result<void> ClipboardStore::removeFileIfExists(const std::optional<QUrl> &url)
{
    if (!url)
        return {};
    const QString path = url->toLocalFile();
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    const bool removed = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
    if (!removed)
        return StoreError::fileSystem(QStringLiteral("Could not remove \"%1\".").arg(path));
    return {};
}

} // namespace brisklet
