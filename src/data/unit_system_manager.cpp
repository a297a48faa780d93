#include "data/unit_system_manager.h"

#include "data/table_ops.h"

QCoro::Task<std::optional<std::vector<UnitSystem>>> UnitSystemManager::getAllUnitSystem()
{
    co_return co_await tableops::getAll<UnitSystem>("unit_system");
}
