#include "data/project_records.h"

#include "data/db_manager.h"
#include "data/leak_repair_manager.h"
#include "data/project_energy_manager.h"
#include "data/table_ops.h"

#include <QFileInfo>

namespace project_records {

std::unique_ptr<Database> openForReading(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw DbError("There is no database file " + path.toStdString());
    // The program closing in order folds its log into the file; one that was
    // killed leaves it beside, and the immutable way of reading would miss
    // what it holds.
    const QFileInfo log(path + QStringLiteral("-wal"));
    const bool followLog = log.isFile() && log.size() > 0;
    auto db = std::make_unique<Database>(path, Database::ReadOnly{!followLog});
    for (const char *table : {"project", "leak", "customer"}) {
        if (!db->hasTable(table))
            throw DbError("The database file " + path.toStdString() + " has no table \"" + table + "\"");
    }
    DBManager::checkSchemaVersion(*db);
    return db;
}

std::vector<Project> readProjects(Database &db)
{
    std::vector<Project> projects;
    Statement st(db, tableops::selectSql(db, "project"));
    tableops::readRows(st, "project", projects);
    return projects;
}

int countProjects(Database &db)
{
    Statement st(db, "SELECT count(*) FROM project");
    return st.step() && st.kind(0) == Statement::Kind::Integer ? int(st.integer(0)) : 0;
}

std::optional<ProjectRecords> readProject(Database &db, const QString &id)
{
    const QStringList ids{id};
    std::vector<Project> found = tableops::readWhere<Project>(db, "project", "id", ids);
    if (found.empty())
        return std::nullopt;
    ProjectRecords records;
    records.project = std::move(found.front());
    // A customer's id is its project's.
    std::vector<Customer> customers = tableops::readWhere<Customer>(db, "customer", "id", ids);
    if (!customers.empty())
        records.customer = std::move(customers.front());
    records.energy = ProjectEnergyManager::read(db, id);
    records.leaks = tableops::readWhere<Leak>(db, "leak", "project_id", ids);
    records.repairs = LeakRepairManager::readOfProject(db, id);
    return records;
}

} // namespace project_records
