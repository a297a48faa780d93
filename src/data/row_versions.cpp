/*
 * Remembers a version text per table and row id in one in-process map, which lasts until clear()
 * or the end of the program.
 */
#include "data/row_versions.h"

#include <QHash>

#include <map>

namespace row_versions {
namespace {

std::map<std::string, QHash<QString, QString>> &versions()
{
    static std::map<std::string, QHash<QString, QString>> v;
    return v;
}

} // namespace

QString of(const std::string &table, const QString &id)
{
    // Uses find() so that asking about an unknown table adds no entry; an unknown table or id
    // yields a null string.
    const auto it = versions().find(table);
    return it == versions().end() ? QString() : it->second.value(id);
}

void set(const std::string &table, const QString &id, const QString &version)
{
    versions()[table].insert(id, version);
}

void forget(const std::string &table, const QString &id)
{
    const auto it = versions().find(table);
    if (it != versions().end())
        it->second.remove(id);
}

void clear()
{
    versions().clear();
}

} // namespace row_versions
