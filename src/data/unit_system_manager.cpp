/*
 * Reads all unit systems through the shared getAll(); nullopt means there was no database.
 */
#include "data/unit_system_manager.h"

#include "data/table_ops.h"

QCoro::Task<std::optional<std::vector<UnitSystem>>> UnitSystemManager::getAllUnitSystem()
{
    auto rows = co_await tableops::getAll<UnitSystem>("unit_system");
    co_return std::move(rows);
}
