#include "state/project_state.h"

#include "data/project_manager.h"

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
