#pragma once

#include "data/database.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Owns the one database connection of the run: "vxr.db" in the application
// folder, or the team server when one is chosen (database_location.h), opened
// on the first request and shared by every later one.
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
        // Made on a team server only (this computer's file has no use for it).
        bool serverOnly = false;
    };
    static const std::vector<ExtraTable> &extraTables();
    static bool hasTable(Database &db, const std::string &name);

    // Throws DbError when the database holds a newer table layout than this
    // program's.
    static void checkSchemaVersion(Database &db);
    static int schemaVersion();

    // Yields the shared connection, or nullptr when it could not be opened.
    // Prints "Database :" and the path (or the server, without its password)
    // on every call. A server connection found lost is opened again.
    static QCoro::Task<Database *> getDB();

    // The file's path, or the team server's URI without its password.
    static QString location();
    static bool isTeamServer();

    // True when the last opening failed because the server wants a password.
    static bool passwordNeeded();
    // The team server's password for the rest of the run (memory only).
    static void setPassword(const QString &password);
    // A second connection to the team server, for listening to the others'
    // changes (nullptr on this computer's file). Throws DbError.
    static std::unique_ptr<pg::Connection> openListener();
    // What opens another connection to the team server (for a worker thread,
    // which opens it itself); nullopt on this computer's file.
    struct ServerLogin
    {
        std::string conninfo;
        std::string password;
    };
    static std::optional<ServerLogin> serverLogin();
    // The server process of the shared connection (0 when none): its own
    // announcements come back signed with it.
    static int ownServerProcess();
    // After the team server failed at start: this computer's database for the
    // rest of the run.
    static void useThisComputerForThisRun();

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
