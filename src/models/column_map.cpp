/*
 * Reads typed fields out of a record's column map and raises RecordTypeError when a required one
 * is missing, null or of the wrong kind. The readers share one lookup, which remembers its
 * position per thread so that reading columns in table order avoids a search. The optional readers
 * test for null first and then hand over to the required reader, so a wrong kind is still an error
 * there.
 */
#include "models/column_map.h"

#include <limits>

namespace columns {
namespace {

// What a key that is not in the map reads as: null, told apart by its address.
const ColumnMap &missing()
{
    static const ColumnMap null;
    return null;
}

const ColumnMap &lookup(const ColumnMap &map, const char *key)
{
    if (!map.is_object())
        return missing();
    // Records read their columns in table order, and a map's find is a linear
    // search: try the entry after the one found last (and that one again, for
    // the optional readers that look twice) before searching. Loading 100,000
    // leaks does 2.5 million lookups.
    thread_local const ColumnMap *lastMap = nullptr;
    // Only a guess at the position: the index is bounds-checked and the key compared before an
    // entry is used, so a stale value costs a search and not a wrong result.
    thread_local size_t next = 0;
    const auto &entries = map.get_ref<const ColumnMap::object_t &>();
    if (lastMap != &map) {
        lastMap = &map;
        next = 0;
    }
    // With next at 0, next - 1 wraps to the largest size_t and fails the bounds check. After a hit
    // at index 4, next is 5: the following column matches at 5, and a repeated read of the same
    // one matches at 4.
    for (const size_t i : {next, next - 1}) {
        if (i < entries.size()) {
            const auto &entry = *(entries.begin() + std::ptrdiff_t(i));
            if (entry.first == key) {
                next = i + 1;
                return entry.second;
            }
        }
    }
    // A key that is not found leaves next as it was, so the columns after an absent one can still
    // match at once.
    const auto it = entries.find(key);
    if (it == entries.end())
        return missing();
    next = size_t(it - entries.begin()) + 1;
    return it->second;
}

const char *kindName(const ColumnMap &v)
{
    switch (v.type()) {
    case ColumnMap::value_t::null: return "null";
    case ColumnMap::value_t::string: return "a text";
    case ColumnMap::value_t::boolean: return "a boolean";
    case ColumnMap::value_t::number_integer:
    case ColumnMap::value_t::number_unsigned: return "an integer";
    case ColumnMap::value_t::number_float: return "a real number";
    case ColumnMap::value_t::object: return "an object";
    case ColumnMap::value_t::array: return "an array";
    default: return "an unknown value";
    }
}

[[noreturn]] void fail(const char *record, const char *key, const char *wanted, const ColumnMap &v)
{
    const std::string field = std::string("field \"") + key + "\"";
    // Compared by address, because a null stored in the map has the same value but must be
    // reported as null, not as missing.
    if (&v == &missing())
        throw RecordTypeError(record, field + " is missing");
    std::string shown = v.is_null() ? std::string("null") : v.dump();
    // Keeps the shown value to 60 bytes: 57 of the text and three dots.
    if (shown.size() > 60)
        shown = shown.substr(0, 57) + "...";
    // An integer 75011 in a text column zip gives: field "zip" must be a text, but is an integer
    // (75011).
    throw RecordTypeError(record, field + " must be " + wanted + ", but is " + kindName(v)
                                      + (v.is_null() ? std::string() : " (" + shown + ")"));
}

} // namespace

QString text(const ColumnMap &map, const char *key, const char *record)
{
    const ColumnMap &v = lookup(map, key);
    // fail() does not return, so the value below is known to be a string.
    if (!v.is_string())
        fail(record, key, "a text", v);
    return QString::fromStdString(v.get_ref<const std::string &>());
}

std::optional<QString> optionalText(const ColumnMap &map, const char *key, const char *record)
{
    if (lookup(map, key).is_null())
        return std::nullopt;
    return text(map, key, record);
}

double real(const ColumnMap &map, const char *key, const char *record)
{
    const ColumnMap &v = lookup(map, key);
    // Integers are accepted too: 3 reads as 3.0.
    if (!v.is_number())
        fail(record, key, "a number", v);
    return v.get<double>();
}

std::optional<double> optionalReal(const ColumnMap &map, const char *key, const char *record)
{
    if (lookup(map, key).is_null())
        return std::nullopt;
    return real(map, key, record);
}

qint64 integer(const ColumnMap &map, const char *key, const char *record)
{
    const ColumnMap &v = lookup(map, key);
    // Unsigned values come first because is_number_integer() is also true for them, and a plain
    // conversion would turn 9223372036854775808 into a negative number. Here it is refused.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<qint64>::max()))
            fail(record, key, "a 64-bit integer", v);
        return qint64(u);
    }
    // A real number is refused even when it is whole, such as 3.0.
    if (!v.is_number_integer())
        fail(record, key, "an integer", v);
    return v.get<qint64>();
}

std::optional<qint64> optionalInteger(const ColumnMap &map, const char *key, const char *record)
{
    if (lookup(map, key).is_null())
        return std::nullopt;
    return integer(map, key, record);
}

} // namespace columns
