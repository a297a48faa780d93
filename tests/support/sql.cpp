/*
 * Opens a SQLite file anew for each call, runs SQL on it through the C API and closes it again.
 * Queries go through each(), which hands the rows to a callback; count() and column() collect
 * their values there and drop them when a later step fails. run() takes several statements and
 * ignores rows. Errors are printed as warnings, not thrown.
 */
#include "sql.h"

#include <QDebug>

#include <sqlite3.h>

namespace sql {

namespace {

// Runs `query` row by row; false (with a warning) when opening or a step fails.
template <typename Row>
bool each(const QString &dbPath, const QString &query, Row row)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(dbPath.toUtf8().constData(), &db) != SQLITE_OK) {
        qWarning() << "cannot open" << dbPath << sqlite3_errmsg(db);
        sqlite3_close(db);
        return false;
    }
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = query.toUtf8();
    bool ok = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, nullptr) == SQLITE_OK;
    int step = SQLITE_DONE;
    while (ok && (step = sqlite3_step(statement)) == SQLITE_ROW)
        row(statement);
    ok = ok && step == SQLITE_DONE;
    // The message belongs to the connection, so it is read before the statement is finalized and
    // the connection closed.
    if (!ok)
        qWarning() << query << sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return ok;
}

} // namespace

bool run(const QString &dbPath, const QString &statements)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(dbPath.toUtf8().constData(), &db) != SQLITE_OK) {
        qWarning() << "cannot open" << dbPath << sqlite3_errmsg(db);
        sqlite3_close(db);
        return false;
    }
    char *error = nullptr;
    // sqlite3_exec stops at the first failing statement; those before it stay done unless the text
    // opened a transaction.
    const bool ok = sqlite3_exec(db, statements.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK;
    if (!ok)
        qWarning() << statements << error;
    sqlite3_free(error);
    sqlite3_close(db);
    return ok;
}

qint64 count(const QString &dbPath, const QString &query)
{
    qint64 value = -1;
    // Rows after the first are stepped through but ignored, and a NULL in the first gives 0.
    bool first = true;
    if (!each(dbPath, query, [&](sqlite3_stmt *st) {
            if (first)
                value = sqlite3_column_int64(st, 0);
            first = false;
        }))
        return -1;
    return value;
}

QStringList column(const QString &dbPath, const QString &query)
{
    QStringList values;
    if (!each(dbPath, query, [&](sqlite3_stmt *st) {
            values << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        }))
        return {};
    return values;
}

} // namespace sql
