// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#include "sqlite.h"

#include <sqlite3.h>

namespace brisklet::sql {

Statement::Statement(Connection &connection, sqlite3_stmt *stmt) : m_connection(&connection), m_stmt(stmt) {}

// The source is left with a null statement, so its destructor's sqlite3_finalize does nothing. The
// column-name map moves along because it describes this statement's result columns.
Statement::Statement(Statement &&other) noexcept
    : m_connection(std::exchange(other.m_connection, nullptr))
    , m_stmt(std::exchange(other.m_stmt, nullptr))
    , m_columns(std::move(other.m_columns))
{
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    // Without this check, a self-move would finalize the statement and then take it back from
    // itself as a dangling handle.
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_connection = std::exchange(other.m_connection, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_columns = std::move(other.m_columns);
    }
    return *this;
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    // Clearing the bindings sets every parameter back to NULL. A cached statement taken again
    // therefore starts without the previous caller's values.
    sqlite3_clear_bindings(m_stmt);
}

Statement &Statement::bind(int index, qint64 value)
{
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

Statement &Statement::bind(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes. `utf8` is destroyed when this function
    // returns, while the binding lasts until the next bind or clear.
    sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement &Statement::bindNull(int index)
{
    sqlite3_bind_null(m_stmt, index);
    return *this;
}

Result<bool> Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The statement's own error code: sqlite3_step reports the generic one.
    const StoreError error = m_connection->errorFor(sqlite3_extended_errcode(m_connection->handle()));
    // The error is read from the connection before this reset, so the reset cannot change it. The
    // reset ends the failed execution, so the statement can be stepped again.
    sqlite3_reset(m_stmt);
    return error;
}

Result<void> Statement::run()
{
    // Every row a statement yields is stepped past and ignored. Only a failure or SQLITE_DONE ends
    // the loop.
    for (;;) {
        auto row = step();
        if (!row)
            return row.error();
        if (!*row)
            return {};
    }
}

int Statement::columnIndex(const char *name) const
{
    // The map is built on the first lookup and kept, since a statement's column names do not
    // change between executions. emplace keeps the first of two columns with the same name.
    if (m_columns.empty()) {
        const int count = sqlite3_column_count(m_stmt);
        for (int i = 0; i < count; ++i)
            m_columns.emplace(sqlite3_column_name(m_stmt, i), i);
    }
    const auto it = m_columns.find(name);
    return it == m_columns.end() ? -1 : it->second;
}

bool Statement::isNull(int column) const
{
    // A negative index, meaning the result has no such column, reads as NULL. The readers below
    // then give nullopt, 0 or an empty string instead of touching SQLite.
    return column < 0 || sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 Statement::int64(int column) const
{
    return column < 0 ? 0 : sqlite3_column_int64(m_stmt, column);
}

QString Statement::text(int column) const
{
    if (column < 0)
        return {};
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    // sqlite3_column_text is called before sqlite3_column_bytes, so the byte count is that of the
    // UTF-8 text. A NULL column gives a null pointer with 0 bytes, which reads as an empty string.
    return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column));
}

std::optional<qint64> Statement::optionalInt64(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return int64(column);
}

std::optional<QString> Statement::optionalText(int column) const
{
    if (isNull(column))
        return std::nullopt;
    return text(column);
}

Result<std::unique_ptr<Connection>> Connection::open(const QString &path, bool readOnly)
{
    sqlite3 *db = nullptr;
    const int flags =
        (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const StoreError error =
            StoreError::sqlite(rc, db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc)));
        // A failed open usually still returns a handle that carries the message. It is closed
        // here; closing a null handle does nothing.
        sqlite3_close(db);
        return error;
    }
    // With extended codes on, every error carries the extended code. isInterruption therefore
    // masks down to the primary code.
    sqlite3_extended_result_codes(db, 1);
    // Another program reading the file (a backup, the sqlite3 shell) holds its lock
    // for moments: wait that long. The store runs on the main thread, so a longer lock
    // is not waited out here: the write fails as busy and its caller retries later.
    sqlite3_busy_timeout(db, 100);
    return std::unique_ptr<Connection>(new Connection(db));
}

Connection::~Connection()
{
    m_cache.clear(); // statements must be finalized before the connection closes
    sqlite3_close(m_db);
}

namespace {
// The progress handler runs once per this many virtual-machine steps. A budget of 250000
// instructions becomes 250 handler calls; 500 rounds up to 1 call.
constexpr int progressInterval = 1000;
}

