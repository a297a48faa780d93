#pragma once

#include "data/database.h"
#include "models/project_energy.h"

#include <QCoro/QCoroTask>

#include <QHash>

#include <optional>

// SQL on the "project_energy" table, which stands beside the five tables of
// the records: one row per project that has its own energy figures.
class ProjectEnergyManager
{
public:
    // Every row by project id; nothing when there is no connection. A file
    // opened read-only that lacks the table reads as empty, and an unreadable
    // row is skipped with a console line.
    static QCoro::Task<std::optional<QHash<QString, ProjectEnergy>>> getAll();

    // The rows of these projects (a project without one is absent). Throws
    // DbError.
    static QCoro::Task<QHash<QString, ProjectEnergy>> getFor(QStringList projectIds);

    // The project's row on `db`; nothing when it has none (or the file lacks
    // the table). Throws DbError, and on a value that is no number.
    static std::optional<ProjectEnergy> read(Database &db, const QString &projectId);

    // Inside the caller's transaction: writes (or replaces) the project's row,
    // or deletes it. Throws DbError; a value that is no finite number is refused.
    static void write(Database &db, const QString &projectId, const ProjectEnergy &energy);
    static void remove(Database &db, const QString &projectId);
};
