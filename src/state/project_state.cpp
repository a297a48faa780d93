#include "state/project_state.h"

#include "data/project_manager.h"
#include "state/stores.h"

QCoro::Task<> ProjectState::getAllProject()
{
    return load(&ProjectManager::getAllProject, "project");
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
    return remove(&ProjectManager::deleteProject, std::move(project));
}

QCoro::Task<> ProjectState::updateProjectAndLeaks(Project project, std::vector<Leak> leaks)
{
    LeakState &leakState = stores::get<LeakState>();
    if (!m_cache.find(project.id))
        throwUnknownRecord("Project", project.id);
    for (const Leak &leak : leaks) {
        if (!leakState.leakByID(leak.id))
            throwUnknownRecord("Leak", leak.id);
    }
    co_await ProjectManager::updateProjectAndLeaks(project, leaks);
    m_cache.replace(project);
    leakState.cacheWrittenLeaks(leaks);
    nofity();
    if (!leaks.empty())
        leakState.nofity();
}
