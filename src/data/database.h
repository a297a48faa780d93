#pragma once

#include "data/row_versions.h"
#include "models/column_map.h"

#include <QString>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace pg {
class Connection;
}

// An error reported by the database; what() is its own message (for a
// read-only file followed by what the user can do).
class DbError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The team server asked for a password and none was given (nor found in the
// password file).
class DbPasswordNeeded : public DbError
{
public:
    using DbError::DbError;
};

// A save refused because another computer changed the row since this program
// read it (a team server only).
class DbConflict : public DbError
{
public:
    DbConflict(std::string table, QString id)
        : DbError("The " + table + " \"" + id.toStdString() + "\" was changed on another computer since it was shown here"),
          table(std::move(table)), id(std::move(id))
    {
    }
    std::string table;
    QString id;
};

class Statement;

// One open database connection (RAII): the local SQLite file, or a PostgreSQL
// server shared by a team. Both take the same SQL (SQLite's `?` placeholders,
// standard statements; the few differences are asked with isServer()). Not
// copyable. Used from one thread only (SQLite is asked for no locking of its
// own).
class Database
{
public:
    // Opens (and creates when missing) the file at `path`; throws DbError.
    explicit Database(const QString &path);
    // Tag of the constructor that opens a file for reading only.
    struct ReadOnly
    {
        // As SQLite's "immutable" file: no lock, no shared-memory file, so
        // also in a folder this user may not write, but blind to a
        // write-ahead log left beside it. Without, the file is read as
        // SQLite reads it for any reader, its log included, and never written.
        bool immutable = true;
    };
    // Opens an existing file for reading only. Throws DbError.
    Database(const QString &path, ReadOnly);
    // A team server by libpq connection string or URI; `password`, when not
    // empty, is used instead of the string's or the password file's. Throws
    // DbError (DbPasswordNeeded when the server wants a password).
    struct Server
    {
        std::string conninfo;
        std::string password;
    };
    explicit Database(const Server &server);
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
    // The row versions it kept count only when it committed.
    template<typename F>
    void transaction(F &&work)
    {
        row_versions::Pending versions;
        begin();
        try {
            work();
            commit();
            versions.keep();
        } catch (...) {
            rollback();
            throw;
        }
    }

    sqlite3 *handle() const { return m_db; }
    // The server connection, or nullptr for the local file.
    pg::Connection *server() const { return m_server.get(); }
    bool isServer() const { return m_server != nullptr; }
    // True when the server connection is lost: it takes no more statements.
    bool broken() const;
    // True when the file could be opened for reading only (no write
    // permission); every write then fails with advice in its message.
    bool readOnly() const;
    bool hasTable(const std::string &name);

    // Tells the other computers on a team server that the row `id` of `table`
    // changed (written, or deleted); sent when the transaction commits, or at
    // once outside one. Nothing on the local file.
    void announce(const std::string &table, const QString &id);
    // The notification channel the announcements go to.
    static constexpr const char *changeChannel = "vxr_changes";
    [[noreturn]] void fail(const std::string &context = {}) const;

private:
    void rollback() noexcept;
    sqlite3 *m_db = nullptr;
    std::unique_ptr<pg::Connection> m_server;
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
    struct ServerQuery;
    // On a server the statement runs at its first step or the first question
    // about its columns, with the values bound until then.
    ServerQuery &ran() const;
    Database *m_db;
    sqlite3_stmt *m_stmt = nullptr;
    std::unique_ptr<ServerQuery> m_server;
};

// Quotes an SQL identifier (table or column name) for use in statement text.
std::string quoteIdentifier(const std::string &name);
