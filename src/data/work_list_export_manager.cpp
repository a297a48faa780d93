/*
 * Stores what each export wrote for each leak and gives it back by export id. record() inserts one
 * row per leak and then, in the same transaction, trims the project to its 20 latest exports.
 * exported() turns the rows into one hash of repairs per export, and removeProject() drops a
 * project's rows. These last two treat a missing table as nothing stored.
 */
#include "data/work_list_export_manager.h"

#include "data/db_manager.h"
#include "data/leak_repair_manager.h"
#include "data/table_ops.h"

#include <QDateTime>

namespace {

const char *const kTable = "work_list_export";
constexpr int kKeptExports = 20;

} // namespace

QCoro::Task<> WorkListExportManager::record(QString exportId, QString projectId,
                                            std::vector<std::pair<QString, LeakRepair>> repairs)
{
    Database &db = tableops::require(co_await DBManager::getDB());
    // Taken once before the loop, so that all rows of one export carry the same second.
    const QString now = QString::number(QDateTime::currentSecsSinceEpoch());
    // Inserting and pruning succeed or fail together: an error in either leaves the earlier
    // exports in place.
    db.transaction([&] {
        Statement st(db, "INSERT OR REPLACE INTO work_list_export (export_id, project_id, leak_id, state, date, comment, "
                         "exported_at) VALUES (?, ?, ?, ?, ?, ?, ?)");
        for (const auto &[leakId, repair] : repairs) {
            st.bind(1, exportId);
            st.bind(2, projectId);
            st.bind(3, leakId);
            // Fills parameters 4 to 6 (state, date, comment), which is why the time below is
            // number 7.
            LeakRepairManager::bindColumns(st, 4, repair);
            st.bind(7, now);
            st.run();
            // Makes the prepared statement ready to run again for the next leak.
            st.reset();
        }
        // The project's latest exports are kept; a list of an older one is
        // read back as one of no known export.
        // Exports of the same second go by the order they were written in:
        // SQLite's row number, the server's writing transaction.
        const std::string written = db.isServer() ? "xmin::text::bigint" : "rowid";
        // The subquery makes one group per export, sorts the groups newest first and keeps the
        // first 20; rows of other exports go. With 21 exports, the oldest one loses its rows. The
        // time is bound as text, so the cast makes the order numeric: as text, "9" would sort
        // after "10".
        Statement prune(db, "DELETE FROM work_list_export WHERE project_id = ? AND export_id NOT IN (SELECT export_id "
                            "FROM work_list_export WHERE project_id = ? GROUP BY export_id ORDER BY "
                            "MAX(CAST(exported_at AS BIGINT)) DESC, MAX("
                                + written + ") DESC LIMIT ?)");
        prune.bind(1, projectId);
        // The project id is bound twice, for the delete and for the subquery; without the second,
        // other projects' exports would use up the 20 places.
        prune.bind(2, projectId);
        prune.bind(3, ColumnMap(kKeptExports));
        prune.run();
    });
}

QCoro::Task<QHash<QString, QHash<QString, LeakRepair>>> WorkListExportManager::exported(QSet<QString> exportIds,
                                                                                      QString projectId)
{
    Database &db = tableops::require(co_await DBManager::getDB());
    QHash<QString, QHash<QString, LeakRepair>> result;
    if (!DBManager::hasTable(db, kTable))
        co_return result;
    Statement st(db, "SELECT leak_id, state, date, comment FROM work_list_export WHERE export_id = ? AND project_id = ?");
    for (const QString &exportId : exportIds) {
        st.bind(1, exportId);
        st.bind(2, projectId);
        QHash<QString, LeakRepair> repairs;
        while (st.step()) {
            const ColumnMap row = st.row();
            try {
                // A leak id that is missing or no text throws here; the catch then skips that row
                // and the rest of the export is still returned.
                repairs.insert(QString::fromStdString(row.at("leak_id").get<std::string>()),
                               LeakRepairManager::fromColumns(row));
            } catch (const std::exception &error) {
                tableops::reportSkippedRow(kTable, row, error);
            }
        }
        st.reset();
        // An export with no readable row for this project gets no entry, so a caller can tell it
        // from a known one by the missing key.
        if (!repairs.isEmpty())
            result.insert(exportId, std::move(repairs));
    }
    co_return result;
}

// Opens no transaction of its own, so the delete stands or falls with the rest of the caller's
// work.
void WorkListExportManager::removeProject(Database &db, const QString &projectId)
{
    if (!DBManager::hasTable(db, kTable))
        return;
    Statement st(db, "DELETE FROM work_list_export WHERE project_id = ?");
    st.bind(1, projectId);
    st.run();
}
