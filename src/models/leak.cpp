#include "models/leak.h"

#include "utils/number_text.h"

using namespace columns;

ColumnMap Leak::toJson() const
{
    ColumnMap m = ColumnMap::object();
    m["id"] = utf8(id);
    m["project_id"] = utf8(project_id);
    m["create_at"] = utf8(create_at);
    m["update_at"] = utf8(update_at);
    m["tag"] = utf8(tag);
    m["location"] = utf8(location);
    m["grp"] = utf8(grp);
    m["note"] = utf8(note);
    m["distance"] = distance;
    m["pressure"] = pressure;
    m["sound_level"] = sound_level;
    m["leakage_grade"] = leakage_grade;
    m["calculate_loss"] = calculate_loss;
    m["calculate_costs"] = calculate_costs;
    m["voice1_url"] = utf8(voice1_url);
    m["voice2_url"] = utf8(voice2_url);
    m["image1_url"] = utf8(image1_url);
    m["image2_url"] = utf8(image2_url);
    m["distance_unit"] = value(distance_unit);
    m["currency_unit"] = value(currency_unit);
    m["flow_unit"] = value(flow_unit);
    m["pressure_unit"] = value(pressure_unit);
    m["volume_unit"] = value(volume_unit);
    m["cost_per_unit"] = value(cost_per_unit);
    m["operating_hour_per_year"] = value(operating_hour_per_year);
    return m;
}

Leak Leak::fromJson(const ColumnMap &m)
{
    static constexpr const char *kind = "Leak";
    Leak l;
    l.id = text(m, "id", kind);
    l.project_id = text(m, "project_id", kind);
    l.create_at = text(m, "create_at", kind);
    l.update_at = text(m, "update_at", kind);
    l.tag = text(m, "tag", kind);
    l.location = text(m, "location", kind);
    l.grp = text(m, "grp", kind);
    l.note = text(m, "note", kind);
    l.distance = real(m, "distance", kind);
    l.pressure = real(m, "pressure", kind);
    l.sound_level = real(m, "sound_level", kind);
    l.leakage_grade = integer(m, "leakage_grade", kind);
    l.calculate_loss = real(m, "calculate_loss", kind);
    l.calculate_costs = real(m, "calculate_costs", kind);
    l.voice1_url = text(m, "voice1_url", kind);
    l.voice2_url = text(m, "voice2_url", kind);
    l.image1_url = text(m, "image1_url", kind);
    l.image2_url = text(m, "image2_url", kind);
    l.distance_unit = optionalText(m, "distance_unit", kind);
    l.currency_unit = optionalText(m, "currency_unit", kind);
    l.flow_unit = optionalText(m, "flow_unit", kind);
    l.pressure_unit = optionalText(m, "pressure_unit", kind);
    l.volume_unit = optionalText(m, "volume_unit", kind);
    l.cost_per_unit = optionalReal(m, "cost_per_unit", kind);
    l.operating_hour_per_year = optionalInteger(m, "operating_hour_per_year", kind);
    return l;
}

const RecordFields<Leak> &Leak::fields()
{
    static const RecordFields<Leak> list = {
        {"id", &Leak::id},
        {"project_id", &Leak::project_id},
        {"create_at", &Leak::create_at},
        {"update_at", &Leak::update_at},
        {"tag", &Leak::tag},
        {"location", &Leak::location},
        {"grp", &Leak::grp},
        {"note", &Leak::note},
        {"distance", &Leak::distance},
        {"pressure", &Leak::pressure},
        {"sound_level", &Leak::sound_level},
        {"leakage_grade", &Leak::leakage_grade},
        {"calculate_loss", &Leak::calculate_loss},
        {"calculate_costs", &Leak::calculate_costs},
        {"voice1_url", &Leak::voice1_url},
        {"voice2_url", &Leak::voice2_url},
        {"image1_url", &Leak::image1_url},
        {"image2_url", &Leak::image2_url},
        {"distance_unit", &Leak::distance_unit},
        {"currency_unit", &Leak::currency_unit},
        {"flow_unit", &Leak::flow_unit},
        {"pressure_unit", &Leak::pressure_unit},
        {"volume_unit", &Leak::volume_unit},
        {"cost_per_unit", &Leak::cost_per_unit},
        {"operating_hour_per_year", &Leak::operating_hour_per_year},
    };
    return list;
}

QString Leak::toString() const
{
    return id + QStringLiteral(", distance: ") + numtext::shortest(distance) + QStringLiteral(", pre:")
           + numtext::shortest(pressure) + QStringLiteral(", loss:") + numtext::shortest(calculate_loss)
           + QStringLiteral(", cost:") + numtext::shortest(calculate_costs);
}
