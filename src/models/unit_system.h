#pragma once

#include "models/column_map.h"
#include "models/record_fields.h"

#include <QString>

// A stored unit-system choice; only the record with id "0" is consulted.
struct UnitSystem
{
    QString id;
    QString create_at;
    QString update_at;
    QString unit_system; // "Metric", anything else means imperial

    // Its columns in table order, with their members: its column map and the
    // reading of its rows go by them.
    static const RecordFields<UnitSystem> &fields();
    ColumnMap toJson() const { return records::toColumns(*this); }
    static UnitSystem fromJson(const ColumnMap &map) { return records::fromColumns<UnitSystem>(map, "UnitSystem"); }

    bool operator==(const UnitSystem &) const = default;
};
