#pragma once

#include "models/column_map.h"
#include "models/record_fields.h"

#include <QString>

// The customer of one project; its id is the project's id.
struct Customer
{
    QString id;
    QString create_at;
    QString update_at;
    QString name;
    QString address1;
    QString address2;
    QString zip;
    QString city;
    QString country;
    QString note;

    ColumnMap toJson() const;
    static Customer fromJson(const ColumnMap &map);
    // The columns of toJson, in the same order, with their members.
    static const RecordFields<Customer> &fields();

    bool operator==(const Customer &) const = default;
};
