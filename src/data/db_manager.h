#pragma once

#include "data/database.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <array>
#include <memory>
#include <string>
#include <vector>

// Owns the one database connection of the run: "vxr.db" in the application
// folder, opened on the first request and shared by every later one.
class DBManager
{
public:
    // The five CREATE TABLE statements, in creation order, exactly as stored.
    static const std::array<std::string, 5> &schema();
    // Table names in the order of schema().
    static const std::array<std::string, 5> &tableNames();
    // Tables of our own beside the five (name, CREATE TABLE statement), made
    // after them when missing. A file opened read-only may lack them: who
    // reads one checks hasTable() first and takes its absence as no rows.
    struct ExtraTable
    {
        std::string name;
        std::string statement;
    };
    static const std::vector<ExtraTable> &extraTables();
    static bool hasTable(Database &db, const std::string &name);

    // Yields the shared connection, or nullptr when it could not be opened.
    // Prints "Database :" and the path on every call.
    static QCoro::Task<Database *> getDB();

    // The connection when one is held, without opening one or printing.
    static Database *heldConnection();

    // The error text of the last failed opening (empty when none failed).
    static QString lastError();

    // Text of the error raised by writes when there is no connection.
    static QString noConnectionMessage();

    // The path getDB() uses: appPath + "/vxr.db".
    static QString databasePath();

    // Closes the connection at the end of the run, so that the write-ahead log
    // is folded back into vxr.db and removed while the program still ends in
    // order. A later request would open the file again.
    static void close();

    // Tests: drop the connection so the next request opens the file again.
    static void resetForTesting();

    // Number of times a connection was opened in this run (for tests).
    static int openingCount();
};
