#include "models/service_company.h"

using namespace columns;

ColumnMap ServiceCompany::toJson() const
{
    ColumnMap m = ColumnMap::object();
    m["id"] = utf8(id);
    m["create_at"] = utf8(create_at);
    m["update_at"] = utf8(update_at);
    m["name"] = utf8(name);
    m["address1"] = utf8(address1);
    m["address2"] = utf8(address2);
    m["zip"] = utf8(zip);
    m["city"] = utf8(city);
    m["country"] = utf8(country);
    m["contact_email"] = utf8(contact_email);
    m["contact_phone"] = utf8(contact_phone);
    m["contact_name"] = utf8(contact_name);
    m["logo_url"] = utf8(logo_url);
    return m;
}

ServiceCompany ServiceCompany::fromJson(const ColumnMap &m)
{
    static constexpr const char *kind = "ServiceCompany";
    ServiceCompany c;
    c.id = text(m, "id", kind);
    c.create_at = text(m, "create_at", kind);
    c.update_at = text(m, "update_at", kind);
    c.name = text(m, "name", kind);
    c.address1 = text(m, "address1", kind);
    c.address2 = text(m, "address2", kind);
    c.zip = text(m, "zip", kind);
    c.city = text(m, "city", kind);
    c.country = text(m, "country", kind);
    c.contact_email = text(m, "contact_email", kind);
    c.contact_phone = text(m, "contact_phone", kind);
    c.contact_name = text(m, "contact_name", kind);
    c.logo_url = text(m, "logo_url", kind);
    return c;
}

const RecordFields<ServiceCompany> &ServiceCompany::fields()
{
    static const RecordFields<ServiceCompany> list = {
        {"id", &ServiceCompany::id},
        {"create_at", &ServiceCompany::create_at},
        {"update_at", &ServiceCompany::update_at},
        {"name", &ServiceCompany::name},
        {"address1", &ServiceCompany::address1},
        {"address2", &ServiceCompany::address2},
        {"zip", &ServiceCompany::zip},
        {"city", &ServiceCompany::city},
        {"country", &ServiceCompany::country},
        {"contact_email", &ServiceCompany::contact_email},
        {"contact_phone", &ServiceCompany::contact_phone},
        {"contact_name", &ServiceCompany::contact_name},
        {"logo_url", &ServiceCompany::logo_url},
    };
    return list;
}
