#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

// The team database's side of the data layer: one libpq connection and its
// results (RAII), used by Database and Statement when they talk to a
// PostgreSQL server instead of the local file.
namespace pg {

struct ResultDeleter
{
    void operator()(pg_result *result) const noexcept;
};
using Result = std::unique_ptr<pg_result, ResultDeleter>;

// A parameter in libpq's text format; nullopt is SQL NULL.
using Param = std::optional<std::string>;

class Connection
{
public:
    // Connects with a libpq connection string or URI ("postgresql://..."); the
    // program's name, a connection timeout and UTF-8 are defaults the string
    // may override. `password`, when given, is used instead of one in the
    // string or the password file. Throws DbError.
    explicit Connection(const std::string &conninfo, const std::string &password = {});
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Runs SQL without parameters (may hold several statements).
    void exec(const std::string &sql);
    // Runs one statement with $1... parameters and returns its result
    // (rows or none). `binary`: the indexes (0-based) of parameters sent as
    // bytes rather than text; `binaryResult`: the columns come back as the
    // server's binary form (a bytea's own bytes) rather than as text. Throws
    // DbError.
    Result run(const std::string &sql, const std::vector<Param> &params, const std::vector<int> &binary = {},
               bool binaryResult = false);

    // As run(), for a statement run many times on this connection: the
    // server parses and plans it once, under `name`, at its first run.
    Result runPrepared(const std::string &name, const std::string &sql, const std::vector<Param> &params,
                       const std::vector<int> &binary = {});

    bool inTransaction() const;
    // True inside a transaction an earlier error has spoiled: only ROLLBACK is
    // accepted there.
    bool failedTransaction() const;
    void rollback() noexcept;
    // True once the server is gone (connection lost); the next request opens
    // a new connection.
    bool broken() const;

    // The connection's last error message, one line.
    std::string lastError() const;

    // The server process serving this connection (it signs its notifications).
    int backendPid() const;
    // The socket to watch for notifications (-1 when there is none).
    int socket() const;
    // Reads what arrived on the socket and yields the notifications of
    // LISTENed channels (payload and the sender's backend pid). Throws DbError
    // when the connection is lost.
    struct Notification
    {
        std::string channel;
        std::string payload;
        int senderPid = 0;
    };
    std::vector<Notification> takeNotifications();
    pg_conn *handle() const { return m_conn; }

private:
    [[noreturn]] void fail(pg_result *result, const std::string &context);
    Result check(pg_result *result);
    pg_conn *m_conn = nullptr;
    bool m_lost = false;
    std::vector<std::string> m_prepared;
};

// Rewrites SQLite-style `?` placeholders as $1, $2, ... outside quoted text and
// identifiers.
std::string numberedPlaceholders(std::string_view sql);

// The connection string for showing: a URI or key=value string with its
// password taken out. Empty when libpq cannot read it.
std::string withoutPassword(const std::string &conninfo);

} // namespace pg
