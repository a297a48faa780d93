#include "data/database.h"

#include <QUrl>

#include <sqlite3.h>

Database::Database(const QString &path)
{
    const QByteArray utf8 = path.toUtf8();
    // One thread (the UI thread) uses a connection: no mutex around every
    // call, of which reading 100,000 rows makes millions.
    const int rc = sqlite3_open_v2(utf8.constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DbError(message + " (" + utf8.toStdString() + ")");
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, 5000);
}

Database::Database(const QString &path, ReadOnly)
{
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded() + "?immutable=1";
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

Database::~Database()
{
    sqlite3_close_v2(m_db);
}

namespace {

// SQLite's message, and for a file this user may not write, what to do.
std::string withAdvice(std::string message, sqlite3 *db)
{
    if ((sqlite3_extended_errcode(db) & 0xff) == SQLITE_READONLY) {
        const char *file = sqlite3_db_filename(db, "main");
        message += std::string(". The database file ") + (file && *file ? file : "")
                   + " is read-only for this user: nothing was saved. Give your user write permission to the file "
                     "and its folder, then start the program again.";
    }
    return message;
}

} // namespace

void Database::fail(const std::string &context) const
{
    std::string message = sqlite3_errmsg(m_db);
    if (!context.empty())
        message += " (" + context + ")";
    throw DbError(withAdvice(message, m_db));
}

void Database::exec(const std::string &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        throw DbError(withAdvice(message, m_db));
    }
}

bool Database::readOnly() const
{
    return sqlite3_db_readonly(m_db, "main") == 1;
}

Statement Database::prepare(const std::string &sql)
{
    return Statement(*this, sql);
}

void Database::begin()
{
    exec("BEGIN IMMEDIATE");
}

void Database::commit()
{
    if (sqlite3_get_autocommit(m_db))
        throw DbError("The database undid the changes since the last save after the error before, so they are not "
                      "stored");
    exec("COMMIT");
}

bool Database::inTransaction() const
{
    return !sqlite3_get_autocommit(m_db);
}

void Database::rollback() noexcept
{
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

Statement::Statement(Database &db, const std::string &sql) : m_db(&db)
{
    if (sqlite3_prepare_v2(db.handle(), sql.c_str(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
        db.fail();
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement &&other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt)
{
    other.m_stmt = nullptr;
}

void Statement::bind(int index, const ColumnMap &value)
{
    int rc = SQLITE_OK;
    switch (value.type()) {
    case ColumnMap::value_t::null:
        rc = sqlite3_bind_null(m_stmt, index);
        break;
    case ColumnMap::value_t::string: {
        const auto &s = value.get_ref<const std::string &>();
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
    bind(index, ColumnMap(text.toStdString()));
}

bool Statement::step()
{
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
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

const char *Statement::columnName(int column) const
{
    return sqlite3_column_name(m_stmt, column);
}

Statement::Kind Statement::kind(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER: return Kind::Integer;
    case SQLITE_FLOAT: return Kind::Real;
    case SQLITE_TEXT: return Kind::Text;
    case SQLITE_BLOB: return Kind::Blob;
    default: return Kind::Null;
    }
}

qint64 Statement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

std::string_view Statement::textBytes(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return text ? std::string_view(text, size_t(sqlite3_column_bytes(m_stmt, column))) : std::string_view();
}

ColumnMap Statement::row() const
{
    // Column names of one statement are unique: append without the map's
    // key lookup (a linear search per column).
    ColumnMap map = ColumnMap::object();
    auto &columns = map.get_ref<ColumnMap::object_t &>();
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
            columns.emplace_back(name, std::string(data ? data : "", size_t(sqlite3_column_bytes(m_stmt, i))));
            break;
        }
        default:
            columns.emplace_back(name, nullptr);
        }
    }
    return map;
}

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
