#pragma once

#include "data/project_records.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <vector>

// "Copy to team server": a computer that kept its projects in its own vxr.db
// and now uses the team server copies them there, with their customers,
// energy figures, leaks, repairs, pictures and memos, one transaction per
// project. A project the server has already is merged by the import's rule
// (survey_import::isLater on update_at, for the project and for each leak:
// the newer wins, the same or older keeps the server's; a customer the server
// lacks is created, one it has is kept). This computer's file and its storage
// folders are only read.
namespace server_copy {

// What copying one project writes on the server.
struct Plan
{
    enum class Row { Create, Replace, Keep };
    Row project = Row::Keep;
    bool createCustomer = false;
    // The energy figures go with the project row when it is written.
    bool writeEnergy = false;
    std::vector<Leak> createLeaks;
    std::vector<Leak> replaceLeaks;
    int leaksKept = 0;
};

// The rule for one project: `local` as this computer holds it, `server` as
// the team server does (nothing when it lacks the project). Throws
// std::runtime_error naming the record when a stamp is no whole number of
// seconds.
Plan planOf(const project_records::ProjectRecords &local, const std::optional<project_records::ProjectRecords> &server);

// How many projects this computer's vxr.db holds to copy: 0 unless the run
// uses a team server and the file is there with projects (a file that cannot
// be read counts 0, with a console line).
int localProjectCount();

struct Outcome
{
    int projectsCopied = 0; // created or replaced on the server
    int projectsKept = 0;   // the server's the same or newer
    int leaksCopied = 0;
    int leaksKept = 0;
    int customersCreated = 0;
    int filesCopied = 0;
    int filesMissing = 0; // named by a copied leak, not in its storage folder
    int projectsDone = 0; // whose transaction was committed
    int projectsTotal = 0;
    // Empty when every project went over; else what failed, what stayed and
    // what to do, for the dialog.
    QString failure;
};

// Copies the projects of the file at `localPath` (this computer's vxr.db
// when empty) to the team server of the run, in the file's order, each in one
// transaction; the first failure ends the copy and leaves the projects before
// it on the server and nothing of its own. Then the stores read the copied
// projects, their customers and leaks again. Never throws.
QCoro::Task<Outcome> copyToServer(QString localPath = {});

// The closing dialog's text of a copy that went through.
QString summaryOf(const Outcome &outcome);

} // namespace server_copy
