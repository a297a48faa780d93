#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

// A record's column map: keys are its table's column names, in table order.
using ColumnMap = nlohmann::ordered_json;

// Raised when a column map cannot become a record (a required field missing,
// null or of the wrong kind).
class RecordTypeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Typed readers over a column map. `record` names the record kind for the
// error text. A missing key reads as null.
namespace columns {

QString text(const ColumnMap &map, const char *key, const char *record);
std::optional<QString> optionalText(const ColumnMap &map, const char *key, const char *record);
double real(const ColumnMap &map, const char *key, const char *record);
std::optional<double> optionalReal(const ColumnMap &map, const char *key, const char *record);
qint64 integer(const ColumnMap &map, const char *key, const char *record);
std::optional<qint64> optionalInteger(const ColumnMap &map, const char *key, const char *record);

inline std::string utf8(const QString &s) { return s.toStdString(); }
inline ColumnMap value(const std::optional<QString> &s) { return s ? ColumnMap(s->toStdString()) : ColumnMap(nullptr); }
inline ColumnMap value(const std::optional<double> &d) { return d ? ColumnMap(*d) : ColumnMap(nullptr); }
inline ColumnMap value(const std::optional<qint64> &i) { return i ? ColumnMap(*i) : ColumnMap(nullptr); }

} // namespace columns
