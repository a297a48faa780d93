#pragma once

#include <QString>

#include <memory>
#include <string>

// The version of each row as this program last read or wrote it, on a team
// server (PostgreSQL's xmin: the transaction that wrote the row, so no column
// is added to the tables). A save that expects a version the row no longer
// has was overtaken by another computer's. Empty on this computer's file.
namespace row_versions {

// The version last seen of the row `id` of `table` (empty when none).
QString of(const std::string &table, const QString &id);
void set(const std::string &table, const QString &id, const QString &version);
void forget(const std::string &table, const QString &id);
void clear();

// The versions set and forgotten while one lives stay pending until keep():
// the rows of a transaction that rolled back keep the versions they had. One
// in another adds to the outer one.
class Pending
{
public:
    Pending();
    ~Pending();
    Pending(const Pending &) = delete;
    Pending &operator=(const Pending &) = delete;
    void keep();

private:
    friend QString of(const std::string &, const QString &);
    friend void set(const std::string &, const QString &, const QString &);
    friend void forget(const std::string &, const QString &);
    struct Changes;
    std::unique_ptr<Changes> m_changes;
    Pending *m_outer;
};

// The column a server's SELECT adds for the version.
inline constexpr const char *column = "row_version";

} // namespace row_versions
