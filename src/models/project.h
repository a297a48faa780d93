#pragma once

#include "models/column_map.h"
#include "models/record_fields.h"

#include <QString>

// One leak survey. Its unit and cost fields are the settings all its leaks follow.
struct Project
{
    QString id;
    QString create_at;
    QString update_at;
    QString name;
    QString note;
    QString distance_unit;
    QString currency_unit;
    QString flow_unit;
    QString pressure_unit;
    QString volume_unit;
    double cost_per_unit = 0;
    qint64 operating_hour_per_year = 0;

    // Its columns in table order, with their members: its column map and the
    // reading of its rows go by them.
    static const RecordFields<Project> &fields();
    ColumnMap toJson() const { return records::toColumns(*this); }
    static Project fromJson(const ColumnMap &map) { return records::fromColumns<Project>(map, "Project"); }
    // Console text form: id, dis:, cur:, flow:, press:, vol:, price and hours.
    QString toString() const;

    bool operator==(const Project &) const = default;
};
