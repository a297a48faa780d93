#pragma once

#include "models/service_company.h"

#include <QStringView>

#include <array>

// One field of the service company form: its label, what it takes, where it
// stands and the record field it edits.
struct CompanyField
{
    enum Column { Left, Right };

    QStringView label;
    int maxLength; // characters at most
    int lines;     // more than 1 gives a field that shows that many lines
    // Shown under the field when Save finds it empty; empty for a field that may be empty.
    QStringView requiredMessage;
    Column column;
    QString ServiceCompany::*key;
};

// The form, from which it is built, filled, checked and read back; within each
// column the fields stand in this order.
inline constexpr std::array<CompanyField, 9> companyFields{{
    {u"Company name *", 30, 1, u"Name is Required", CompanyField::Left, &ServiceCompany::name},
    {u"Address1 *", 50, 2, u"Address1 is Required", CompanyField::Left, &ServiceCompany::address1},
    {u"Address2", 50, 2, {}, CompanyField::Left, &ServiceCompany::address2},
    {u"Zip", 12, 1, {}, CompanyField::Left, &ServiceCompany::zip},
    {u"City", 50, 1, {}, CompanyField::Right, &ServiceCompany::city},
    {u"Country", 40, 1, {}, CompanyField::Right, &ServiceCompany::country},
    {u"Contact Email", 30, 1, {}, CompanyField::Right, &ServiceCompany::contact_email},
    {u"Contact Phone", 30, 1, {}, CompanyField::Right, &ServiceCompany::contact_phone},
    {u"Contact Name", 30, 1, {}, CompanyField::Right, &ServiceCompany::contact_name},
}};
