#pragma once

#include "models/leak.h"
#include "models/leak_repair.h"
#include "models/project.h"
#include "models/project_energy.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// The figures of the report's summary: what the selected leaks lose in a year
// (air, money, electricity, CO2) and the order in which to repair them.
namespace report {

struct YearTotals
{
    qint64 leaks = 0;
    // Leaks per grade: grades 0 to 4 always, then every other grade in the
    // order of its first occurrence.
    std::vector<std::pair<qint64, qint64>> byGrade;

    bool imperial = false;     // the flow is in cfm
    // The flow unit is one of "l/min", "m3/h" and "cfm": without it the flow
    // cannot be turned into air, energy or CO2, which are then absent.
    bool flowUnitKnown = false;
    QString flowUnit;          // the project's flow unit
    QString volumeUnit;        // "m³" or "ft³"
    QString powerUnit;         // "kW per m³/min" or "kW per 100 cfm"
    qint64 hours = 0;          // operating hours per year

    double flow = 0;                   // in the project's flow unit
    std::optional<double> powerFlow;   // the flow in m³/min, or in hundreds of cfm
    std::optional<double> air;         // volume per year
    double cost = 0;                   // currency per year: the leaks' own costs
    double specificPower = 0;          // in powerUnit
    double co2Factor = 0;              // kg per kWh
    std::optional<double> energy;      // kWh per year
    std::optional<double> co2;         // kg per year
};

// Air per year = flow × 60 × hours (in m³ or ft³; l/min counted as m³/1000,
// m3/h as 1/60 m³/min); energy per year = flow × specific power × hours;
// CO2 per year = energy × CO2 factor; cost per year = the leaks' yearly costs.
YearTotals yearTotals(const Project &project, const std::vector<Leak> &leaks, const ProjectEnergy &energy);

struct PriorityRow
{
    int rank = 0;                // from 1
    const Leak *leak = nullptr;  // into the list given
    double cumulativeShare = 0;  // of the total cost, in percent, up to and with this leak
};

// The repair state of a leak by its id.
using RepairLookup = std::function<LeakRepair(const QString &leakId)>;

// Every leak still to repair once, the highest yearly cost first (leaks of
// equal cost in list order); leaks `repairOf` gives as repaired or verified are
// left out, also from the total the shares are of (an empty function: every
// leak open). The shares are 0 when the total cost is not above 0.
std::vector<PriorityRow> repairPriorities(const std::vector<Leak> &leaks, const RepairLookup &repairOf = {});

} // namespace report
