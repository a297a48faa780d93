#pragma once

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
};
