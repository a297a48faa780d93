#pragma once

#include <QString>

// What a project's report needs to turn leaking air into electricity and CO2:
// the specific power of the compressed-air system (electric power per flow)
// and the CO2 emitted per kWh of its electricity. Stored per project in the
// table "project_energy", the specific power always per m³/min whatever the
// project's unit system; a project without a row has the defaults.
struct ProjectEnergy
{
    static constexpr double kDefaultSpecificPower = 6.0; // kW per m³/min
    static constexpr double kDefaultCo2Factor = 0.38;    // kg per kWh

    double specific_power = kDefaultSpecificPower;
    double co2_factor = kDefaultCo2Factor;

    bool operator==(const ProjectEnergy &) const = default;
};

namespace energy {

// 1 m³/min is 35.3147 cfm.
inline constexpr double kCfmPerCubicMetrePerMinute = 35.3146667;

// kW per m³/min as kW per 100 cfm, and back.
inline double perHundredCfm(double perCubicMetrePerMinute)
{
    return perCubicMetrePerMinute * 100 / kCfmPerCubicMetrePerMinute;
}
inline double perCubicMetrePerMinute(double perHundredCfm)
{
    return perHundredCfm * kCfmPerCubicMetrePerMinute / 100;
}

} // namespace energy
