#include "data/db_manager.h"

#include "data/database_location.h"
#include "data/media_manager.h"
#include "data/network_folder.h"
#include "data/pg_connection.h"
#include "data/row_versions.h"
#include "data/storage_manager.h"
#include "utils/console.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <regex>

namespace {

// The tables' layout this program writes; schema_version holds it. A program
// that finds a higher number refuses the database rather than write rows an
// older layout does not describe.
constexpr int kSchemaVersion = 1;

struct Connection
{
    std::unique_ptr<Database> db;
    QString lastError;
    int openings = 0;
    // The team server's password as typed at start: kept in memory only.
    std::string password;
    bool passwordNeeded = false;
    // After the team server failed at start, the user chose this computer's
    // database for the rest of the run.
    bool localForThisRun = false;
    // The choice of the run, made at its first use: a choice saved later
    // (the Settings page) takes effect at the next start.
    std::optional<std::string> conninfo;
};

Connection &connection()
{
    static Connection c;
    return c;
}

bool tableExists(Database &db, const std::string &name)
{
    return db.hasTable(name);
}

// A CREATE TABLE statement in the server's types. SQLite's INTEGER column
// keeps a whole number as an integer and a fraction as it is (a sound level of
// 41.5 dB): NUMERIC does both, where PostgreSQL's INTEGER would refuse the
// fraction. SQLite's REAL is a double, PostgreSQL's a float.
std::string forServer(const std::string &statement)
{
    static const std::regex integer("\\bINTEGER\\b");
    static const std::regex real("\\bREAL\\b");
    return std::regex_replace(std::regex_replace(statement, integer, "NUMERIC"), real, "DOUBLE PRECISION");
}

// Makes the missing tables (all in one transaction, so a failure leaves no
// half-made schema and the next start repairs a database that lacks a table)
// and checks the layout's version.
void ensureSchema(Database &db)
{
    // A database that has its tables is only read: the write transaction is
    // begun only when one is missing.
    const auto &names = DBManager::tableNames();
    const auto &extras = DBManager::extraTables();
    const auto wanted = [&](const DBManager::ExtraTable &extra) { return db.isServer() || !extra.serverOnly; };
    const bool complete =
        std::all_of(names.begin(), names.end(), [&](const std::string &name) { return tableExists(db, name); })
        && std::all_of(extras.begin(), extras.end(), [&](const DBManager::ExtraTable &extra) {
               return !wanted(extra) || tableExists(db, extra.name);
           });
    if (!complete) {
        db.transaction([&] {
            // Two programs meeting an empty server at once: one makes the
            // tables, the other waits and then finds them.
            if (db.isServer())
                db.exec("SELECT pg_advisory_xact_lock(5642001)");
            const auto &statements = DBManager::schema();
            for (size_t i = 0; i < statements.size(); ++i) {
                if (!tableExists(db, names[i]))
                    db.exec(db.isServer() ? forServer(statements[i]) : statements[i]);
            }
            for (const DBManager::ExtraTable &extra : extras) {
                if (!wanted(extra) || tableExists(db, extra.name))
                    continue;
                db.exec(db.isServer() ? forServer(extra.statement) : extra.statement);
                if (extra.name == "schema_version") {
                    Statement st(db, "INSERT INTO schema_version (version) VALUES (?)");
                    st.bind(1, ColumnMap(kSchemaVersion));
                    st.run();
                }
            }
        });
    }
    DBManager::checkSchemaVersion(db);
}

std::unique_ptr<Database> openServer(const std::string &conninfo, const std::string &password)
{
    auto db = std::make_unique<Database>(Database::Server{conninfo, password});
    ensureSchema(*db);
    return db;
}

// What the program connects to this run: the server's connection string, or
// empty for this computer's file.
std::string activeConninfo()
{
    Connection &c = connection();
    if (c.localForThisRun)
        return {};
    if (!c.conninfo)
        c.conninfo = database_location::conninfo();
    return *c.conninfo;
}

// For a file that cannot be written: all five tables must be there already.
void checkTables(Database &db, const QString &path)
{
    for (const std::string &name : DBManager::tableNames()) {
        if (!tableExists(db, name))
            throw DbError("The database file " + path.toStdString() + " is read-only and lacks the table \"" + name
                          + "\". Give your user write permission to it, then start the program again.");
    }
}

// Opens the file and makes sure all five tables exist. Missing tables are
// created inside one transaction, so a failure leaves no half-made schema and
// the next start repairs a file that lacks a table.
std::unique_ptr<Database> open(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw DbError("Cannot create the folder " + folder.toStdString());
    auto db = std::make_unique<Database>(path);
    if (db->readOnly()) {
        // A file this user may only read is still shown; the journal mode and
        // the tables stay as they are, and every write fails with advice.
        console::print(QStringLiteral("The database is read-only: ") + path);
        try {
            checkTables(*db, path);
        } catch (const DbError &) {
            // A write-ahead-log file in a folder this user may not write
            // cannot even be read the usual way (SQLite needs its
            // shared-memory file); it is opened as an immutable file instead.
            db = std::make_unique<Database>(path, Database::ReadOnly{});
            checkTables(*db, path);
        }
        return db;
    }
    if (network_folder::holds(path)) {
        // No write-ahead log on a network share; every commit reaches the server.
        db->exec("PRAGMA journal_mode=DELETE");
        db->exec("PRAGMA synchronous=FULL");
    } else {
        db->exec("PRAGMA journal_mode=WAL");
        // With the write-ahead log, NORMAL syncs at checkpoints instead of at every
        // commit: a killed program loses nothing committed, the file never breaks,
        // and an import of hundreds of leaks is not hundreds of disk flushes.
        db->exec("PRAGMA synchronous=NORMAL");
    }
    ensureSchema(*db);
    return db;
}

} // namespace

