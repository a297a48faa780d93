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

// A field read into `out` by the reader of its kind above.
inline void read(const ColumnMap &map, const char *key, const char *record, QString &out)
{
    out = text(map, key, record);
}
inline void read(const ColumnMap &map, const char *key, const char *record, std::optional<QString> &out)
{
    out = optionalText(map, key, record);
}
inline void read(const ColumnMap &map, const char *key, const char *record, double &out)
{
    out = real(map, key, record);
}
inline void read(const ColumnMap &map, const char *key, const char *record, std::optional<double> &out)
{
    out = optionalReal(map, key, record);
}
inline void read(const ColumnMap &map, const char *key, const char *record, qint64 &out)
{
    out = integer(map, key, record);
}
inline void read(const ColumnMap &map, const char *key, const char *record, std::optional<qint64> &out)
{
    out = optionalInteger(map, key, record);
}

// A field's value in a column map: a text as UTF-8, a real as a real (also
// when whole), an integer as an integer, an absent optional value as null.
inline ColumnMap value(const QString &s) { return ColumnMap(s.toStdString()); }
inline ColumnMap value(double d) { return ColumnMap(d); }
inline ColumnMap value(qint64 i) { return ColumnMap(i); }
template<typename T>
ColumnMap value(const std::optional<T> &v)
{
    return v ? value(*v) : ColumnMap(nullptr);
}

} // namespace columns
