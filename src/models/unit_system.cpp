#include "models/unit_system.h"

using namespace columns;

ColumnMap UnitSystem::toJson() const
{
    ColumnMap m = ColumnMap::object();
    m["id"] = utf8(id);
    m["create_at"] = utf8(create_at);
    m["update_at"] = utf8(update_at);
    m["unit_system"] = utf8(unit_system);
    return m;
}

UnitSystem UnitSystem::fromJson(const ColumnMap &m)
{
    static constexpr const char *kind = "UnitSystem";
    UnitSystem u;
    u.id = text(m, "id", kind);
    u.create_at = text(m, "create_at", kind);
    u.update_at = text(m, "update_at", kind);
    u.unit_system = text(m, "unit_system", kind);
    return u;
}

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
