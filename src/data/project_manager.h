#pragma once

#include "models/leak.h"
#include "models/project.h"
#include "models/project_energy.h"

#include <QCoro/QCoroTask>
#include <QHash>

#include <optional>
#include <vector>

// SQL on the "project" table (and on "project_energy", which belongs to it).
class ProjectManager
{
public:
    static QCoro::Task<std::optional<std::vector<Project>>> getAllProject();
    static QCoro::Task<> createProject(Project project);
    static QCoro::Task<> updateProject(Project project);
    // Deletes the project's row and its energy row in one transaction.
    static QCoro::Task<> deleteProject(Project project);
    // Rewrites the project, the given leaks and (when given) the project's
    // energy row in one transaction: all or nothing. On a team server with
    // `expectedProject` and `expectedLeaks` (by id: the versions the rows had
    // when they were shown), a row another computer changed since makes the
    // whole save refused: DbConflict, nothing written.
    static QCoro::Task<> updateProjectAndLeaks(Project project, std::vector<Leak> leaks,
                                               std::optional<ProjectEnergy> energy = std::nullopt,
                                               QString expectedProject = {},
                                               QHash<QString, QString> expectedLeaks = {});
};
