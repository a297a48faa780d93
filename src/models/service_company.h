#pragma once

#include "models/column_map.h"
#include "models/record_fields.h"

#include <QString>

// The user's own company; the program keeps one, with the id "0".
struct ServiceCompany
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
    QString contact_email;
    QString contact_phone;
    QString contact_name;
    QString logo_url;

    // Its columns in table order, with their members: its column map and the
    // reading of its rows go by them.
    static const RecordFields<ServiceCompany> &fields();
    ColumnMap toJson() const { return records::toColumns(*this); }
    static ServiceCompany fromJson(const ColumnMap &map)
    {
        return records::fromColumns<ServiceCompany>(map, "ServiceCompany");
    }

    bool operator==(const ServiceCompany &) const = default;
};
