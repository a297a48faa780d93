#include "data/row_versions.h"

#include <QHash>

#include <map>
#include <optional>
#include <utility>

namespace row_versions {
namespace {

std::map<std::string, QHash<QString, QString>> &versions()
{
    static std::map<std::string, QHash<QString, QString>> v;
    return v;
}

Pending *&innermost()
{
    static Pending *p = nullptr;
    return p;
}

void write(const std::string &table, const QString &id, const std::optional<QString> &version)
{
    if (version) {
        versions()[table].insert(id, *version);
        return;
    }
    const auto it = versions().find(table);
    if (it != versions().end())
        it->second.remove(id);
}

} // namespace

// By table and id: the version set, or nothing when forgotten.
struct Pending::Changes
{
    std::map<std::pair<std::string, QString>, std::optional<QString>> rows;
};

Pending::Pending() : m_changes(std::make_unique<Changes>()), m_outer(innermost())
{
    innermost() = this;
}

Pending::~Pending()
{
    innermost() = m_outer;
}

void Pending::keep()
{
    for (const auto &[row, version] : m_changes->rows) {
        if (m_outer)
            m_outer->m_changes->rows[row] = version;
        else
            write(row.first, row.second, version);
    }
    m_changes->rows.clear();
}

QString of(const std::string &table, const QString &id)
{
    for (Pending *p = innermost(); p; p = p->m_outer) {
        const auto it = p->m_changes->rows.find({table, id});
        if (it != p->m_changes->rows.end())
            return it->second.value_or(QString());
    }
    const auto it = versions().find(table);
    return it == versions().end() ? QString() : it->second.value(id);
}

void set(const std::string &table, const QString &id, const QString &version)
{
    if (Pending *p = innermost())
        p->m_changes->rows[{table, id}] = version;
    else
        write(table, id, version);
}

void forget(const std::string &table, const QString &id)
{
    if (Pending *p = innermost())
        p->m_changes->rows[{table, id}] = std::nullopt;
    else
        write(table, id, std::nullopt);
}

void clear()
{
    versions().clear();
}

} // namespace row_versions