const std::array<std::string, 5> &DBManager::schema()
{
    static const std::array<std::string, 5> statements = {
        "CREATE TABLE leak(\n"
        "  id TEXT PRIMARY KEY,\n"
        "  project_id    TEXT,\n"
        "  create_at     TEXT,\n"
        "  update_at     TEXT,\n"
        "  tag           TEXT,\n"
        "  location      TEXT,\n"
        "  grp           TEXT,\n"
        "  note          TEXT,\n"
        "  distance      INTEGER,\n"
        "  pressure      REAL,\n"
        "  sound_level   INTEGER,\n"
        "  leakage_grade INTEGER,\n"
        "  calculate_loss  REAL,\n"
        "  calculate_costs REAL,\n"
        "  voice1_url    TEXT,\n"
        "  voice2_url    TEXT,\n"
        "  image1_url    TEXT,\n"
        "  image2_url    TEXT,\n"
        "  distance_unit TEXT,\n"
        "  currency_unit TEXT,\n"
        "  flow_unit     TEXT,\n"
        "  pressure_unit TEXT,\n"
        "  volume_unit   TEXT,\n"
        "  cost_per_unit REAL,\n"
        "  operating_hour_per_year INTEGER\n"
        ");\n",
        "CREATE TABLE project(\n"
        "  id TEXT PRIMARY KEY,\n"
        "  create_at     TEXT,\n"
        "  update_at     TEXT,\n"
        "  name          TEXT,\n"
        "  note          TEXT,\n"
        "  distance_unit TEXT,\n"
        "  currency_unit TEXT,\n"
        "  flow_unit     TEXT,\n"
        "  pressure_unit TEXT,\n"
        "  volume_unit   TEXT,\n"
        "  cost_per_unit REAL,\n"
        "  operating_hour_per_year INTEGER\n"
        ");\n",
        "CREATE TABLE service_company(\n"
        "  id TEXT PRIMARY KEY,\n"
        "  create_at     TEXT,\n"
        "  update_at     TEXT,\n"
        "  name          TEXT,\n"
        "  address1      TEXT,\n"
        "  address2      TEXT,\n"
        "  zip           TEXT,\n"
        "  city          TEXT,\n"
        "  country       TEXT,\n"
        "  contact_email TEXT,\n"
        "  contact_phone TEXT,\n"
        "  contact_name  TEXT,\n"
        "  logo_url      TEXT\n"
        ");\n",
        "CREATE TABLE customer(\n"
        "  id TEXT PRIMARY KEY,\n"
        "  create_at     TEXT,\n"
        "  update_at     TEXT,\n"
        "  name          TEXT,\n"
        "  address1      TEXT,\n"
        "  address2      TEXT,\n"
        "  zip           TEXT,\n"
        "  city          TEXT,\n"
        "  country       TEXT,\n"
        "  note          TEXT\n"
        ");\n",
        "CREATE TABLE unit_system(\n"
        "  id TEXT PRIMARY KEY,\n"
        "  create_at     TEXT,\n"
        "  update_at     TEXT,\n"
        "  unit_system   TEXT\n"
        ");\n",
    };
    return statements;
}

const std::array<std::string, 5> &DBManager::tableNames()
{
    static const std::array<std::string, 5> names = {"leak", "project", "service_company", "customer", "unit_system"};
    return names;
}

