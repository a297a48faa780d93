/*
 * Lists the columns of a project with their members and prints its settings as one line of text.
 * The list is built on the first call and returned by reference, so later calls share it.
 */
#include "models/project.h"

#include "utils/number_text.h"

const RecordFields<Project> &Project::fields()
{
    // No member here is a std::optional, so fromJson throws at the first of these columns that is
    // missing or null.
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
