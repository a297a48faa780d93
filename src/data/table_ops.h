#pragma once

#include "data/db_manager.h"
#include "data/row_reader.h"
#include "data/row_versions.h"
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
// "SELECT * FROM table", on a server with each row's version.
std::string selectSql(const Database &db, const std::string &table);
// The statement's version column (-1 when it has none), and keeping a row's.
int versionColumn(const Statement &st);
void keepVersion(const Statement &st, int column, const std::string &table, const QString &id);
// Writes one record's row by id. On a server with `expected` (the version the
// row had when it was shown), a row another computer changed since is not
// written: DbConflict. Keeps the written row's version.
void updateRow(Database &db, Statement &st, const std::string &table, const ColumnMap &columns, const QString &id,
               const QString &expected = {});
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
    // A server returns the rows as they lie in its heap, where a row written
    // again moves to the end: it is asked for the order of creation, which is
    // what this computer's file (rows in the order they were inserted) gives
    // for the records of an import.
    Statement st(*db, selectSql(*db, table) + (db->isServer() ? " ORDER BY create_at, id" : ""));
    readRows(st, table, records);
    co_return std::move(records);
}

// Reads every row of `st` into records.
template<typename Record>
void readRows(Statement &st, const std::string &table, std::vector<Record> &records)
{
    RowReader<Record> reader(st);
    const int version = versionColumn(st);
    while (st.step()) {
        if (reader.read(st, records.emplace_back())) {
            if (version >= 0)
                keepVersion(st, version, table, records.back().id);
            continue;
        }
        records.pop_back();
        // A row the reader does not take goes through its column map: one
        // unreadable row (a NULL where a number belongs, written by another
        // program) is skipped with a console line; the table stays.
        const ColumnMap row = st.row();
        try {
            records.push_back(Record::fromJson(row));
            if (version >= 0)
                keepVersion(st, version, table, records.back().id);
        } catch (const std::exception &error) {
            reportSkippedRow(table, row, error);
        }
    }
}

// The rows of `db` whose `column` is one of `values` (ids absent from the
// table are simply not among them), in the table's order. Throws DbError.
template<typename Record>
std::vector<Record> readWhere(Database &db, const std::string &table, const std::string &column,
                              const QStringList &values)
{
    std::vector<Record> records;
    // In slices: a statement takes a bounded number of parameters.
    constexpr qsizetype slice = 500;
    for (qsizetype from = 0; from < values.size(); from += slice) {
        const qsizetype n = std::min(slice, values.size() - from);
        std::string marks;
        for (qsizetype i = 0; i < n; ++i)
            marks += i ? ", ?" : "?";
        Statement st(db, selectSql(db, table) + " WHERE " + quoteIdentifier(column) + " IN (" + marks + ")");
        for (qsizetype i = 0; i < n; ++i)
            st.bind(int(i) + 1, values[from + i]);
        readRows(st, table, records);
    }
    return records;
}

// The same on the program's connection.
template<typename Record>
QCoro::Task<std::vector<Record>> getWhere(std::string table, std::string column, QStringList values)
{
    Database &db = require(co_await DBManager::getDB());
    co_return readWhere<Record>(db, table, column, values);
}

// Inserts one record's row on `db` (in the caller's transaction, when one is
// open) and announces it. Throws DbError.
template<typename Record>
void insertRow(Database &db, const std::string &table, const Record &record)
{
    const ColumnMap columns = record.toJson();
    Statement st(db, insertSql(table, columns) + (db.isServer() ? " RETURNING xmin::text" : ""));
    bindColumns(st, columns);
    // One step runs it (a second would run SQLite's statement again).
    if (st.step() && db.isServer())
        keepVersion(st, 0, table, record.id);
    db.announce(table, record.id);
}

template<typename Record>
QCoro::Task<> insert(std::string table, Record record)
{
    Database &db = require(co_await DBManager::getDB());
    insertRow(db, table, record);
}

// Rewrites the rows of the records by id; the caller holds the transaction.
// `expected`: the versions (by id) the rows had when they were shown, for
// the saves that must not overwrite another computer's change unseen.
template<typename Record>
void updateRows(Database &db, const std::string &table, const std::vector<Record> &records,
                const QHash<QString, QString> &expected = {})
{
    if (records.empty())
        return;
    const ColumnMap first = records.front().toJson();
    Statement st(db, updateSql(table, first) + (db.isServer() ? " RETURNING xmin::text" : ""));
    std::optional<Statement> checked;
    for (const Record &record : records) {
        // Versions are the server's; the local file has none.
        const QString version = db.isServer() ? expected.value(record.id) : QString();
        if (version.isEmpty()) {
            updateRow(db, st, table, record.toJson(), record.id);
            continue;
        }
        if (!checked)
            checked.emplace(db, updateSql(table, first) + " AND xmin::text = ? RETURNING xmin::text");
        updateRow(db, *checked, table, record.toJson(), record.id, version);
    }
}

template<typename Record>
QCoro::Task<> updateAll(std::string table, std::vector<Record> records)
{
    Database &db = require(co_await DBManager::getDB());
    db.transaction([&] { updateRows(db, table, records); });
}

template<typename Record>
QCoro::Task<> update(std::string table, Record record, QString expected = {})
{
    Database &db = require(co_await DBManager::getDB());
    // No transaction of its own: a leak batch's may be open.
    QHash<QString, QString> versions;
    versions.insert(record.id, expected);
    updateRows(db, table, std::vector<Record>{record}, versions);
}

template<typename Record>
QCoro::Task<> remove(std::string table, Record record)
{
    Database &db = require(co_await DBManager::getDB());
    Statement st(db, "DELETE FROM " + quoteIdentifier(table) + " WHERE id = ?");
    st.bind(1, record.id);
    st.run();
    row_versions::forget(table, record.id);
    db.announce(table, record.id);
}

} // namespace tableops
