#include "models/project.h"

#include "utils/number_text.h"

using namespace columns;

ColumnMap Project::toJson() const
{
    ColumnMap m = ColumnMap::object();
    m["id"] = utf8(id);
    m["create_at"] = utf8(create_at);
    m["update_at"] = utf8(update_at);
    m["name"] = utf8(name);
    m["note"] = utf8(note);
    m["distance_unit"] = utf8(distance_unit);
    m["currency_unit"] = utf8(currency_unit);
    m["flow_unit"] = utf8(flow_unit);
    m["pressure_unit"] = utf8(pressure_unit);
    m["volume_unit"] = utf8(volume_unit);
    m["cost_per_unit"] = cost_per_unit;
    m["operating_hour_per_year"] = operating_hour_per_year;
    return m;
}

Project Project::fromJson(const ColumnMap &m)
{
    static constexpr const char *kind = "Project";
    Project p;
    p.id = text(m, "id", kind);
    p.create_at = text(m, "create_at", kind);
    p.update_at = text(m, "update_at", kind);
    p.name = text(m, "name", kind);
    p.note = text(m, "note", kind);
    p.distance_unit = text(m, "distance_unit", kind);
    p.currency_unit = text(m, "currency_unit", kind);
    p.flow_unit = text(m, "flow_unit", kind);
    p.pressure_unit = text(m, "pressure_unit", kind);
    p.volume_unit = text(m, "volume_unit", kind);
    p.cost_per_unit = real(m, "cost_per_unit", kind);
    p.operating_hour_per_year = integer(m, "operating_hour_per_year", kind);
    return p;
}

const RecordFields<Project> &Project::fields()
{
    static const RecordFields<Project> list = {
        {"id", &Project::id},
        {"create_at", &Project::create_at},
        {"update_at", &Project::update_at},
        {"name", &Project::name},
        {"note", &Project::note},
        {"distance_unit", &Project::distance_unit},
        {"currency_unit", &Project::currency_unit},
        {"flow_unit", &Project::flow_unit},
        {"pressure_unit", &Project::pressure_unit},
        {"volume_unit", &Project::volume_unit},
        {"cost_per_unit", &Project::cost_per_unit},
        {"operating_hour_per_year", &Project::operating_hour_per_year},
    };
    return list;
}

QString Project::toString() const
{
    return id + QStringLiteral(", dis:") + distance_unit + QStringLiteral(", cur:") + currency_unit
           + QStringLiteral(", flow:") + flow_unit + QStringLiteral(", press:") + pressure_unit
           + QStringLiteral(", vol:") + volume_unit + QStringLiteral(", :") + numtext::shortest(cost_per_unit)
           + QStringLiteral(", ") + QString::number(operating_hour_per_year);
}
