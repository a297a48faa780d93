#pragma once

#include <QString>

// Entries of the unit menus of the project settings form. They are never
// stored: records hold the unit texts.
enum class FlowUnit { L_PER_MIN, M3_PER_H, CFM };
enum class PressureUnit { MPA, BAR, PSI };

namespace units {

// The unit text of a menu entry ("l/min", "m3/h", "cfm", "MPa", "bar", "psi").
QString text(FlowUnit unit);
QString text(PressureUnit unit);
// Text form of a menu entry: "FlowUnit.CFM", "PressureUnit.BAR".
QString name(FlowUnit unit);
QString name(PressureUnit unit);
// The volume unit that goes with a flow unit: "1000m3" or "1000cf".
QString volumeUnitFor(FlowUnit unit);

} // namespace units
