/*
 * Decides whether a project edit affects its leaks and brings a leak into the project's units.
 * Each measurement is converted from the unit stored beside it, then the yearly cost is recomputed
 * from the converted loss. The order matters, as the cost step relies on the flow and price
 * conversions above it.
 */
#include "utils/leak_units.h"

#include "utils/console.h"
#include "utils/utils.h"

namespace leakunits {

bool needUpdateLeak(const Project &updated, const Project &previous)
{
    // `!=` is true for NaN, which must count as a change.
    return updated.cost_per_unit != previous.cost_per_unit || updated.distance_unit != previous.distance_unit
           || updated.currency_unit != previous.currency_unit || updated.flow_unit != previous.flow_unit
           || updated.pressure_unit != previous.pressure_unit || updated.volume_unit != previous.volume_unit
           || updated.operating_hour_per_year != previous.operating_hour_per_year;
}

Leak &convertLeak(Leak &leak, const Project &project)
{
    // A leak without a unit keeps its value, as there is nothing to convert from. The old unit is
    // read before it is overwritten: 0.7 MPa in a bar project becomes 7 bar.
    if (leak.pressure_unit && *leak.pressure_unit != project.pressure_unit) {
        console::print(QStringLiteral("=>convet pressure"));
        leak.pressure = Utils::converPressure(leak.pressure, *leak.pressure_unit, project.pressure_unit);
        leak.pressure_unit = project.pressure_unit;
    }
    if (leak.flow_unit && *leak.flow_unit != project.flow_unit) {
        console::print(QStringLiteral("=>convet flow"));
        leak.calculate_loss = Utils::conventFlow(leak.calculate_loss, *leak.flow_unit, project.flow_unit);
        leak.flow_unit = project.flow_unit;
    }
    if (leak.distance_unit && *leak.distance_unit != project.distance_unit) {
        console::print(QStringLiteral("=>convet distance"));
        leak.distance = Utils::conventDistance(leak.distance, *leak.distance_unit, project.distance_unit);
        leak.distance_unit = project.distance_unit;
    }
    // The price is converted before it is compared below, so that both prices refer to the same
    // volume.
    if (leak.volume_unit && leak.cost_per_unit && *leak.volume_unit != project.volume_unit) {
        console::print(QStringLiteral("=>convet costPerUnit"));
        leak.cost_per_unit = Utils::convertCostPerUnit(*leak.cost_per_unit, *leak.volume_unit, project.volume_unit);
        leak.volume_unit = project.volume_unit;
    }
    if (!leak.flow_unit || !leak.cost_per_unit || !leak.operating_hour_per_year)
        return leak;
    // A flow unit that is set already matches here, so a different price or different hours decide
    // whether the cost is recomputed.
    if (*leak.flow_unit == project.flow_unit && *leak.cost_per_unit == project.cost_per_unit
        && *leak.operating_hour_per_year == project.operating_hour_per_year)
        return leak;
    // Uses the project's price and hours, then stores them in the leak, so a second call with the
    // same project stops at the comparison above.
    leak.calculate_costs = Utils::calculateCost(project.flow_unit, leak.calculate_loss,
                                                project.operating_hour_per_year, project.cost_per_unit);
    leak.flow_unit = project.flow_unit;
    leak.cost_per_unit = project.cost_per_unit;
    leak.operating_hour_per_year = project.operating_hour_per_year;
    return leak;
}

} // namespace leakunits
