#pragma once

#include "data/database.h"
#include "models/customer.h"
#include "models/leak.h"
#include "models/leak_repair.h"
#include "models/project.h"
#include "models/project_energy.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// A project with everything that belongs to it, read from any database (this
// computer's file or a team server) on a connection the caller holds: for
// moving projects from one database to another.
namespace project_records {

struct ProjectRecords
{
    Project project;
    std::optional<Customer> customer;
    std::optional<ProjectEnergy> energy;
    std::vector<Leak> leaks;
    QHash<QString, LeakRepair> repairs; // by leak id; an open leak has none
};

// Opens another program's file, or this computer's when the run uses a team
// server, for reading only: nothing in the file or beside it is changed. A
// write-ahead log that a program killed midway left beside it is read too.
// Throws DbError when the file cannot be read or its layout is newer than
// this program's.
std::unique_ptr<Database> openForReading(const QString &path);

// Every project of `db`, in the table's order. Throws DbError.
std::vector<Project> readProjects(Database &db);
// How many projects `db` holds. Throws DbError.
int countProjects(Database &db);
// The project `id` with its customer, energy figures, leaks and their
// repairs; nothing when `db` has no such project. Throws DbError.
std::optional<ProjectRecords> readProject(Database &db, const QString &id);

} // namespace project_records
