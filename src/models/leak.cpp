/*
 * Ties each column name of a leak to the member that holds it, and prints a leak as one line of
 * text. The list drives toJson and fromJson, so a member left out of it would still count in
 * operator== yet be lost on the way through a column map.
 */
#include "models/leak.h"

#include "utils/number_text.h"

const RecordFields<Leak> &Leak::fields()
{
    // The member's type decides how its column reads: distance must be there, while distance_unit,
    // a std::optional, may be missing or null.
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
