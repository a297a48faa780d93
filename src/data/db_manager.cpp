#include "data/db_manager.h"

#include "data/network_folder.h"
#include "data/storage_manager.h"
#include "utils/console.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <sqlite3.h>

namespace {

struct Connection
{
    std::unique_ptr<Database> db;
    QString lastError;
    int openings = 0;
};

Connection &connection()
{
    static Connection c;
    return c;
}

bool tableExists(Database &db, const std::string &name)
{
    Statement st(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    st.bind(1, ColumnMap(name));
    return st.step();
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
    // A file that has its tables is only read: the write transaction is
    // begun only when one is missing.
    const auto &names = DBManager::tableNames();
    const auto &extras = DBManager::extraTables();
    const bool complete =
        std::all_of(names.begin(), names.end(), [&](const std::string &name) { return tableExists(*db, name); })
        && std::all_of(extras.begin(), extras.end(),
                       [&](const DBManager::ExtraTable &extra) { return tableExists(*db, extra.name); });
    if (!complete) {
        db->transaction([&] {
            const auto &statements = DBManager::schema();
            for (size_t i = 0; i < statements.size(); ++i) {
                if (!tableExists(*db, names[i]))
                    db->exec(statements[i]);
            }
            for (const DBManager::ExtraTable &extra : extras) {
                if (!tableExists(*db, extra.name))
                    db->exec(extra.statement);
            }
        });
    }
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
    };
    return tables;
}

bool DBManager::hasTable(Database &db, const std::string &name)
{
    return tableExists(db, name);
}

QString DBManager::databasePath()
{
    return StorageManager::appPath() + QStringLiteral("/vxr.db");
}

QCoro::Task<Database *> DBManager::getDB()
{
    const QString path = databasePath();
    console::print(QStringLiteral("Database :") + path);
    Connection &c = connection();
    if (c.db)
        co_return c.db.get();
    // Opening runs to its end without suspending, so requests that arrive
    // while it is under way cannot exist: all of them share this one opening.
    try {
        c.db = open(path);
        ++c.openings;
        c.lastError.clear();
    } catch (const std::exception &e) {
        c.lastError = QString::fromStdString(e.what());
        console::print(c.lastError);
    }
    co_return c.db.get();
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
    connection().lastError.clear();
    connection().openings = 0;
}

int DBManager::openingCount()
{
    return connection().openings;
}
