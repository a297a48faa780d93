#include "data/project_energy_manager.h"

#include "data/db_manager.h"
#include "data/table_ops.h"

#include <cmath>

QCoro::Task<std::optional<QHash<QString, ProjectEnergy>>> ProjectEnergyManager::getAll()
{
    Database *db = co_await DBManager::getDB();
    if (!db)
        co_return std::nullopt;
    QHash<QString, ProjectEnergy> rows;
    if (!DBManager::hasTable(*db, "project_energy"))
        co_return rows;
    Statement st(*db, "SELECT project_id, specific_power, co2_factor FROM project_energy");
    while (st.step()) {
        const ColumnMap row = st.row();
        try {
            ProjectEnergy energy;
            energy.specific_power = row.at("specific_power").get<double>();
            energy.co2_factor = row.at("co2_factor").get<double>();
            // Inserted last, after both numbers were read, so a row that throws halfway leaves no
            // partly filled entry in the result.
            rows.insert(QString::fromStdString(row.at("project_id").get<std::string>()), energy);
        } catch (const std::exception &error) {
            tableops::reportSkippedRow("project_energy", row, error);
        }
    }
    co_return rows;
}

QCoro::Task<QHash<QString, ProjectEnergy>> ProjectEnergyManager::getFor(QStringList projectIds)
{
    Database &db = tableops::require(co_await DBManager::getDB());
    QHash<QString, ProjectEnergy> rows;
    for (const QString &id : projectIds) {
        if (const std::optional<ProjectEnergy> energy = read(db, id))
            rows.insert(id, *energy);
    }
    co_return rows;
}

std::optional<ProjectEnergy> ProjectEnergyManager::read(Database &db, const QString &projectId)
{
    if (!DBManager::hasTable(db, "project_energy"))
        return std::nullopt;
    Statement st(db, "SELECT specific_power, co2_factor FROM project_energy WHERE project_id = ?");
    st.bind(1, projectId);
    if (!st.step())
        return std::nullopt;
    const ColumnMap row = st.row();
    ProjectEnergy energy;
    try {
        energy.specific_power = row.at("specific_power").get<double>();
        energy.co2_factor = row.at("co2_factor").get<double>();
    } catch (const std::exception &) {
        throw DbError("The energy figures of the project \"" + projectId.toStdString() + "\" are not numbers");
    }
    return energy;
}

void ProjectEnergyManager::write(Database &db, const QString &projectId, const ProjectEnergy &energy)
{
    // Both values are checked before the statement is built, so a refused number leaves the stored
    // row as it was.
    tableops::checkFinite("specific_power", ColumnMap(energy.specific_power));
    tableops::checkFinite("co2_factor", ColumnMap(energy.co2_factor));
    Statement st(db, "INSERT INTO project_energy (project_id, specific_power, co2_factor) VALUES (?, ?, ?) "
                     "ON CONFLICT (project_id) DO UPDATE SET specific_power = excluded.specific_power, "
                     "co2_factor = excluded.co2_factor");
    st.bind(1, projectId);
    st.bind(2, ColumnMap(energy.specific_power));
    st.bind(3, ColumnMap(energy.co2_factor));
    st.run();
}

void ProjectEnergyManager::remove(Database &db, const QString &projectId)
{
    // There is no hasTable() check here, so the caller makes it, as
    // ProjectManager::deleteProject() does. Deleting a project that has no row changes nothing.
    Statement st(db, "DELETE FROM project_energy WHERE project_id = ?");
    st.bind(1, projectId);
    st.run();
}
