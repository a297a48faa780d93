#pragma once

#include <QString>
#include <QStringList>

// The database file as another program sees it: plain SQLite, not the
// program's own wrapper, so that tests check what was really written (and can
// write what the program must cope with).
namespace sql {

// Runs the statements on the file at `dbPath`; false, with a warning that
// names the error, when one of them fails.
bool run(const QString &dbPath, const QString &statements);

// The first value of the first row of `query` as a number (a count); -1 when
// the query fails or yields no row.
qint64 count(const QString &dbPath, const QString &query);

// The first column of every row of `query`, as texts; empty when it fails.
QStringList column(const QString &dbPath, const QString &query);

} // namespace sql