const std::vector<DBManager::ExtraTable> &DBManager::extraTables()
{
    // The energy figures of a project's report; the specific power in kW per m³/min.
    static const std::vector<ExtraTable> tables = {
        {"project_energy",
         "CREATE TABLE project_energy(\n"
         "  project_id     TEXT PRIMARY KEY,\n"
         "  specific_power REAL NOT NULL,\n"
         "  co2_factor     REAL NOT NULL\n"
         ");\n"},
        // What became of a leak after the survey: "open", "repaired" or
        // "verified", the day (yyyy-MM-dd) and a comment.
        {"leak_repair",
         "CREATE TABLE leak_repair(\n"
         "  leak_id TEXT PRIMARY KEY,\n"
         "  state   TEXT NOT NULL,\n"
         "  date    TEXT,\n"
         "  comment TEXT\n"
         ");\n"},
        // The repairs as each work list export wrote them, so that a list read
        // back changes only what the team changed in it: one row per leak of
        // the export, identified by the export's id written in the file.
        {"work_list_export",
         "CREATE TABLE work_list_export(\n"
         "  export_id   TEXT NOT NULL,\n"
         "  project_id  TEXT NOT NULL,\n"
         "  leak_id     TEXT NOT NULL,\n"
         "  state       TEXT NOT NULL,\n"
         "  date        TEXT,\n"
         "  comment     TEXT,\n"
         "  exported_at TEXT NOT NULL,\n"
         "  PRIMARY KEY (export_id, leak_id)\n"
         ");\n"},
        // The number of the tables' layout (one row).
        {"schema_version",
         "CREATE TABLE schema_version(\n"
         "  version INTEGER NOT NULL\n"
         ");\n"},
        // The pictures, memos and logo of a team server (media_manager.h).
        {MediaManager::table, MediaManager::schema(), true},
    };
    return tables;
}

bool DBManager::hasTable(Database &db, const std::string &name)
{
    return db.hasTable(name);
}

QString DBManager::databasePath()
{
    return StorageManager::appPath() + QStringLiteral("/vxr.db");
}

void DBManager::checkSchemaVersion(Database &db)
{
    if (!db.hasTable("schema_version"))
        return; // a read-only file from before the version was kept
    Statement st(db, "SELECT max(version) FROM schema_version");
    if (!st.step() || st.kind(0) != Statement::Kind::Integer)
        return;
    const qint64 version = st.integer(0);
    if (version > kSchemaVersion)
        throw DbError("The database was last changed by a newer version of VXR (table layout " + std::to_string(version)
                      + ", this program knows " + std::to_string(kSchemaVersion)
                      + "). Install the newer version on this computer, then start the program again.");
}

int DBManager::schemaVersion()
{
    return kSchemaVersion;
}

QString DBManager::location()
{
    const std::string conninfo = activeConninfo();
    return conninfo.empty() ? databasePath() : QString::fromStdString(pg::withoutPassword(conninfo));
}

bool DBManager::isTeamServer()
{
    return !activeConninfo().empty();
}

QCoro::Task<Database *> DBManager::getDB()
{
    const std::string conninfo = activeConninfo();
    console::print(QStringLiteral("Database :") + location());
    Connection &c = connection();
    // A connection the server dropped is replaced at the next request.
    if (c.db && c.db->broken())
        c.db.reset();
    if (c.db)
        co_return c.db.get();
    // Opening runs to its end without suspending, so requests that arrive
    // while it is under way cannot exist: all of them share this one opening.
    try {
        c.passwordNeeded = false;
        c.db = conninfo.empty() ? open(databasePath()) : openServer(conninfo, c.password);
        ++c.openings;
        c.lastError.clear();
    } catch (const DbPasswordNeeded &e) {
        c.passwordNeeded = true;
        c.lastError = QString::fromStdString(e.what());
        console::print(c.lastError);
    } catch (const std::exception &e) {
        c.lastError = QString::fromStdString(e.what());
        console::print(c.lastError);
    }
    co_return c.db.get();
}

bool DBManager::passwordNeeded()
{
    return connection().passwordNeeded;
}

void DBManager::setPassword(const QString &password)
{
    connection().password = password.toStdString();
}

std::unique_ptr<pg::Connection> DBManager::openListener()
{
    const std::string conninfo = activeConninfo();
    if (conninfo.empty())
        return nullptr;
    return std::make_unique<pg::Connection>(conninfo, connection().password);
}

std::optional<DBManager::ServerLogin> DBManager::serverLogin()
{
    const std::string conninfo = activeConninfo();
    if (conninfo.empty())
        return std::nullopt;
    return ServerLogin{conninfo, connection().password};
}

int DBManager::ownServerProcess()
{
    const Database *db = connection().db.get();
    return db && db->server() ? db->server()->backendPid() : 0;
}

void DBManager::useThisComputerForThisRun()
{
    close();
    row_versions::clear();
    connection().localForThisRun = true;
}

Database *DBManager::heldConnection()
{
    return connection().db.get();
}

QString DBManager::lastError()
{
    return connection().lastError;
}

QString DBManager::noConnectionMessage()
{
    const QString reason = connection().lastError;
    return reason.isEmpty() ? QStringLiteral("No database connection")
                            : QStringLiteral("No database connection: ") + reason;
}

void DBManager::close()
{
    connection().db.reset();
}

void DBManager::resetForTesting()
{
    close();
    row_versions::clear();
    connection() = Connection{};
}

int DBManager::openingCount()
{
    return connection().openings;
}
