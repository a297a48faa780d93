#pragma once

#include "models/column_map.h"

#include <QString>

#include <optional>
#include <variant>
#include <vector>

// One column of a record kind: its name and the member that holds it. A
// record's list of them (its fields(), in table order) is the one place that
// names its columns: its column map (toJson/fromJson: the form of the import,
// the writes and the error texts) is made and read by the list below, and the
// start-up reads rows straight from the database into records by it
// (data/row_reader.h).
template<typename Record>
struct RecordField
{
    using Member = std::variant<QString Record::*, std::optional<QString> Record::*, double Record::*,
                                std::optional<double> Record::*, qint64 Record::*, std::optional<qint64> Record::*>;
    const char *name;
    Member member;
};

template<typename Record>
using RecordFields = std::vector<RecordField<Record>>;

namespace records {

// The record's column map: every field's value under its column name, in
// table order.
template<typename Record>
ColumnMap toColumns(const Record &record)
{
    ColumnMap map = ColumnMap::object();
    for (const RecordField<Record> &field : Record::fields())
        std::visit([&](auto member) { map[field.name] = columns::value(record.*member); }, field.member);
    return map;
}

// The record a column map holds, read field by field in table order with the
// readers of models/column_map.h: a required field must be there and of its
// kind (a real may be given as an integer), an optional one may be missing or
// null; other keys are ignored. Throws RecordTypeError naming `kind` and the
// first field that does not read.
template<typename Record>
Record fromColumns(const ColumnMap &map, const char *kind)
{
    Record record;
    for (const RecordField<Record> &field : Record::fields())
        std::visit([&](auto member) { columns::read(map, field.name, kind, record.*member); }, field.member);
    return record;
}

} // namespace records
