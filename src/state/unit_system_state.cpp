/*
 * Loads the unit system records through the base class; until record "0" is cached, the system
 * counts as metric.
 */
#include "state/unit_system_state.h"

#include "data/unit_system_manager.h"

QCoro::Task<> UnitSystemState::getAllUnitSystem()
{
    return load(&UnitSystemManager::getAllUnitSystem, "unit system");
}

bool UnitSystemState::isMetricSystem() const
{
    const UnitSystem *record = m_cache.find(QStringLiteral("0"));
    return !record || record->unit_system == QLatin1String("Metric");
}
