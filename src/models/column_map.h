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
    explicit RecordTypeError(const std::string &text) : std::runtime_error(text), m_detail(text) {}
    // "<record>: <detail>"; callers that name the record themselves use `detail`.
    RecordTypeError(const std::string &record, const std::string &detail)
        : std::runtime_error(record + ": " + detail), m_detail(detail)
    {
    }
    const std::string &detail() const { return m_detail; }

private:
    std::string m_detail;
};

// Typed readers over a column map. `record` names the record kind for the
// error text. A missing key reads as null, and the error says it is missing.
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
