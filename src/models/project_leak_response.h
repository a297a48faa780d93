#pragma once

#include "models/column_map.h"
#include "models/leak.h"
#include "models/project.h"

#include <string_view>
#include <vector>

// The description file of a survey folder: its project and its leaks, in file order.
struct ProjectLeakResponse
{
    Project project;
    std::vector<Leak> leaks;

    // Builds the record from the file's top-level object. Throws RecordTypeError
    // when the top level, `project`, `leaks` or one of its elements has the wrong
    // JSON type, or when a record field is missing, null or of the wrong kind.
    static ProjectLeakResponse fromJson(const ColumnMap &map);
    ColumnMap toJson() const;

    // Decodes the text of a description file and builds the record. Integers and
    // numbers with a fraction or exponent stay apart, so 10.0 is no integer.
    // Throws nlohmann's parse error for text that is not JSON, RecordTypeError as above
    // and for values nested deeper than any description file nests them.
    static ProjectLeakResponse parse(std::string_view text);
};
