/*
 * Keeps the projects and their energy figures in memory in step with the database. The energy map
 * changes only after the awaited database call has returned, so a call that throws leaves the
 * figures as they were. A combined save also updates the leak store, which holds the leaks' own
 * cache.
 */
#include "state/project_state.h"

#include "data/project_energy_manager.h"
#include "data/project_manager.h"
#include "data/row_versions.h"
#include "state/stores.h"

QCoro::Task<> ProjectState::getAllProject()
{
    // The energy rows first: listeners of the projects may ask for them.
    auto energy = co_await ProjectEnergyManager::getAll();
    // When the read yields nothing, the figures loaded earlier stay.
    if (energy)
        m_energy = std::move(*energy);
    co_await load(&ProjectManager::getAllProject, "project");
}

QCoro::Task<> ProjectState::createProject(Project project)
{
    return create(&ProjectManager::createProject, std::move(project));
}

QCoro::Task<> ProjectState::updateProject(Project project)
{
    return update(&ProjectManager::updateProject, std::move(project), "Project");
}

QCoro::Task<> ProjectState::deleteProject(Project project)
{
    // Copied first, because `project` is moved from in the next step.
    const QString id = project.id;
    co_await remove(&ProjectManager::deleteProject, std::move(project));
    m_energy.remove(id);
}

QCoro::Task<> ProjectState::updateProjectAndLeaks(Project project, std::vector<Leak> leaks,
                                                  std::optional<ProjectEnergy> energy, QString expectedProject,
                                                  QHash<QString, QString> expectedLeaks)
{
    LeakState &leakState = stores::get<LeakState>();
    // The project and all leaks are looked up before anything is written, since the caches are
    // updated by replacing records they already hold.
    if (!m_cache.find(project.id))
        throwUnknownRecord("Project", project.id);
    for (const Leak &leak : leaks) {
        if (!leakState.leakByID(leak.id))
            throwUnknownRecord("Leak", leak.id);
    }
    co_await ProjectManager::updateProjectAndLeaks(project, leaks, energy, expectedProject, expectedLeaks);
    if (energy)
        m_energy.insert(project.id, *energy);
    // Both caches are changed before either store notifies, so a listener that reads both sees the
    // project and its leaks from the same save.
    m_cache.replace(project);
    leakState.cacheWrittenLeaks(leaks);
    nofity();
    if (!leaks.empty())
        leakState.nofity();
}

QString ProjectState::versionOf(const QString &id) const
{
    return row_versions::of("project", id);
}

void ProjectState::refreshedEnergy(const QStringList &projectIds, const QHash<QString, ProjectEnergy> &stored)
{
    // An id without stored figures loses its entry, and energyOf then gives the defaults.
    for (const QString &id : projectIds) {
        if (const auto energy = stored.constFind(id); energy != stored.cend())
            m_energy.insert(id, *energy);
        else
            m_energy.remove(id);
    }
}
