#pragma once

#include "data/db_manager.h"
#include "data/row_reader.h"
#include "models/column_map.h"

#include <QStringList>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

// SQL shared by the entity managers: read all rows, insert, update by id,
// delete by id. Values always travel as bound parameters.
namespace tableops {

std::string insertSql(const std::string &table, const ColumnMap &columns);
std::string updateSql(const std::string &table, const ColumnMap &columns);
// Binds the values in column order. Refuses (DbError) a record holding NaN or
// an infinity before anything is bound.
void bindColumns(Statement &st, const ColumnMap &columns);
void checkFinite(const std::string &column, const ColumnMap &value);
// Reports a row getAll could not read and skipped.
void reportSkippedRow(const std::string &table, const ColumnMap &row, const std::exception &error);
// Throws the "no connection" error when db is null.
Database &require(Database *db);

template<typename Record>
void readRows(Statement &st, const std::string &table, std::vector<Record> &records);

template<typename Record>
QCoro::Task<std::optional<std::vector<Record>>> getAll(std::string table)
{
    Database *db = co_await DBManager::getDB();
    if (!db)
        co_return std::nullopt;
    std::vector<Record> records;
    {
        // Sized up front: growing a vector of 100,000 records moves them all
        // several times.
        Statement count(*db, "SELECT count(*) FROM " + quoteIdentifier(table));
        if (count.step()) {
            const ColumnMap n = count.row();
            if (!n.empty() && n.begin()->is_number_integer())
                records.reserve(size_t(std::max<std::int64_t>(0, n.begin()->get<std::int64_t>())));
        }
    }
    Statement st(*db, "SELECT * FROM " + quoteIdentifier(table));
    readRows(st, table, records);
    co_return std::move(records);
}

// Reads every row of `st` into records.
template<typename Record>
void readRows(Statement &st, const std::string &table, std::vector<Record> &records)
{
    RowReader<Record> reader(st);
    while (st.step()) {
        if (reader.read(st, records.emplace_back()))
            continue;
        records.pop_back();
        // A row the reader does not take goes through its column map: one
        // unreadable row (a NULL where a number belongs, written by another
        // program) is skipped with a console line; the table stays.
        const ColumnMap row = st.row();
        try {
            records.push_back(Record::fromJson(row));
        } catch (const std::exception &error) {
            reportSkippedRow(table, row, error);
        }
    }
}

// The rows whose `column` is one of `values` (ids absent from the table are
// simply not among them), in the table's order. Throws DbError.
template<typename Record>
QCoro::Task<std::vector<Record>> getWhere(std::string table, std::string column, QStringList values)
{
    Database &db = require(co_await DBManager::getDB());
    std::vector<Record> records;
    // In slices: a statement takes a bounded number of parameters.
    constexpr qsizetype slice = 500;
    for (qsizetype from = 0; from < values.size(); from += slice) {
        const qsizetype n = std::min(slice, values.size() - from);
        std::string marks;
        for (qsizetype i = 0; i < n; ++i)
            marks += i ? ", ?" : "?";
        Statement st(db, "SELECT * FROM " + quoteIdentifier(table) + " WHERE " + quoteIdentifier(column) + " IN ("
                             + marks + ")");
        for (qsizetype i = 0; i < n; ++i)
            st.bind(int(i) + 1, values[from + i]);
        readRows(st, table, records);
    }
    co_return std::move(records);
}

template<typename Record>
QCoro::Task<> insert(std::string table, Record record)
{
    Database &db = require(co_await DBManager::getDB());
    const ColumnMap columns = record.toJson();
    Statement st(db, insertSql(table, columns));
    bindColumns(st, columns);
    st.run();
    db.announce(table, record.id);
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
        db.announce(table, record.id);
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
    db.announce(table, record.id);
}

template<typename Record>
QCoro::Task<> remove(std::string table, Record record)
{
    Database &db = require(co_await DBManager::getDB());
    Statement st(db, "DELETE FROM " + quoteIdentifier(table) + " WHERE id = ?");
    st.bind(1, record.id);
    st.run();
    db.announce(table, record.id);
}

} // namespace tableops
