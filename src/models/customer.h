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

    // Its columns in table order, with their members: its column map and the
    // reading of its rows go by them.
    static const RecordFields<Customer> &fields();
    ColumnMap toJson() const { return records::toColumns(*this); }
    static Customer fromJson(const ColumnMap &map) { return records::fromColumns<Customer>(map, "Customer"); }

    bool operator==(const Customer &) const = default;
};
