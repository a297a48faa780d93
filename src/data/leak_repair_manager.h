#pragma once

#include "data/database.h"
#include "models/leak_repair.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// SQL on the "leak_repair" table, which stands beside the five tables of the
// records: one row per leak whose repair state, date or comment was set.
class LeakRepairManager
{
public:
    // Every row by leak id; nothing when there is no connection. A file opened
    // read-only that lacks the table reads as empty, and an unreadable row is
    // skipped with a console line.
    static QCoro::Task<std::optional<QHash<QString, LeakRepair>>> getAll();
    // The stored repairs of these leaks (a leak without one is absent).
    static QCoro::Task<QHash<QString, LeakRepair>> getFor(QStringList leakIds);

    // Writes the leaks' repairs in one transaction: all of them or none. A
    // repair that is open with no date and no comment removes the leak's row.
    static QCoro::Task<> writeAll(std::vector<std::pair<QString, LeakRepair>> repairs);

    // The stored repairs of the leaks of a project on `db` (a leak without
    // one is absent; a file that lacks the table has none). Throws DbError.
    static QHash<QString, LeakRepair> readOfProject(Database &db, const QString &projectId);

    // Inside the caller's transaction.
    static void write(Database &db, const QString &leakId, const LeakRepair &repair);
    static void removeLeak(Database &db, const QString &leakId);
    static void removeProject(Database &db, const QString &projectId);

    // A repair from the columns state, date and comment of a row (this table's
    // or another that keeps repairs the same way); throws on a value it cannot read.
    static LeakRepair fromColumns(const ColumnMap &row);
    // Binds state, date and comment to the parameters first, first + 1 and first + 2.
    static void bindColumns(Statement &st, int first, const LeakRepair &repair);
};
