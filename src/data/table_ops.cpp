#include "data/table_ops.h"

namespace tableops {

std::string insertSql(const std::string &table, const ColumnMap &columns)
{
    std::string names;
    std::string marks;
    for (const auto &item : columns.items()) {
        if (!names.empty()) {
            names += ", ";
            marks += ", ";
        }
        names += quoteIdentifier(item.key());
        marks += "?";
    }
    return "INSERT INTO " + quoteIdentifier(table) + " (" + names + ") VALUES (" + marks + ")";
}

std::string updateSql(const std::string &table, const ColumnMap &columns)
{
    std::string sets;
    for (const auto &item : columns.items()) {
        if (!sets.empty())
            sets += ", ";
        sets += quoteIdentifier(item.key()) + " = ?";
    }
    return "UPDATE " + quoteIdentifier(table) + " SET " + sets + " WHERE id = ?";
}

void bindColumns(Statement &st, const ColumnMap &columns)
{
    int index = 1;
    for (const auto &item : columns.items())
        st.bind(index++, item.value());
}

Database &require(Database *db)
{
    if (!db)
        throw DbError(DBManager::noConnectionMessage().toStdString());
    return *db;
}

} // namespace tableops
