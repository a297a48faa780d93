/*
 * Maps the flow and pressure menu entries to fixed texts. The strings from text() are the ones the
 * conversions and the cost in Utils compare exactly, so a spelling changed only here would leave
 * values unconverted and, for a flow unit, make the cost 0.
 */
#include "utils/units.h"

namespace units {

QString text(FlowUnit unit)
{
    switch (unit) {
    case FlowUnit::L_PER_MIN: return QStringLiteral("l/min");
    case FlowUnit::M3_PER_H: return QStringLiteral("m3/h");
    case FlowUnit::CFM: return QStringLiteral("cfm");
    }
    // Reached only by a value outside the enumeration, which gives a null string.
    return {};
}

QString text(PressureUnit unit)
{
    switch (unit) {
    case PressureUnit::MPA: return QStringLiteral("MPa");
    case PressureUnit::BAR: return QStringLiteral("bar");
    case PressureUnit::PSI: return QStringLiteral("psi");
    }
    return {};
}

QString name(FlowUnit unit)
{
    switch (unit) {
    case FlowUnit::L_PER_MIN: return QStringLiteral("FlowUnit.L_PER_MIN");
    case FlowUnit::M3_PER_H: return QStringLiteral("FlowUnit.M3_PER_H");
    case FlowUnit::CFM: return QStringLiteral("FlowUnit.CFM");
    }
    return {};
}

QString name(PressureUnit unit)
{
    switch (unit) {
    case PressureUnit::MPA: return QStringLiteral("PressureUnit.MPA");
    case PressureUnit::BAR: return QStringLiteral("PressureUnit.BAR");
    case PressureUnit::PSI: return QStringLiteral("PressureUnit.PSI");
    }
    return {};
}

QString volumeUnitFor(FlowUnit unit)
{
    return unit == FlowUnit::CFM ? QStringLiteral("1000cf") : QStringLiteral("1000m3");
}

} // namespace units
