#pragma once

#include "models/record_fields.h"

#include <initializer_list>

// The columns a customer and the service company both begin with, in their
// tables' order: id, the two time stamps, the name and the postal address;
// then the record's own columns, `more`.
template<typename Record>
RecordFields<Record> addressFields(std::initializer_list<RecordField<Record>> more)
{
    RecordFields<Record> list = {
        {"id", &Record::id},
        {"create_at", &Record::create_at},
        {"update_at", &Record::update_at},
        {"name", &Record::name},
        {"address1", &Record::address1},
        {"address2", &Record::address2},
        {"zip", &Record::zip},
        {"city", &Record::city},
        {"country", &Record::country},
    };
    list.insert(list.end(), more);
    return list;
}