void Connection::setInstructionBudget(int instructions)
{
    m_hasBudget = instructions > 0;
    m_budgetChecks = std::max(1, instructions / progressInterval);
    installProgressHandler();
}

void Connection::setCancellation(std::function<bool()> cancelled)
{
    m_cancelled = std::move(cancelled);
    installProgressHandler();
}

void Connection::installProgressHandler()
{
    if (!m_hasBudget && !m_cancelled) {
        // With neither a budget nor a cancellation, the handler is removed, so statements pay
        // nothing for it.
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        return;
    }
    sqlite3_progress_handler(
        m_db, progressInterval,
        [](void *data) -> int {
            auto *self = static_cast<Connection *>(data);
            if (self->m_cancelled && self->m_cancelled())
                return 1;
            // A nonzero return makes the running step fail with SQLITE_INTERRUPT. The count is
            // shared by every statement until the budget is set again. Once it reaches zero, each
            // later call interrupts too.
            return self->m_hasBudget && --self->m_budgetChecks <= 0;
        },
        this);
}

void Connection::setTriggersEnabled(bool enabled)
{
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, enabled ? 1 : 0, nullptr);
}

bool Connection::isInterruption(const StoreError &error)
{
    return error.domain == StoreError::Domain::sqlite && (error.sqliteCode & 0xff) == SQLITE_INTERRUPT;
}

StoreError Connection::errorFor(int code) const
{
    return StoreError::sqlite(code, QString::fromUtf8(sqlite3_errmsg(m_db)));
}

StoreError Connection::lastError() const
{
    return errorFor(sqlite3_extended_errcode(m_db));
}

Result<void> Connection::execute(const char *script)
{
    char *message = nullptr;
    // sqlite3_exec runs the script's statements in order and stops at the first error. The error
    // message SQLite allocates is copied, then freed.
    const int rc = sqlite3_exec(m_db, script, nullptr, nullptr, &message);
    if (rc == SQLITE_OK)
        return {};
    const StoreError error = StoreError::sqlite(rc, QString::fromUtf8(message));
    sqlite3_free(message);
    return error;
}

Result<Statement> Connection::prepare(const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return lastError();
    return Statement(*this, stmt);
}

Result<Connection::Lease> Connection::cached(const char *sql)
{
    // The cache is keyed by the pointer, not the text. Two equal strings at different addresses
    // therefore get separate statements.
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            return lastError();
        // Each statement is held through unique_ptr, so a Lease's raw pointer stays valid when the
        // map rehashes.
        it = m_cache.emplace(sql, std::unique_ptr<Statement>(new Statement(*this, stmt))).first;
    }
    return Lease(it->second.get());
}

Result<Transaction> Transaction::begin(Connection &connection)
{
    // The write lock is taken at the start: a deferred transaction that reads first
    // and then finds the lock taken fails at once, without the busy wait.
    BRISKLET_TRY(connection.execute("BEGIN IMMEDIATE"));
    return Transaction(connection);
}

Result<Transaction> Transaction::beginRead(Connection &connection)
{
    BRISKLET_TRY(connection.execute("BEGIN DEFERRED"));
    return Transaction(connection);
}

Result<void> Transaction::commit()
{
    // The connection is taken before COMMIT, so the destructor never rolls back a committed
    // transaction. A failed COMMIT rolls back here instead.
    Connection *connection = std::exchange(m_connection, nullptr);
    if (auto committed = connection->execute("COMMIT"); !committed) {
        (void)connection->execute("ROLLBACK");
        return committed.error();
    }
    return {};
}

Transaction::~Transaction()
{
    if (m_connection)
        (void)m_connection->execute("ROLLBACK");
}

Result<void> forEachRow(Statement &statement, const std::function<Result<void>()> &row)
{
    for (;;) {
        // `row` is called only while the statement sits on a row, so its columns can be read
        // there.
        auto stepped = statement.step();
        if (!stepped)
            return stepped.error();
        if (!*stepped)
            return {};
        BRISKLET_TRY(row());
    }
}

Result<void> forEachRow(Connection &db, const char *sql, const std::function<void(Statement &)> &bind,
                        const std::function<Result<void>(const Statement &)> &row)
{
    // This statement is prepared for this call only and finalized when it goes out of scope at
    // return.
    auto statement = db.prepare(sql);
    if (!statement)
        return statement.error();
    bind(*statement);
    return forEachRow(*statement, [&] { return row(*statement); });
}

} // namespace brisklet::sql
