#pragma once

#include "models/project.h"
#include "report/survey_comparison.h"

#include <QStringList>

#include <optional>

// The comparison with another survey of the same plant, for the section
// "Since the last survey".
struct ReportComparison
{
    // The survey compared with; normally the earlier one.
    Project chosen;
    report::SurveyComparison figures;
    // The chosen survey was made after this one: the figures take it as the
    // current survey and this project as the earlier one.
    bool chosenIsLater = false;
};

// What the user asks a report of: the project, the leaks chosen for the list
// and the optional parts. The records themselves are read from the stores by
// id when the report is made.
struct ReportRequest
{
    QString projectId;
    // The leaks listed one by one, in this order; ids of leaks no longer
    // there are passed over. The statistics count all the project's leaks.
    QStringList leakIds;
    // The summary and repair priorities, right after the front page.
    bool summary = false;
    // "Since the last survey", with the figures as the user was shown them.
    std::optional<ReportComparison> comparison;
};
