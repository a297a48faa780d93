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

    ColumnMap toJson() const;
    static ServiceCompany fromJson(const ColumnMap &map);
    // The columns of toJson, in the same order, with their members.
    static const RecordFields<ServiceCompany> &fields();

    bool operator==(const ServiceCompany &) const = default;
};
