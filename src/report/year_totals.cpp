/*
 * Sums the flows and costs of the leaks, derives yearly air, electricity and CO2 from the total
 * flow, and ranks the leaks still to repair by cost. The two functions are independent and keep no
 * state. Rows from repairPriorities point into the caller's vector, which must outlive them and
 * not be reallocated.
 */
#include "report/year_totals.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace report {
namespace {

// Unit texts are matched exactly, as the costs are computed (Utils).
bool isUnit(const QString &value, const char *unit)
{
    return value == QLatin1String(unit);
}

} // namespace

YearTotals yearTotals(const Project &project, const std::vector<Leak> &leaks, const ProjectEnergy &energy)
{
    YearTotals t;
    t.leaks = qint64(leaks.size());
    // Maps a grade to its position in byGrade. Positions stay valid when emplace_back moves the
    // vector's storage, where pointers would not.
    QHash<qint64, size_t> gradeIndex;
    for (qint64 grade = 0; grade <= 4; ++grade) {
        gradeIndex.insert(grade, t.byGrade.size());
        t.byGrade.emplace_back(grade, 0);
    }
    for (const Leak &leak : leaks) {
        auto it = gradeIndex.find(leak.leakage_grade);
        if (it == gradeIndex.end()) {
            it = gradeIndex.insert(leak.leakage_grade, t.byGrade.size());
            t.byGrade.emplace_back(leak.leakage_grade, 0);
        }
        ++t.byGrade[*it].second;
        t.flow += leak.calculate_loss;
        t.cost += leak.calculate_costs;
    }

    t.flowUnit = project.flow_unit;
    t.hours = project.operating_hour_per_year;
    t.imperial = isUnit(project.flow_unit, "cfm");
    t.volumeUnit = t.imperial ? QStringLiteral("ft³") : QStringLiteral("m³");
    t.powerUnit = t.imperial ? QStringLiteral("kW per 100 cfm") : QStringLiteral("kW per m³/min");
    const double hours = double(t.hours);

    t.specificPower = t.imperial ? energy::perHundredCfm(energy.specific_power) : energy.specific_power;
    t.co2Factor = energy.co2_factor;

    // The flow per minute in the volume unit: m³/min or cfm.
    std::optional<double> perMinute;
    if (isUnit(project.flow_unit, "l/min"))
        perMinute = t.flow / 1000;
    else if (isUnit(project.flow_unit, "m3/h"))
        perMinute = t.flow / 60;
    else if (t.imperial)
        perMinute = t.flow;
    t.flowUnitKnown = perMinute.has_value();
    // Count, grades, flow and cost are already filled in here; powerFlow, air, energy and co2 stay
    // unset.
    if (!perMinute)
        return t;
    // For example, 500 l/min is 0.5 m³/min: over 8000 hours that is 240000 m³, and at a specific
    // power of 7 it takes 28000 kWh.
    t.air = *perMinute * 60 * hours;
    t.powerFlow = t.imperial ? *perMinute / 100 : *perMinute;
    t.energy = *t.powerFlow * t.specificPower * hours;
    t.co2 = *t.energy * t.co2Factor;
    return t;
}

std::vector<PriorityRow> repairPriorities(const std::vector<Leak> &leaks, const RepairLookup &repairOf)
{
    std::vector<size_t> order;
    order.reserve(leaks.size());
    double total = 0;
    for (size_t i = 0; i < leaks.size(); ++i) {
        if (repairOf && repairOf(leaks[i].id).isFixed())
            continue;
        order.push_back(i);
        total += leaks[i].calculate_costs;
    }
    // Sorts positions, not leaks, so the caller's list keeps its order.
    std::stable_sort(order.begin(), order.end(), [&leaks](size_t a, size_t b) {
        return leaks[a].calculate_costs > leaks[b].calculate_costs;
    });
    std::vector<PriorityRow> rows;
    rows.reserve(order.size());
    double running = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        const Leak &leak = leaks[order[i]];
        running += leak.calculate_costs;
        // Costs of 600, 300 and 100 give shares of 60, 90 and 100.
        const double share = total > 0 ? running / total * 100 : 0;
        // Rounding or negative costs can carry a share outside 0 to 100, hence the clamp; a share
        // that is not finite becomes 0.
        rows.push_back({int(i) + 1, &leak, std::isfinite(share) ? std::clamp(share, 0.0, 100.0) : 0});
    }
    return rows;
}

} // namespace report
