/*
 * Runs one SQL dialect against either a local SQLite handle or a libpq connection; which of the
 * two was opened decides the branch in nearly every method. A Statement takes its binds first,
 * then is stepped, and its column readers look at the row the last step reached. SQLite compiles
 * at construction and fetches row by row, while the server side only stores text and values until
 * first needed, then holds the whole result and walks it by index. Failures on both sides end as a
 * DbError. A Statement keeps a pointer to its Database, which must stay alive and in place while
 * the statement is used.
 */
#include "data/database.h"

#include "data/pg_connection.h"

#include <QUrl>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <charconv>

Database::Database(const QString &path)
{
    const QByteArray utf8 = path.toUtf8();
    // One thread (the UI thread) uses a connection: no mutex around every
    // call, of which reading 100,000 rows makes millions.
    const int rc = sqlite3_open_v2(utf8.constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite usually hands out a handle even when opening fails, and the message is read from it
    // before it is closed. Without a handle the text comes from the result code alone. The close
    // has to happen here because the destructor does not run for an object whose constructor
    // throws.
    if (rc != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DbError(message + " (" + utf8.toStdString() + ")");
    }
    sqlite3_extended_result_codes(m_db, 1);
    // Waits up to 5000 ms for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(m_db, 5000);
}

Database::Database(const QString &path, ReadOnly mode)
{
    // The encoding turns characters such as ? and # in the path into percent escapes; otherwise
    // SQLite would take them for the start of the URI's query or fragment. With no create flag
    // below, a missing file is an error.
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded() + (mode.immutable ? "?immutable=1" : "");
    const int rc = sqlite3_open_v2(uri.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DbError(message + " (" + path.toStdString() + ")");
    }
    sqlite3_extended_result_codes(m_db, 1);
}

Database::Database(const Server &server)
    : m_server(std::make_unique<pg::Connection>(server.conninfo, server.password))
{
}

Database::~Database()
{
    // Does nothing for a null handle, which is the server case. With statements still unfinalized,
    // the v2 form delays the real close until the last of them is finalized.
    sqlite3_close_v2(m_db);
}

namespace {

// SQLite's message, and for a file this user may not write, what to do.
std::string withAdvice(std::string message, sqlite3 *db)
{
    // The low byte of an extended code is its primary code, so every read-only variant matches:
    // 1032 & 0xff is 8, SQLITE_READONLY.
    if ((sqlite3_extended_errcode(db) & 0xff) == SQLITE_READONLY) {
        const char *file = sqlite3_db_filename(db, "main");
        message += std::string(". The database file ") + (file && *file ? file : "")
                   + " is read-only for this user: nothing was saved. Give your user write permission to the file "
                     "and its folder, then start the program again.";
    }
    return message;
}

} // namespace

// Reads the connection's latest error, so it must be called before another call on the same
// connection replaces that error.
void Database::fail(const std::string &context) const
{
    if (m_server)
        throw DbError(m_server->lastError() + (context.empty() ? "" : " (" + context + ")"));
    std::string message = sqlite3_errmsg(m_db);
    if (!context.empty())
        message += " (" + context + ")";
    throw DbError(withAdvice(message, m_db));
}

void Database::exec(const std::string &sql)
{
    if (m_server) {
        m_server->exec(sql);
        return;
    }
    // The message is allocated by SQLite: it is copied into a string first, then released with
    // sqlite3_free, which accepts null.
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        throw DbError(withAdvice(message, m_db));
    }
}

bool Database::readOnly() const
{
    if (m_server)
        return false;
    // SQLite falls back to read-only access when a file opened for writing is write-protected, so
    // a successful open does not prove that writes will work.
    return sqlite3_db_readonly(m_db, "main") == 1;
}

Statement Database::prepare(const std::string &sql)
{
    return Statement(*this, sql);
}

void Database::begin()
{
    // SQLite: take the write lock now, not at the first write, so that two
    // programs on one file wait for each other instead of failing midway.
    exec(m_server ? "BEGIN" : "BEGIN IMMEDIATE");
}

