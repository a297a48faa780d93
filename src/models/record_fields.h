#pragma once

#include <QString>

#include <optional>
#include <variant>
#include <vector>

// One column of a record kind: its name and the member that holds it, in table
// order. The start-up reads rows straight from the database into records
// through these (data/row_reader.h); the column maps (toJson/fromJson) stay the
// form of the import, the writes and the error texts, and must name the same
// columns in the same order.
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
