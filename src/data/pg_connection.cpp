#include "data/pg_connection.h"

#include "data/database.h"

#include <libpq-fe.h>

#include <algorithm>

namespace pg {

namespace {

// libpq's messages run over several lines, indented with tabs: one line,
// single spaces.
std::string oneLine(const std::string &text)
{
    std::string out;
    for (char c : text) {
        const bool space = c == '\n' || c == '\t' || c == '\r' || c == ' ';
        if (space) {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

} // namespace

void ResultDeleter::operator()(pg_result *result) const noexcept
{
    PQclear(result);
}

Connection::Connection(const std::string &conninfo, const std::string &password)
{
    // Defaults first: the values of the string (expanded from "dbname") come
    // after them and win; a password given here wins over the string's.
    std::vector<const char *> keys = {"application_name", "connect_timeout", "client_encoding", "dbname"};
    std::vector<const char *> values = {"VXR", "10", "UTF8", conninfo.c_str()};
    if (!password.empty()) {
        keys.push_back("password");
        values.push_back(password.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    m_conn = PQconnectdbParams(keys.data(), values.data(), 1);
    if (!m_conn)
        throw DbError("Out of memory while connecting to the team server");
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const std::string reason = lastError();
        const bool askPassword = PQconnectionNeedsPassword(m_conn) != 0;
        PQfinish(m_conn);
        m_conn = nullptr;
        if (askPassword)
            throw DbPasswordNeeded(reason);
        throw DbError(reason);
    }
    // The server's notices (a table that already exists, ...) are for a
    // person at psql, not for the program's console.
    PQsetNoticeProcessor(m_conn, [](void *, const char *) {}, nullptr);
    // Numbers come back as the shortest text that reads back to the same
    // double (servers before 12 need 3 for all 17 digits).
    exec("SET extra_float_digits = 3");
}

Connection::~Connection()
{
    PQfinish(m_conn);
}

std::string Connection::lastError() const
{
    return oneLine(m_conn ? PQerrorMessage(m_conn) : "");
}

void Connection::fail(pg_result *result, const std::string &context)
{
    std::string message;
    if (result) {
        const char *primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
        message = primary ? primary : PQresultErrorMessage(result);
        // The server ending the session (shut down, the connection ended by
        // an administrator: class 57P) or a connection fault (class 08) says
        // so before the socket closes; an error libpq made itself (no code:
        // the socket closed, nothing came back) may still leave the status
        // "OK". Either way the connection is done.
        const char *state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        const std::string_view code = state ? state : "";
        if (code.empty() || code.substr(0, 3) == "57P" || code.substr(0, 2) == "08")
            m_lost = true;
    } else {
        m_lost = true;
    }
    if (message.empty())
        message = lastError();
    if (broken())
        message = "The connection to the team server was lost (" + oneLine(message)
                  + "). Nothing of the last step was saved; try again, the program connects again.";
    if (!context.empty())
        message += " (" + context + ")";
    throw DbError(oneLine(message));
}

void Connection::exec(const std::string &sql)
{
    Result result(PQexec(m_conn, sql.c_str()));
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result.get(), {});
}

namespace {

struct Values
{
    std::vector<const char *> values;
    std::vector<int> lengths;
    std::vector<int> formats;

    Values(const std::vector<Param> &params, const std::vector<int> &binary) : formats(params.size(), 0)
    {
        values.reserve(params.size());
        lengths.reserve(params.size());
        for (const Param &param : params) {
            values.push_back(param ? param->c_str() : nullptr);
            lengths.push_back(param ? int(param->size()) : 0);
        }
        for (int index : binary) {
            if (index >= 0 && size_t(index) < formats.size())
                formats[size_t(index)] = 1;
        }
    }
};

} // namespace

Result Connection::check(pg_result *raw)
{
    Result result(raw);
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(result.get(), {});
    return result;
}

Result Connection::run(const std::string &sql, const std::vector<Param> &params, const std::vector<int> &binary,
                       bool binaryResult)
{
    const Values v(params, binary);
    return check(PQexecParams(m_conn, sql.c_str(), int(params.size()), nullptr, v.values.data(), v.lengths.data(),
                              v.formats.data(), binaryResult ? 1 : 0));
}

Result Connection::runPrepared(const std::string &name, const std::string &sql, const std::vector<Param> &params,
                               const std::vector<int> &binary)
{
    if (std::find(m_prepared.begin(), m_prepared.end(), name) == m_prepared.end()) {
        check(PQprepare(m_conn, name.c_str(), sql.c_str(), int(params.size()), nullptr));
        m_prepared.push_back(name);
    }
    const Values v(params, binary);
    return check(PQexecPrepared(m_conn, name.c_str(), int(params.size()), v.values.data(), v.lengths.data(),
                                v.formats.data(), 0));
}

bool Connection::inTransaction() const
{
    const PGTransactionStatusType status = PQtransactionStatus(m_conn);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

bool Connection::failedTransaction() const
{
    return PQtransactionStatus(m_conn) == PQTRANS_INERROR;
}

void Connection::rollback() noexcept
{
    if (inTransaction() && !broken())
        PQclear(PQexec(m_conn, "ROLLBACK"));
}

bool Connection::broken() const
{
    return m_lost || !m_conn || PQstatus(m_conn) == CONNECTION_BAD;
}

int Connection::backendPid() const
{
    return m_conn ? PQbackendPID(m_conn) : 0;
}

int Connection::socket() const
{
    return m_conn ? PQsocket(m_conn) : -1;
}

std::vector<Connection::Notification> Connection::takeNotifications()
{
    if (!PQconsumeInput(m_conn)) {
        m_lost = true;
        throw DbError("The connection to the team server was lost (" + lastError() + ")");
    }
    std::vector<Notification> notifications;
    while (PGnotify *n = PQnotifies(m_conn)) {
        notifications.push_back({n->relname ? n->relname : "", n->extra ? n->extra : "", n->be_pid});
        PQfreemem(n);
    }
    if (PQstatus(m_conn) == CONNECTION_BAD)
        m_lost = true;
    return notifications;
}

std::string numberedPlaceholders(std::string_view sql)
{
    std::string out;
    out.reserve(sql.size() + 16);
    int next = 1;
    char quote = 0; // the quote character of the text or identifier we are in
    for (char c : sql) {
        if (quote) {
            out += c;
            if (c == quote)
                quote = 0; // a doubled quote leaves and enters again: same result
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == '?') {
            out += '$' + std::to_string(next++);
        } else {
            out += c;
        }
    }
    return out;
}

std::string withoutPassword(const std::string &conninfo)
{
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(conninfo.c_str(), &error);
    if (!options) {
        PQfreemem(error);
        return {};
    }
    // Shown as a URI again, with only what was given.
    std::string user, host, port, dbname, query;
    for (PQconninfoOption *option = options; option->keyword; ++option) {
        if (!option->val || !*option->val)
            continue;
        const std::string key = option->keyword;
        const std::string value = option->val;
        if (key == "password")
            continue;
        if (key == "user")
            user = value;
        else if (key == "host" || key == "hostaddr")
            host = host.empty() ? value : host;
        else if (key == "port")
            port = value;
        else if (key == "dbname")
            dbname = value;
        else
            query += (query.empty() ? "?" : "&") + key + "=" + value;
    }
    PQconninfoFree(options);
    std::string uri = "postgresql://";
    if (!user.empty())
        uri += user + "@";
    uri += host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (!port.empty())
        uri += ":" + port;
    if (!dbname.empty())
        uri += "/" + dbname;
    return uri + query;
}

} // namespace pg
