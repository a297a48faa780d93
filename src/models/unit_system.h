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

    ColumnMap toJson() const;
    static UnitSystem fromJson(const ColumnMap &map);
    // The columns of toJson, in the same order, with their members.
    static const RecordFields<UnitSystem> &fields();

    bool operator==(const UnitSystem &) const = default;
};
