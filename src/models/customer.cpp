#include "models/customer.h"

using namespace columns;

ColumnMap Customer::toJson() const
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
    m["note"] = utf8(note);
    return m;
}

Customer Customer::fromJson(const ColumnMap &m)
{
    static constexpr const char *kind = "Customer";
    Customer c;
    c.id = text(m, "id", kind);
    c.create_at = text(m, "create_at", kind);
    c.update_at = text(m, "update_at", kind);
    c.name = text(m, "name", kind);
    c.address1 = text(m, "address1", kind);
    c.address2 = text(m, "address2", kind);
    c.zip = text(m, "zip", kind);
    c.city = text(m, "city", kind);
    c.country = text(m, "country", kind);
    c.note = text(m, "note", kind);
    return c;
}

const RecordFields<Customer> &Customer::fields()
{
    static const RecordFields<Customer> list = {
        {"id", &Customer::id},
        {"create_at", &Customer::create_at},
        {"update_at", &Customer::update_at},
        {"name", &Customer::name},
        {"address1", &Customer::address1},
        {"address2", &Customer::address2},
        {"zip", &Customer::zip},
        {"city", &Customer::city},
        {"country", &Customer::country},
        {"note", &Customer::note},
    };
    return list;
}
