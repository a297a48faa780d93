#pragma once

#include "models/leak.h"
#include "models/project.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

// SQL on the "project" table.
class ProjectManager
{
public:
    static QCoro::Task<std::optional<std::vector<Project>>> getAllProject();
    static QCoro::Task<> createProject(Project project);
    static QCoro::Task<> updateProject(Project project);
    static QCoro::Task<> deleteProject(Project project);
    // Rewrites the project and the given leaks in one transaction: all or nothing.
    static QCoro::Task<> updateProjectAndLeaks(Project project, std::vector<Leak> leaks);
};