void Database::commit()
{
    // A server's transaction spoiled by an error would answer COMMIT with a
    // silent rollback: it is reported like SQLite's own undoing.
    if (!inTransaction() || (m_server && m_server->failedTransaction())) {
        // Ends what is left of the transaction, so the connection can begin a new one. Calling
        // commit() with no transaction open also lands here and throws.
        rollback();
        throw DbError("The database undid the changes since the last save after the error before, so they are not "
                      "stored");
    }
    exec("COMMIT");
}

bool Database::inTransaction() const
{
    if (m_server)
        return m_server->inTransaction();
    // Autocommit is off only between BEGIN and the end of the transaction. SQLite turns it back on
    // when it rolls back by itself after an error, which is how commit() notices.
    return !sqlite3_get_autocommit(m_db);
}

// May run twice for one failure: commit() rolls back before throwing, and transaction() does so
// again when it catches the error. The autocommit check skips the second ROLLBACK on SQLite, and
// the result is ignored so that the first error is the one reported.
void Database::rollback() noexcept
{
    if (m_server)
        m_server->rollback();
    else if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Database::broken() const
{
    return m_server && m_server->broken();
}

void Database::announce(const std::string &table, const QString &id)
{
    if (!m_server)
        return;
    // The function pg_notify is used because the NOTIFY statement takes no parameters. The payload
    // is the table, a space and the id: table "leak" with id "a1" sends "leak a1".
    Statement st(*this, std::string("SELECT pg_notify('") + changeChannel + "', ?)");
    st.bind(1, ColumnMap(table + " " + id.toStdString()));
    st.run();
}

bool Database::hasTable(const std::string &name)
{
    // current_schema() is where an unqualified CREATE TABLE puts its table, so a table of the same
    // name in another schema does not count.
    Statement st(*this, m_server ? "SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = current_schema() AND "
                                   "tablename = ?"
                                 : "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    st.bind(1, ColumnMap(name));
    return st.step();
}

// The server's side of a Statement: the query, its values and the complete result. Here row is -1
// before the first step and equals rows after the last one; the cell readers are valid only
// between the two. Their pointers lead into result and end with it.
struct Statement::ServerQuery
{
    std::string sql;
    std::vector<pg::Param> params;
    pg::Result result;
    bool executed = false;
    int row = -1;
    int rows = 0;
    std::vector<Statement::Kind> kinds; // of each column, by its type

    const char *value(int column) const { return PQgetvalue(result.get(), row, column); }
    bool isNull(int column) const { return PQgetisnull(result.get(), row, column) != 0; }
    int length(int column) const { return PQgetlength(result.get(), row, column); }

    Statement::Kind kind(int column) const
    {
        if (isNull(column))
            return Statement::Kind::Null;
        const Statement::Kind byType = kinds[size_t(column)];
        if (byType != Statement::Kind::Null)
            return byType;
        // A NUMERIC column (SQLite's INTEGER): a whole number is an integer,
        // anything else (a fraction, NaN) a real, as SQLite keeps them.
        const std::string_view text(value(column), size_t(length(column)));
        // At most 18 characters are accepted, which always fits 64 bits. So "42" is an integer and
        // "41.5" a real, and a whole number of 19 digits is read as a real too.
        const bool whole = text.find_first_not_of("-0123456789") == std::string_view::npos && text.size() < 19;
        return whole ? Statement::Kind::Integer : Statement::Kind::Real;
    }
};

namespace {

// The column kinds of a server's result by type OID (pg_type.h).
Statement::Kind kindOfType(Oid type)
{
    switch (type) {
    case 16:  // bool
    case 20:  // int8
    case 21:  // int2
    case 23:  // int4
    case 26:  // oid
    case 28:  // xid
        return Statement::Kind::Integer;
    case 700: // float4
    case 701: // float8
        return Statement::Kind::Real;
    case 1700: // numeric: by its value (see ServerQuery::kind)
        return Statement::Kind::Null;
    case 17: // bytea
        return Statement::Kind::Blob;
    default:
        return Statement::Kind::Text;
    }
}

qint64 integerOf(const char *text, int length)
{
    // A boolean arrives as "t" or "f" and becomes 1 or 0.
    if (length > 0 && (text[0] == 't' || text[0] == 'f'))
        return text[0] == 't';
    qint64 value = 0;
    // Parsing stops at the first character that does not belong to the number, so "41.5" gives 41.
    // Empty text, as a NULL has, leaves 0.
    std::from_chars(text, text + length, value);
    return value;
}

double realOf(const char *text, int length)
{
    double value = 0;
    // from_chars ignores the locale: the decimal point is a dot even where the system writes a
    // comma.
    std::from_chars(text, text + length, value);
    return value;
}

std::string textOf(double value)
{
    char buffer[32];
    // Writes the shortest text that reads back as the same double, at most 24 characters, so the
    // buffer suffices. No terminating zero is written, hence the end pointer.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

} // namespace

// Sends the query on the first call and returns the kept result afterwards. Values bound after
// that call do not change the result. The flag is set only once run() has returned, so a query
// that threw is sent again at the next call.
Statement::ServerQuery &Statement::ran() const
{
    ServerQuery &q = *m_server;
    if (!q.executed) {
        q.result = m_db->server()->run(q.sql, q.params);
        q.executed = true;
        q.row = -1;
        q.rows = PQntuples(q.result.get());
        const int columns = PQnfields(q.result.get());
        q.kinds.resize(size_t(columns));
        for (int i = 0; i < columns; ++i)
            q.kinds[size_t(i)] = kindOfType(PQftype(q.result.get(), i));
    }
    return q;
}

Statement::Statement(Database &db, const std::string &sql) : m_db(&db)
{
    // Nothing is sent yet, so a mistake in the SQL shows at the first step on a server, but
    // already here on SQLite.
    if (db.isServer()) {
        m_server = std::make_unique<ServerQuery>();
        m_server->sql = pg::numberedPlaceholders(sql);
        return;
    }
    if (sqlite3_prepare_v2(db.handle(), sql.c_str(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
        db.fail();
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement &&other) noexcept
    : m_db(other.m_db), m_stmt(other.m_stmt), m_server(std::move(other.m_server))
{
    // Leaves the moved-from statement with nothing to finalize, so the handle is released once.
    other.m_stmt = nullptr;
}

void Statement::bind(int index, const ColumnMap &value)
{
    if (m_server) {
        auto &params = m_server->params;
        if (index < 1)
            throw DbError("Parameter index out of range");
        // Binds may come in any order: binding 3 first makes room for three values, and 1 and 2
        // are filled in later.
        if (params.size() < size_t(index))
            params.resize(size_t(index));
        pg::Param &param = params[size_t(index - 1)];
        switch (value.type()) {
        case ColumnMap::value_t::null: param.reset(); break;
        case ColumnMap::value_t::string: param = value.get_ref<const std::string &>(); break;
        case ColumnMap::value_t::boolean: param = value.get<bool>() ? "1" : "0"; break;
        case ColumnMap::value_t::number_integer:
        case ColumnMap::value_t::number_unsigned: param = std::to_string(value.get<std::int64_t>()); break;
        case ColumnMap::value_t::number_float: param = textOf(value.get<double>()); break;
        // Arrays and objects are stored as their JSON text, as on SQLite below.
        default: param = value.dump(); break;
        }
        return;
    }
    int rc = SQLITE_OK;
    switch (value.type()) {
    case ColumnMap::value_t::null:
        rc = sqlite3_bind_null(m_stmt, index);
        break;
    case ColumnMap::value_t::string: {
        const auto &s = value.get_ref<const std::string &>();
        // SQLITE_TRANSIENT makes SQLite copy the bytes now, since the string may be gone before
        // the statement is stepped.
        rc = sqlite3_bind_text(m_stmt, index, s.data(), int(s.size()), SQLITE_TRANSIENT);
        break;
    }
    case ColumnMap::value_t::boolean:
    case ColumnMap::value_t::number_integer:
    case ColumnMap::value_t::number_unsigned:
        rc = sqlite3_bind_int64(m_stmt, index, value.get<sqlite3_int64>());
        break;
    case ColumnMap::value_t::number_float:
        rc = sqlite3_bind_double(m_stmt, index, value.get<double>());
        break;
    default: {
        const std::string s = value.dump();
        rc = sqlite3_bind_text(m_stmt, index, s.data(), int(s.size()), SQLITE_TRANSIENT);
        break;
    }
    }
    if (rc != SQLITE_OK)
        m_db->fail();
}

void Statement::bind(int index, const QString &text)
{
    // A null QString is bound as empty text, not as NULL.
    bind(index, ColumnMap(text.toStdString()));
}

bool Statement::step()
{
    if (m_server) {
        ServerQuery &q = ran();
        // With two rows the index goes from -1 to 0, 1 and 2, answering true, true, false. It
        // stops there, so further steps keep answering false.
        if (q.row < q.rows)
            ++q.row;
        return q.row < q.rows;
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_db->fail();
}

void Statement::run()
{
    while (step()) {
    }
}

void Statement::reset()
{
    if (m_server) {
        m_server->result.reset();
        m_server->params.clear();
        m_server->executed = false;
        m_server->row = -1;
        return;
    }
    // Resetting alone would keep the old values in SQLite; clearing them makes parameters that are
    // not bound again NULL.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const
{
    // Counting or naming columns runs the query if needed, so both work before the first step.
    if (m_server)
        return int(ran().kinds.size());
    return sqlite3_column_count(m_stmt);
}

const char *Statement::columnName(int column) const
{
    if (m_server)
        return PQfname(ran().result.get(), column);
    return sqlite3_column_name(m_stmt, column);
}

// Needs a current row, as do the value readers below: on a server they read the result directly
// and do not run the query.
Statement::Kind Statement::kind(int column) const
{
    if (m_server)
        return m_server->kind(column);
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER: return Kind::Integer;
    case SQLITE_FLOAT: return Kind::Real;
    case SQLITE_TEXT: return Kind::Text;
    case SQLITE_BLOB: return Kind::Blob;
    default: return Kind::Null;
    }
}

// A NULL reads as 0 here, so ask kind() first where the two must be told apart.
qint64 Statement::integer(int column) const
{
    if (m_server)
        return integerOf(m_server->value(column), m_server->length(column));
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::real(int column) const
{
    if (m_server)
        return realOf(m_server->value(column), m_server->length(column));
    return sqlite3_column_double(m_stmt, column);
}

std::string_view Statement::textBytes(int column) const
{
    if (m_server)
        return std::string_view(m_server->value(column), size_t(m_server->length(column)));
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    // The text is fetched before its length because the fetch may convert the value, and the
    // length must be that of the converted bytes.
    return text ? std::string_view(text, size_t(sqlite3_column_bytes(m_stmt, column))) : std::string_view();
}

ColumnMap Statement::row() const
{
    // Column names of one statement are unique: append without the map's
    // key lookup (a linear search per column).
    ColumnMap map = ColumnMap::object();
    auto &columns = map.get_ref<ColumnMap::object_t &>();
    if (m_server) {
        const int n = columnCount();
        columns.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            const char *name = columnName(i);
            switch (kind(i)) {
            case Kind::Integer: columns.emplace_back(name, std::int64_t(integer(i))); break;
            case Kind::Real: columns.emplace_back(name, real(i)); break;
            case Kind::Text:
            case Kind::Blob: columns.emplace_back(name, std::string(textBytes(i))); break;
            case Kind::Null: columns.emplace_back(name, nullptr); break;
            }
        }
        return map;
    }
    const int n = sqlite3_column_count(m_stmt);
    columns.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const char *name = sqlite3_column_name(m_stmt, i);
        switch (sqlite3_column_type(m_stmt, i)) {
        case SQLITE_INTEGER:
            columns.emplace_back(name, std::int64_t(sqlite3_column_int64(m_stmt, i)));
            break;
        case SQLITE_FLOAT:
            columns.emplace_back(name, sqlite3_column_double(m_stmt, i));
            break;
        case SQLITE_TEXT: {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
            columns.emplace_back(name, std::string(text, size_t(sqlite3_column_bytes(m_stmt, i))));
            break;
        }
        case SQLITE_BLOB: {
            const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, i));
            // SQLite returns a null pointer for a blob of zero length, which a std::string must
            // not be built from.
            columns.emplace_back(name, std::string(data ? data : "", size_t(sqlite3_column_bytes(m_stmt, i))));
            break;
        }
        default:
            columns.emplace_back(name, nullptr);
        }
    }
    return map;
}

// Doubles each quote inside the name, so it cannot end the identifier early: a"b becomes "a""b".
std::string quoteIdentifier(const std::string &name)
{
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}
