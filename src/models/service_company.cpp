/*
 * Adds the company's contact columns and its logo_url to the address columns from addressFields;
 * the list is built once, on first use.
 */
#include "models/service_company.h"

#include "models/address_fields.h"

const RecordFields<ServiceCompany> &ServiceCompany::fields()
{
    static const RecordFields<ServiceCompany> list = addressFields<ServiceCompany>({
        {"contact_email", &ServiceCompany::contact_email},
        {"contact_phone", &ServiceCompany::contact_phone},
        {"contact_name", &ServiceCompany::contact_name},
        {"logo_url", &ServiceCompany::logo_url},
    });
    return list;
}
