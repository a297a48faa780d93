/*
 * Lists the four plain text columns by which a unit-system choice is written and read.
 */
#include "models/unit_system.h"

const RecordFields<UnitSystem> &UnitSystem::fields()
{
    static const RecordFields<UnitSystem> list = {
        {"id", &UnitSystem::id},
        {"create_at", &UnitSystem::create_at},
        {"update_at", &UnitSystem::update_at},
        {"unit_system", &UnitSystem::unit_system},
    };
    return list;
}
