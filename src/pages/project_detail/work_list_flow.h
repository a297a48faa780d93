#pragma once

#include "pages/project_detail/project_detail_page.h"

#include <QCoro/QCoroTask>

// The detail page's work list: written for the maintenance team as XLSX and
// CSV into the documents folder, and read back from a CSV they filled in,
// applied only when the user confirms the changes it shows. Every failure is
// shown in a dialog; the flows never end with an error.
namespace work_list_flow {

QCoro::Task<> exportList(MyProjectDetailPage::Snapshot inputs);
QCoro::Task<> importList(MyProjectDetailPage::Snapshot inputs);

// "worklist_<project name>_<yyyy-MM-dd>" (today), with the characters Windows
// refuses in file names replaced by "_".
QString baseName(const Project &project);

} // namespace work_list_flow
