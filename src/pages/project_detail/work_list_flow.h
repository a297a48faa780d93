#pragma once

#include "models/leak.h"
#include "models/project.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <vector>

// The detail page's work list: written for the maintenance team as XLSX and
// CSV into the documents folder, and read back from a CSV they filled in,
// applied only when the user confirms the changes it shows. The files are
// read and written on a worker; the leaks' repairs change through the leak
// store, which tells the pages. Every failure is shown in a dialog; the flows
// never end with an error.
namespace work_list_flow {

// What the flows work on, as the page shows it.
struct Request
{
    Project project;
    // The project's leaks.
    std::vector<Leak> leaks;
    // Where the lists are written: the documents folder.
    QString folder;
};

QCoro::Task<> exportList(Request request);
QCoro::Task<> importList(Request request);

// "worklist_<project name>_<yyyy-MM-dd>" (today), with the characters Windows
// refuses in file names replaced by "_".
QString baseName(const Project &project);

} // namespace work_list_flow
