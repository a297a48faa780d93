#pragma once

#include "models/column_map.h"
#include "models/record_fields.h"

#include <QString>

#include <optional>

// One recorded leak. Its unit fields keep the units, price and hours with which
// its values and cost were last computed; they may be absent.
struct Leak
{
    QString id;
    QString project_id;
    QString create_at;
    QString update_at;
    QString tag;
    QString location;
    QString grp;
    QString note;
    double distance = 0;
    double pressure = 0;
    double sound_level = 0;
    qint64 leakage_grade = 0;
    double calculate_loss = 0;
    double calculate_costs = 0;
    QString voice1_url;
    QString voice2_url;
    QString image1_url;
    QString image2_url;
    std::optional<QString> distance_unit;
    std::optional<QString> currency_unit;
    std::optional<QString> flow_unit;
    std::optional<QString> pressure_unit;
    std::optional<QString> volume_unit;
    std::optional<double> cost_per_unit;
    std::optional<qint64> operating_hour_per_year;

    // Its columns in table order, with their members: its column map and the
    // reading of its rows go by them.
    static const RecordFields<Leak> &fields();
    ColumnMap toJson() const { return records::toColumns(*this); }
    static Leak fromJson(const ColumnMap &map) { return records::fromColumns<Leak>(map, "Leak"); }
    // Console text form: id, distance, pressure, loss and cost.
    QString toString() const;

    bool operator==(const Leak &) const = default;
};
