#pragma once

#include "api/report_request.h"
#include "models/project.h"

#include <QCoro/QCoroTask>

// What the detail page's "Generate PDF" buttons do under the progress dialog:
// read the project's records from the stores, check customer and company, build
// and save the report of the request, and offer to open it. Every failure is
// shown in a dialog; the flow itself never ends with an error.
namespace report_flow {

QCoro::Task<> run(ReportRequest request);

// "report_<project name>_<yyyy-MM-dd HH_mm_ss>.pdf" from the project's local
// creation time. Throws when create_at is no whole number of seconds.
QString reportFileName(const Project &project);

} // namespace report_flow
