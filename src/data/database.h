#pragma once

#include "models/column_map.h"

#include <QString>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// An error reported by SQLite; what() is SQLite's own message (for a read-only
// file followed by what the user can do).
class DbError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class Statement;

// One open SQLite connection (RAII). Not copyable. Used from one thread only
// (SQLite is asked for no locking of its own).
class Database
{
public:
    // Opens (and creates when missing) the file at `path`; throws DbError.
    explicit Database(const QString &path);
    // Tag of the constructor that opens a file for reading only.
    struct ReadOnly
    {
    };
    // Opens an existing file for reading only, as SQLite's "immutable" file:
    // no lock, no shared-memory file, so also in a folder this user may not
    // write. Throws DbError.
    Database(const QString &path, ReadOnly);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Runs SQL without results (may hold several statements); throws DbError.
    void exec(const std::string &sql);

    Statement prepare(const std::string &sql);

    // An open write transaction that several steps (awaited one after the
    // other) add to before it is committed: begin() starts it, commit() ends it.
    // commit() throws DbError when the commit fails, or when SQLite already
    // rolled the transaction back after an earlier error (a full disk, an I/O
    // error): in both cases nothing since begin() is stored.
    void begin();
    void commit();
    bool inTransaction() const;

    // Runs `work` inside BEGIN/COMMIT; rolls back and rethrows when it throws.
    template<typename F>
    void transaction(F &&work)
    {
        exec("BEGIN IMMEDIATE");
        try {
            work();
            exec("COMMIT");
        } catch (...) {
            rollback();
            throw;
        }
    }

    sqlite3 *handle() const { return m_db; }
    // True when the file could be opened for reading only (no write
    // permission); every write then fails with advice in its message.
    bool readOnly() const;
    [[noreturn]] void fail(const std::string &context = {}) const;

private:
    void rollback() noexcept;
    sqlite3 *m_db = nullptr;
};

// A prepared statement with typed binds (1-based) and column-map rows.
class Statement
{
public:
    Statement(Database &db, const std::string &sql);
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    Statement &operator=(Statement &&) = delete;

    // Binds a column-map value: text, integer, real or null.
    void bind(int index, const ColumnMap &value);
    void bind(int index, const QString &text);

    // Steps once; true while a row is available. Throws DbError.
    bool step();
    // Runs to completion (for statements without rows).
    void run();
    // Rewinds for another run with new binds.
    void reset();

    // The current row's columns one by one, without a column map.
    enum class Kind { Integer, Real, Text, Blob, Null };
    int columnCount() const;
    const char *columnName(int column) const;
    Kind kind(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    // The UTF-8 bytes of a text column, valid until the next step.
    std::string_view textBytes(int column) const;

    // The current row as a column map keyed by column name, in column order.
    ColumnMap row() const;

private:
    Database *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// Quotes an SQL identifier (table or column name) for use in statement text.
std::string quoteIdentifier(const std::string &name);
