/*
 * Builds the SQL text the record managers share, binds records to it and turns bad values or lost
 * updates into exceptions. Names and placeholders both come from walking a ColumnMap, so the text
 * and the later binding must use maps with the same keys: the n-th mark then belongs to the n-th
 * column. On a server, the versions of rows go to row_versions as they are read or written.
 */
#include "data/table_ops.h"

#include "utils/console.h"

#include <cmath>
#include <cstring>

namespace tableops {

std::string insertSql(const std::string &table, const ColumnMap &columns)
{
    std::string names;
    std::string marks;
    // Both lists grow together: columns a and b give the quoted names joined by a comma and the
    // marks "?, ?".
    for (const auto &item : columns.items()) {
        if (!names.empty()) {
            names += ", ";
            marks += ", ";
        }
        names += quoteIdentifier(item.key());
        marks += "?";
    }
    return "INSERT INTO " + quoteIdentifier(table) + " (" + names + ") VALUES (" + marks + ")";
}

std::string updateSql(const std::string &table, const ColumnMap &columns)
{
    std::string sets;
    for (const auto &item : columns.items()) {
        if (!sets.empty())
            sets += ", ";
        sets += quoteIdentifier(item.key()) + " = ?";
    }
    // The WHERE clause stays last because callers append to this text: a further condition on the
    // version, or RETURNING.
    return "UPDATE " + quoteIdentifier(table) + " SET " + sets + " WHERE id = ?";
}

std::string selectSql(const Database &db, const std::string &table)
{
    return std::string("SELECT *") + (db.isServer() ? ", xmin::text AS " + std::string(row_versions::column) : "")
           + " FROM " + quoteIdentifier(table);
}

int versionColumn(const Statement &st)
{
    // selectSql() puts the version after the table's own columns, so searching from the right
    // finds it first, even if the table had a column of that name.
    for (int i = st.columnCount() - 1; i >= 0; --i) {
        if (std::strcmp(st.columnName(i), row_versions::column) == 0)
            return i;
    }
    return -1;
}

void keepVersion(const Statement &st, int column, const std::string &table, const QString &id)
{
    const std::string_view bytes = st.textBytes(column);
    // fromUtf8() copies the bytes, so the kept version does not depend on the statement's buffer.
    row_versions::set(table, id, QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
}

void updateRow(Database &db, Statement &st, const std::string &table, const ColumnMap &columns, const QString &id,
               const QString &expected)
{
    bindColumns(st, columns);
    // The numbers follow the marks in the text: with 5 columns, the id is parameter 6 and the
    // expected version parameter 7.
    st.bind(int(columns.size()) + 1, id);
    if (!expected.isEmpty())
        st.bind(int(columns.size()) + 2, expected);
    // On a server the statement ends in RETURNING xmin::text, so a row coming back means the
    // update matched, and its column 0 is the new version.
    const bool written = st.step();
    if (db.isServer()) {
        if (written) {
            keepVersion(st, 0, table, id);
        } else if (!expected.isEmpty()) {
            // No row came back although a version was expected: either the version differs or the
            // row is gone. Only a row that still exists is a conflict.
            Statement exists(db, "SELECT 1 FROM " + quoteIdentifier(table) + " WHERE id = ?");
            exists.bind(1, id);
            if (exists.step())
                throw DbConflict(table, id);
        }
    }
    // One step ran it (a second would run SQLite's statement again).
    st.reset();
    db.announce(table, id);
}

void bindColumns(Statement &st, const ColumnMap &columns)
{
    // SQLite would store NaN as NULL, and a NULL where a number belongs makes
    // the row unreadable at the next start: such a record is refused whole.
    for (const auto &item : columns.items())
        checkFinite(item.key(), item.value());
    // SQL parameters are numbered from 1, not 0.
    int index = 1;
    for (const auto &item : columns.items())
        st.bind(index++, item.value());
}

void checkFinite(const std::string &column, const ColumnMap &value)
{
    if (!value.is_number_float() || std::isfinite(value.get<double>()))
        return;
    const double number = value.get<double>();
    // NaN is tested first: it compares false with everything, so "number > 0" alone would call it
    // minus infinite.
    const char *what = std::isnan(number) ? "not a number" : number > 0 ? "infinite" : "minus infinite";
    throw DbError("The value of \"" + column + "\" is " + what
                  + ", so nothing was saved. Check the numbers entered (flow, price, operating hours) "
                    "and keep them within a sensible range, then try again.");
}

void reportSkippedRow(const std::string &table, const ColumnMap &row, const std::exception &error)
{
    // The row is already known to be unreadable, so its id may be missing or no text. It is
    // checked before use, since a throw here would escape the caller's catch block and end the
    // whole read.
    const auto id = row.find("id");
    const std::string which = id != row.end() && id->is_string() ? " \"" + id->get<std::string>() + "\"" : "";
    console::print(QString::fromStdString("Skipped the row" + which + " of table \"" + table
                                          + "\": it cannot be read (" + error.what() + ")"));
}

Database &require(Database *db)
{
    if (!db)
        throw DbError(DBManager::noConnectionMessage().toStdString());
    return *db;
}

} // namespace tableops
