#pragma once

#include "data/db_manager.h"
#include "models/column_map.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

// SQL shared by the entity managers: read all rows, insert, update by id,
// delete by id. Values always travel as bound parameters.
namespace tableops {

std::string insertSql(const std::string &table, const ColumnMap &columns);
std::string updateSql(const std::string &table, const ColumnMap &columns);
void bindColumns(Statement &st, const ColumnMap &columns);
// Throws the "no connection" error when db is null.
Database &require(Database *db);

template<typename Record>
QCoro::Task<std::optional<std::vector<Record>>> getAll(std::string table)
{
    Database *db = co_await DBManager::getDB();
    if (!db)
        co_return std::nullopt;
    Statement st(*db, "SELECT * FROM " + quoteIdentifier(table));
    std::vector<Record> records;
    while (st.step())
        records.push_back(Record::fromJson(st.row()));
    co_return records;
}

template<typename Record>
QCoro::Task<> insert(std::string table, Record record)
{
    Database &db = require(co_await DBManager::getDB());
    const ColumnMap columns = record.toJson();
    Statement st(db, insertSql(table, columns));
    bindColumns(st, columns);
    st.run();
}

// Rewrites the rows of the records by id; the caller holds the transaction.
template<typename Record>
void updateRows(Database &db, const std::string &table, const std::vector<Record> &records)
{
    if (records.empty())
        return;
    Statement st(db, updateSql(table, records.front().toJson()));
    for (const Record &record : records) {
        const ColumnMap columns = record.toJson();
        bindColumns(st, columns);
        st.bind(int(columns.size()) + 1, record.id);
        st.run();
        st.reset();
    }
}

template<typename Record>
QCoro::Task<> updateAll(std::string table, std::vector<Record> records)
{
    Database &db = require(co_await DBManager::getDB());
    db.transaction([&] { updateRows(db, table, records); });
}

template<typename Record>
QCoro::Task<> update(std::string table, Record record)
{
    Database &db = require(co_await DBManager::getDB());
    const ColumnMap columns = record.toJson();
    Statement st(db, updateSql(table, columns));
    bindColumns(st, columns);
    st.bind(int(columns.size()) + 1, record.id);
    st.run();
}

template<typename Record>
QCoro::Task<> remove(std::string table, Record record)
{
    Database &db = require(co_await DBManager::getDB());
    Statement st(db, "DELETE FROM " + quoteIdentifier(table) + " WHERE id = ?");
    st.bind(1, record.id);
    st.run();
}

} // namespace tableops
