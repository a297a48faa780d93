#pragma once

#include "models/leak.h"
#include "models/leak_repair.h"
#include "models/project.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// Two surveys of one plant side by side: which leaks of the earlier survey were
// fixed, which are still leaking and which are new, with what that is worth per
// year.
namespace report {

// The units a survey's flows and costs are given in.
struct SurveyUnits
{
    QString flow_unit;     // "l/min", "m3/h", "cfm"; empty when not known
    QString currency_unit; // empty when not known

    // The project's units: every leak of a project shows its values in them.
    static SurveyUnits of(const Project &project);
    // The units the leaks carry: the first leak that has a flow unit, and the
    // first that has a currency.
    static SurveyUnits of(const std::vector<Leak> &leaks);
};

// One leak in the comparison. Flows are in the current survey's flow unit
// (the earlier survey's converted); costs are yearly. A flow of the earlier
// survey that cannot be converted is absent, and so is its change.
struct ComparedLeak
{
    QString earlierId; // empty for a new leak
    QString currentId; // empty for a leak that is gone
    // Of the current leak when there is one, else of the earlier one.
    QString tag;
    QString location;
    QString grp;

    std::optional<double> earlierFlow;
    std::optional<double> earlierCost; // in the earlier survey's currency
    std::optional<double> currentFlow;
    std::optional<double> currentCost;
    // The current leak's repair state; open for a leak that is gone.
    LeakRepair repair;

    bool isGone() const { return currentId.isEmpty(); }
    // The figures the lists show: the current survey's, or the earlier one's
    // for a leak that is gone.
    std::optional<double> flow() const { return currentFlow ? currentFlow : earlierFlow; }
    double cost() const { return currentCost ? *currentCost : earlierCost.value_or(0); }
    // Current minus earlier, for a leak found in both surveys; no cost change
    // when the two currencies differ (see SurveyComparison).
    std::optional<double> flowChange;
    std::optional<double> costChange;
};

struct SurveyComparison
{
    // Leaks of the earlier survey not found in the current one, and leaks found
    // in both whose current leak is repaired or verified.
    std::vector<ComparedLeak> fixed;
    // Found in both, the current leak open.
    std::vector<ComparedLeak> stillLeaking;
    // Only in the current survey.
    std::vector<ComparedLeak> newLeaks;
    // Each list: the highest yearly cost first, equal costs in survey order.

    size_t earlierLeaks = 0; // how many leaks each survey has
    size_t currentLeaks = 0;

    QString flowUnit;        // the current survey's
    QString currency;        // the current survey's
    QString earlierFlowUnit; // as the earlier survey gave its flows
    QString earlierCurrency;
    // The earlier flows were converted from earlierFlowUnit into flowUnit.
    bool flowConverted = false;
    // The earlier survey has leaks whose flows cannot be converted into
    // flowUnit (either unit is none of "l/min", "m3/h" and "cfm" and the two
    // differ): the earlier flows, the flow changes and the flow removed are
    // absent, never taken as they are.
    bool flowNotConvertible = false;
    // The two surveys count in different currencies: costs of the earlier
    // survey are not added to or compared with those of the current one.
    bool currencyMismatch = false;

    // Per year. Removed: the fixed leaks' costs, in `currency`; when the
    // currencies differ, the costs of leaks that are gone are summed apart in
    // `costRemovedEarlierCurrency` (in earlierCurrency).
    double costRemoved = 0;
    double costRemovedEarlierCurrency = 0;
    double costStillOpen = 0;
    double newCost = 0;
    // In flowUnit; the flow removed is absent when a leak that is gone has no
    // flow (see flowNotConvertible).
    std::optional<double> flowRemoved;
    double flowStillOpen = 0;
    double newFlow = 0;
};

using RepairLookup = std::function<LeakRepair(const QString &leakId)>;

// Matches the leaks of two surveys by tag (surrounding blanks ignored). Where a
// tag occurs more than once in either survey, its leaks are matched by tag and
// location first, and those still left of that tag pair up in survey order.
// An empty (or blank) tag matches nothing: leaks without a tag pair only with
// one of the same location (blanks ignored), never by order or without one.
// `repairOf` gives the repair state of a leak of the current survey (an empty
// function: every leak open). The units are taken from the leaks themselves.
SurveyComparison compareSurveys(const std::vector<Leak> &earlier, const std::vector<Leak> &current,
                                const RepairLookup &repairOf);
// The same with the units of each survey given (its project's).
SurveyComparison compareSurveys(const std::vector<Leak> &earlier, const SurveyUnits &earlierUnits,
                                const std::vector<Leak> &current, const SurveyUnits &currentUnits,
                                const RepairLookup &repairOf);

// Whether `other` was surveyed after `project`; not when either date cannot
// be read.
bool surveyedLater(const Project &other, const Project &project);
// The projects among `projects` that `project` can be compared with, in the
// order they are offered: first the surveys not made after it (by their dates),
// then the later ones; within each, those of the same customer first, then the
// others; the earlier ones the most recent first, the later ones the nearest
// first. `customerOf` gives a project's customer name by project id (empty
// when it has none); names are matched without regard to case or surrounding
// blanks.
std::vector<Project> comparisonCandidates(const Project &project, const std::vector<Project> &projects,
                                          const std::function<QString(const QString &projectId)> &customerOf);

// Texts the page and the report share.
// A change with its sign: "+20.00", "-100"; none on what rounds to zero.
QString changeText(double value, int decimals);
// A flow with two decimals, or "n/a" for one that could not be converted.
QString flowText(const std::optional<double> &flow);
// "n/a": a figure that cannot be worked out.
QString notAvailable();
// What became of a fixed leak: "not found", "repaired" or "verified".
QString fixedHow(const ComparedLeak &row);
// The notes on units: the earlier flows converted or not convertible, the
// costs in another currency.
QStringList unitNotes(const SurveyComparison &c);
// The day a survey was made (yyyy-mm-dd) from its stamp; empty when the
// stamp cannot be read, which never stops a comparison from showing.
QString surveyDay(const QString &stamp);

} // namespace report
