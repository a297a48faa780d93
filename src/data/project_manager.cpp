#include "data/project_manager.h"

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
    co_await tableops::remove(table, std::move(project));
}

QCoro::Task<> ProjectManager::updateProjectAndLeaks(Project project, std::vector<Leak> leaks)
{
    Database &db = tableops::require(co_await DBManager::getDB());
    db.transaction([&] {
        tableops::updateRows(db, table, std::vector<Project>{project});
        tableops::updateRows(db, "leak", leaks);
    });
}
