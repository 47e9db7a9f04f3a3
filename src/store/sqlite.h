// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: The Brisklet developers
#pragma once

#include "result.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace brisklet::sql {

class Connection;

// A prepared statement: bind by position (1-based), step, read columns by name.
class Statement {
public:
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement();

    Statement &bind(int index, qint64 value);
    Statement &bind(int index, int value) { return bind(index, static_cast<qint64>(value)); }
    Statement &bind(int index, bool value) { return bind(index, static_cast<qint64>(value ? 1 : 0)); }
    Statement &bind(int index, const QString &value);
    Statement &bindNull(int index);
    template <typename T> Statement &bind(int index, const std::optional<T> &value)
    {
        return value ? bind(index, *value) : bindNull(index);
    }

    // Advances to the next row: true when a row is available, false when done.
    Result<bool> step();
    // Runs a statement that returns no rows to completion.
    Result<void> run();

    int columnIndex(const char *name) const; // -1 when the result has no such column
    bool isNull(int column) const;
    qint64 int64(int column) const;
    QString text(int column) const;
    std::optional<qint64> optionalInt64(int column) const;
    std::optional<QString> optionalText(int column) const;

    // Ends the current execution (releasing its read lock) and clears the bindings.
    void reset();

private:
    friend class Connection;
    Statement(Connection &connection, sqlite3_stmt *stmt);

    Connection *m_connection = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    mutable std::unordered_map<std::string, int> m_columns; // filled on first lookup
};

// One SQLite connection. Not thread-safe: the store confines it to one thread.
class Connection {
public:
    // A read-only connection never writes the file (a second reader beside the writer).
    static Result<std::unique_ptr<Connection>> open(const QString &path, bool readOnly = false);
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection();

    // Executes a script of one or more statements without parameters.
    Result<void> execute(const char *script);
    Result<Statement> prepare(const char *sql);
    // A statement prepared once and kept for the life of the connection; the lease
    // resets it when it goes out of scope. Never lease the same text twice at once.
    class Lease {
    public:
        explicit Lease(Statement *statement) : m_statement(statement) {}
        Lease(Lease &&other) noexcept : m_statement(std::exchange(other.m_statement, nullptr)) {}
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        Lease &operator=(Lease &&) = delete;
        ~Lease()
        {
            if (m_statement)
                m_statement->reset();
        }
        Statement *operator->() const { return m_statement; }
        Statement &operator*() const { return *m_statement; }

    private:
        Statement *m_statement;
    };
    Result<Lease> cached(const char *sql);

    // Interrupts whatever statement runs once it has executed about `instructions`
    // virtual-machine steps (its step then fails with SQLITE_INTERRUPT); 0 lifts it.
    void setInstructionBudget(int instructions);
    static bool isInterruption(const StoreError &error);
    // Interrupts whatever statement runs (as the budget does) as soon as `cancelled`
    // returns true; it is asked every thousand virtual-machine steps on the thread
    // that runs the statement. An empty function lifts it.
    void setCancellation(std::function<bool()> cancelled);
    bool isCancelled() const { return m_cancelled && m_cancelled(); }

    // Triggers off for a bulk change whose derived tables are rebuilt after it, and
    // back on; statements prepared meanwhile are prepared again.
    void setTriggersEnabled(bool enabled);

    StoreError lastError() const;
    StoreError errorFor(int code) const;
    sqlite3 *handle() const { return m_db; }

private:
    explicit Connection(sqlite3 *db) : m_db(db) {}
    void installProgressHandler();

    sqlite3 *m_db;
    bool m_hasBudget = false;
    int m_budgetChecks = 0;
    std::function<bool()> m_cancelled;
    std::unordered_map<const char *, std::unique_ptr<Statement>> m_cache;
};

// BEGIN IMMEDIATE (a write) or DEFERRED (a read) ... COMMIT; rolls back unless
// committed, never throws.
class Transaction {
public:
    static Result<Transaction> begin(Connection &connection);
    static Result<Transaction> beginRead(Connection &connection);
    Transaction(Transaction &&other) noexcept : m_connection(std::exchange(other.m_connection, nullptr)) {}
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    Transaction &operator=(Transaction &&) = delete;
    ~Transaction();

    Result<void> commit();

private:
    explicit Transaction(Connection &connection) : m_connection(&connection) {}
    Connection *m_connection;
};

// Steps `statement` to its end and calls `row` at each row, where the statement's
// columns can be read; stops at the first failure, of a step or of `row`.
Result<void> forEachRow(Statement &statement, const std::function<Result<void>()> &row);
// The same over a statement prepared for this run, its parameters bound by `bind`.
Result<void> forEachRow(Connection &db, const char *sql, const std::function<void(Statement &)> &bind,
                        const std::function<Result<void>(const Statement &)> &row);

} // namespace brisklet::sql
