#pragma once

#include "models/project.h"
#include "pages/project_detail/project_detail_page.h"

#include <QCoro/QCoroTask>

// What the detail page's "Generate PDF" buttons do under the progress dialog:
// check customer and company, take the leaks ticked for printing, build and
// save the report, and offer to open it. Every failure is shown in a dialog;
// the flow itself never ends with an error.
namespace report_flow {

QCoro::Task<> run(MyProjectDetailPage &page, MyProjectDetailPage::Build inputs);

// "report_<project name>_<yyyy-MM-dd HH_mm_ss>.pdf" from the project's local
// creation time. Throws when create_at is no whole number of seconds.
QString reportFileName(const Project &project);

} // namespace report_flow
