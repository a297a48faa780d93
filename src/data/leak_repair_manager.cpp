/*
 * Keeps one row per leak in the leak_repair table and treats a missing row as the default repair,
 * so a repair with nothing set takes up no row. The reading methods check that the table exists
 * and pass their rows through readRepairs() and fromColumns() into a hash keyed by leak id.
 * Changes to a single leak go through write() or removeLeak(), which announce it as a change of
 * the leak itself. These two and removeProject() leave the transaction to their caller, while
 * writeAll() opens its own.
 */
#include "data/leak_repair_manager.h"

#include "data/db_manager.h"
#include "data/table_ops.h"

#include <stdexcept>

namespace {

const char *const kTable = "leak_repair";

// NULL reads as a null QString; a column absent from the row, or one that holds no text, throws.
// Inside readRepairs() that costs only the row concerned.
QString textOf(const ColumnMap &row, const char *column)
{
    const ColumnMap &value = row.at(column);
    if (value.is_null())
        return {};
    return QString::fromStdString(value.get<std::string>());
}

// The repairs of a statement's rows (leak_id, state, date, comment); a row
// that cannot be read is skipped with a console line.
void readRepairs(Statement &st, QHash<QString, LeakRepair> &rows)
{
    while (st.step()) {
        const ColumnMap row = st.row();
        try {
            rows.insert(textOf(row, "leak_id"), LeakRepairManager::fromColumns(row));
        } catch (const std::exception &error) {
            tableops::reportSkippedRow(kTable, row, error);
        }
    }
}

} // namespace

QCoro::Task<QHash<QString, LeakRepair>> LeakRepairManager::getFor(QStringList leakIds)
{
    Database &db = tableops::require(co_await DBManager::getDB());
    QHash<QString, LeakRepair> rows;
    if (!DBManager::hasTable(db, kTable))
        co_return rows;
    // One query per id: an empty list runs none, and a repeated id just puts the same entry in
    // again.
    for (const QString &id : leakIds) {
        Statement st(db, "SELECT leak_id, state, date, comment FROM leak_repair WHERE leak_id = ?");
        st.bind(1, id);
        readRepairs(st, rows);
    }
    co_return rows;
}

QCoro::Task<std::optional<QHash<QString, LeakRepair>>> LeakRepairManager::getAll()
{
    Database *db = co_await DBManager::getDB();
    // No connection yields nullopt, so callers can tell it from an empty hash, which means that no
    // repairs are stored.
    if (!db)
        co_return std::nullopt;
    QHash<QString, LeakRepair> rows;
    if (!DBManager::hasTable(*db, kTable))
        co_return rows;
    Statement st(*db, "SELECT leak_id, state, date, comment FROM leak_repair");
    readRepairs(st, rows);
    co_return rows;
}

QHash<QString, LeakRepair> LeakRepairManager::readOfProject(Database &db, const QString &projectId)
{
    QHash<QString, LeakRepair> rows;
    if (!DBManager::hasTable(db, kTable))
        return rows;
    // The table has no project column, so the project is found through the leak table.
    Statement st(db, "SELECT leak_id, state, date, comment FROM leak_repair "
                     "WHERE leak_id IN (SELECT id FROM leak WHERE project_id = ?)");
    st.bind(1, projectId);
    readRepairs(st, rows);
    return rows;
}

QCoro::Task<> LeakRepairManager::writeAll(std::vector<std::pair<QString, LeakRepair>> repairs)
{
    Database &db = tableops::require(co_await DBManager::getDB());
    db.transaction([&] {
        // The pairs are written in order, so for a repeated leak id the last one stands.
        for (const auto &[leakId, repair] : repairs)
            write(db, leakId, repair);
    });
}

void LeakRepairManager::write(Database &db, const QString &leakId, const LeakRepair &repair)
{
    // removeLeak() makes the announcement itself, hence the early return.
    if (repair == LeakRepair{}) {
        removeLeak(db, leakId);
        return;
    }
    Statement st(db, "INSERT INTO leak_repair (leak_id, state, date, comment) VALUES (?, ?, ?, ?) "
                     "ON CONFLICT (leak_id) DO UPDATE SET state = excluded.state, date = excluded.date, "
                     "comment = excluded.comment");
    st.bind(1, leakId);
    // Parameter 1 is the leak id, so the three columns fill 2, 3 and 4.
    bindColumns(st, 2, repair);
    st.run();
    // Others see a repair as a change of its leak.
    db.announce("leak", leakId);
}

LeakRepair LeakRepairManager::fromColumns(const ColumnMap &row)
{
    LeakRepair repair;
    const auto state = LeakRepair::stateNamed(textOf(row, "state"));
    if (!state)
        throw std::runtime_error("unknown state");
    repair.state = *state;
    const QString date = textOf(row, "date");
    // NULL or empty text leaves the date invalid, which means "no date" here. Text that is no real
    // day, such as 2024-02-30, throws instead.
    if (!date.isEmpty()) {
        repair.date = QDate::fromString(date, Qt::ISODate);
        if (!repair.date.isValid())
            throw std::runtime_error("bad date");
    }
    repair.comment = textOf(row, "comment");
    return repair;
}

void LeakRepairManager::bindColumns(Statement &st, int first, const LeakRepair &repair)
{
    st.bind(first, LeakRepair::nameOf(repair.state));
    // An invalid date is stored as NULL and a valid one as ISO text such as 2024-03-05, the two
    // forms fromColumns() reads back.
    st.bind(first + 1, repair.date.isValid() ? ColumnMap(repair.date.toString(Qt::ISODate).toStdString()) : ColumnMap());
    st.bind(first + 2, repair.comment);
}

void LeakRepairManager::removeLeak(Database &db, const QString &leakId)
{
    if (!DBManager::hasTable(db, kTable))
        return;
    Statement st(db, "DELETE FROM leak_repair WHERE leak_id = ?");
    st.bind(1, leakId);
    st.run();
    db.announce("leak", leakId);
}

void LeakRepairManager::removeProject(Database &db, const QString &projectId)
{
    if (!DBManager::hasTable(db, kTable))
        return;
    // The ids come from the leak table, so this must run before the project's leaks are deleted;
    // afterwards the subquery finds none and the repairs would stay behind.
    Statement st(db, "DELETE FROM leak_repair WHERE leak_id IN (SELECT id FROM leak WHERE project_id = ?)");
    st.bind(1, projectId);
    st.run();
}
