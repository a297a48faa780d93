#include "data/project_manager.h"

#include "data/media_manager.h"
#include "data/project_energy_manager.h"
#include "data/work_list_export_manager.h"
#include "data/table_ops.h"

namespace {
const std::string table = "project";
}

QCoro::Task<std::optional<std::vector<Project>>> ProjectManager::getAllProject()
{
    auto rows = co_await tableops::getAll<Project>(table);
    co_return std::move(rows);
}

QCoro::Task<> ProjectManager::createProject(Project project)
{
    co_await tableops::insert(table, std::move(project));
}

QCoro::Task<> ProjectManager::updateProject(Project project)
{
    co_await tableops::update(table, std::move(project));
}

QCoro::Task<> ProjectManager::deleteProject(Project project)
{
    Database &db = tableops::require(co_await DBManager::getDB());
    db.transaction([&] {
        Statement st(db, "DELETE FROM " + quoteIdentifier(table) + " WHERE id = ?");
        st.bind(1, project.id);
        st.run();
        if (DBManager::hasTable(db, "project_energy"))
            ProjectEnergyManager::remove(db, project.id);
        WorkListExportManager::removeProject(db, project.id);
        // The pictures and memos on a team server go with it.
        MediaManager::removeProject(db, project.id);
        db.announce(table, project.id);
    });
}

QCoro::Task<> ProjectManager::updateProjectAndLeaks(Project project, std::vector<Leak> leaks,
                                                    std::optional<ProjectEnergy> energy, QString expectedProject,
                                                    QHash<QString, QString> expectedLeaks)
{
    Database &db = tableops::require(co_await DBManager::getDB());
    QHash<QString, QString> expected;
    expected.insert(project.id, expectedProject);
    db.transaction([&] {
        tableops::updateRows(db, table, std::vector<Project>{project}, expected);
        tableops::updateRows(db, "leak", leaks, expectedLeaks);
        if (energy)
            ProjectEnergyManager::write(db, project.id, *energy);
    });
}
