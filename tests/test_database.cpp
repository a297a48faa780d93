/*
 * Drives the database layer through DBManager and the managers, then checks the stored result by a
 * second path: the file-level query() below, or the query and exec of BackendChoice. Tests that
 * touch a database build a TestEnv first, and the connection opens on the first getDB() or manager
 * call, so overrides of folder, server or share check have to be in place before that. Calls that
 * return a task go through waitTask, which runs them to their end and rethrows their error.
 * env.restart() stands for a new start on the same data, and a ConsoleCapture sees the lines
 * printed after it was built. Reads report a failed connection as an optional without a value,
 * while writes throw DbError.
 */
#include "data/customer_manager.h"
#include "data/db_manager.h"
#include "data/network_folder.h"
#include "data/storage_manager.h"
#include "data/leak_manager.h"
#include "data/project_manager.h"
#include "data/service_company_manager.h"
#include "data/unit_system_manager.h"
#include "fixtures.h"
#include "pg_cluster.h"
#include "test_env.h"
#include "wait_task.h"

#include <QCoro/QCoroTask>
#include <QtTest>

#include <sqlite3.h>
#include <unistd.h>

// The database file, its schema, the shared connection and the managers.
class TestDatabase : public QObject
{
    Q_OBJECT

private:
    // The rows of a test that runs on both: the local file and a team server.
    static void backends()
    {
        // The column name must equal the variable name in QFETCH(QString, backend), and the row's
        // text goes to BackendChoice unchanged.
        QTest::addColumn<QString>("backend");
        QTest::newRow("this computer") << QStringLiteral("this computer");
        QTest::newRow("team server") << QStringLiteral("team server");
    }

private slots:
    // Qt Test runs the private slots in the order declared here. A slot ending in _data is not a
    // test itself: it supplies the rows for the slot of the same name, wherever that one stands.
    void firstStartCreatesFolderFileAndExactSchema();
    void concurrentFirstRequestsShareOneOpening();
    void secondStartExecutesNoStatement();
    void missingTableIsCreatedOnNextStart();
    void fileThatIsNotADatabaseFailsClearly();
    // Handing over to backends() makes the test run twice, once for the local file and once for
    // the team server.
    void managersReadWriteEveryKind_data() { backends(); }
    void managersReadWriteEveryKind();
    void duplicateCreateFailsAndKeepsFirstRow_data() { backends(); }
    void duplicateCreateFailsAndKeepsFirstRow();
    void updateAndDeleteOfMissingIdSucceed_data() { backends(); }
    void rowsKeepTheirOrderWhenWrittenAgain_data() { backends(); }
    void rowsKeepTheirOrderWhenWrittenAgain();
    void updateAndDeleteOfMissingIdSucceed();
    void absentUnitFieldsStoreNull_data() { backends(); }
    void absentUnitFieldsStoreNull();
    void wholeRealsComeBackAsReals_data() { backends(); }
    void wholeRealsComeBackAsReals();
    void writesWithoutConnectionFail();
    void rowThatDoesNotConvertIsSkipped_data() { backends(); }
    void rowThatDoesNotConvertIsSkipped();
    void rowsReadAsTheirColumnMapsWouldBe_data();
    void rowsReadAsTheirColumnMapsWouldBe();
    void batchUpdateIsAllOrNothing_data() { backends(); }
    void batchUpdateIsAllOrNothing();
    void sqlTextInValuesIsStoredAsText_data() { backends(); }
    void sqlTextInValuesIsStoredAsText();
    void newerTableLayoutIsRefused_data() { backends(); }
    void newerTableLayoutIsRefused();
    void serverGetsTheTablesInItsTypes();
    void serverPasswordIsAskedForAndNeverShown();
    void lostServerLosesTheStepAndConnectsAgain();
    void networkSharesAreRecognised_data();
    void networkSharesAreRecognised();
    void databaseOnNetworkShareUsesRollbackJournal();
    void readOnlyDatabaseIsShownAndRefusesWrites_data();
    void readOnlyDatabaseIsShownAndRefusesWrites();
};

// Reads one column of every row with the SQLite C API, outside our wrapper.
static QStringList query(const QString &dbPath, const char *sql)
{
    // Errors are not reported from here. Opening read-only creates no file, so a missing database
    // or a statement that does not compile gives an empty list, which then differs from the rows
    // the caller expects.
    sqlite3 *db = nullptr;
    sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    QStringList rows;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            // SQLite converts numbers to text here, so a count comes back as "9". SQL NULL gives a
            // null pointer and becomes "<null>", which keeps it apart from an empty text. The
            // buffer lasts only until the next step, hence the copy into a QString.
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
            rows << (text ? QString::fromUtf8(text) : QStringLiteral("<null>"));
        }
    }
    // The statement has to go before the connection, because sqlite3_close refuses to close while
    // one is open. After a failed prepare the pointer is still null and finalize does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

void TestDatabase::firstStartCreatesFolderFileAndExactSchema()
{
    TestEnv env;
    // The environment does not make the application folder itself, so finding the file in it later
    // proves that getDB() created both.
    QVERIFY(!QFileInfo::exists(env.appPath()));
    ConsoleCapture out;
    Database *db = waitTask(DBManager::getDB());
    QVERIFY(db);
    QCOMPARE(out.lines(), QStringList{QStringLiteral("Database :") + env.dbPath()});
    QVERIFY(QFileInfo::exists(env.dbPath()));

    // The rowid order of sqlite_master is the order of creation, so the comparison checks the
    // sequence of the tables as well as their text. The type filter leaves out the indexes SQLite
    // makes for the text primary keys.
    const QStringList sql = query(env.dbPath(), "SELECT sql FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
    QStringList expected;
    // The five tables, then ours beside them.
    std::vector<std::string> statements(DBManager::schema().begin(), DBManager::schema().end());
    // Tables marked serverOnly do not belong in the local file. Five tables from schema() and four
    // from here make the nine checked below.
    for (const auto &extra : DBManager::extraTables()) {
        if (!extra.serverOnly)
            statements.push_back(extra.statement);
    }
    for (const auto &statement : statements) {
        // SQLite keeps the statement text without its final ";" and what follows.
        QString text = QString::fromStdString(statement);
        // A statement ending in ");\n" becomes one ending in ")". Cutting at the last semicolon
        // keeps any earlier one.
        expected << text.left(text.lastIndexOf(QLatin1Char(';')));
    }
    QCOMPARE(expected.size(), 9);
    QCOMPARE(sql, expected);
    // Pins the literal spacing. The comparison above takes its expectation from schema() and would
    // still pass if that text changed.
    QVERIFY(sql.first().startsWith("CREATE TABLE leak(\n  id TEXT PRIMARY KEY,\n  project_id    TEXT,\n"));
    // The write-ahead mode is recorded in the file, so this separate connection sees it too.
    QCOMPARE(query(env.dbPath(), "PRAGMA journal_mode"), QStringList{"wal"});
    for (const char *table : {"leak", "project", "service_company", "customer", "unit_system"})
        QCOMPARE(query(env.dbPath(), QByteArray("SELECT count(*) FROM ").append(table).constData()), QStringList{"0"});
}

void TestDatabase::concurrentFirstRequestsShareOneOpening()
{
    TestEnv env;
    // A QCoro task starts running when it is called, so all five requests are under way before the
    // first one is waited for.
    std::vector<QCoro::Task<Database *>> requests;
    for (int i = 0; i < 5; ++i)
        requests.push_back(DBManager::getDB());
    Database *first = waitTask(std::move(requests[0]));
    QVERIFY(first);
    for (int i = 1; i < 5; ++i)
        QCOMPARE(waitTask(std::move(requests[size_t(i)])), first);
    // Equal pointers alone would not show a second opening whose connection was dropped again; the
    // count does.
    QCOMPARE(DBManager::openingCount(), 1);
    QCOMPARE(query(env.dbPath(), "SELECT count(*) FROM sqlite_master WHERE type = 'table'"), QStringList{"9"});

    // Capturing starts after the opening, so the line expected below comes from a request that
    // merely gets the open connection.
    ConsoleCapture out;
    QCOMPARE(waitTask(DBManager::getDB()), first);
    QCOMPARE(out.lines(), QStringList{QStringLiteral("Database :") + env.dbPath()});
}

namespace {

// Every statement that would change the database file, on every connection
// opened while a StatementLog lives (SQLite's automatic extensions run for
// each new connection and install the trace there).
struct StatementLog
{
    StatementLog()
    {
        // The list is static and outlives a log, so what an earlier one left behind has to go
        // first.
        writes().clear();
        // SQLite declares the entry point without parameters but calls it with the three that
        // attach takes, hence the cast. Connections that are already open are not traced, so a log
        // must be built before getDB() opens one.
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&attach));
    }
    // Stops the tracing of later connections only. One opened while the log lived keeps its trace
    // and goes on adding to the list until it is closed.
    ~StatementLog() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&attach)); }

    // Static because SQLite calls trace as a plain function, with no StatementLog object to write
    // into.
    static QStringList &writes()
    {
        static QStringList statements;
        return statements;
    }

private:
    static int attach(sqlite3 *db, char **, const sqlite3_api_routines *)
    {
        // This event fires when a statement starts to run, so a statement that is prepared once
        // and run twice is logged twice.
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &trace, nullptr);
        return SQLITE_OK;
    }
    static int trace(unsigned, void *, void *statement, void *)
    {
        auto *st = static_cast<sqlite3_stmt *>(statement);
        // The text keeps its placeholders, so a bound value shows as "?". Folding the white space
        // lets a CREATE TABLE spread over several lines be matched by a one-line prefix.
        const QString sql = QString::fromUtf8(sqlite3_sql(st)).simplified();
        // Settings of the connection (the journal mode) change no data;
        // a write transaction's BEGIN IMMEDIATE is counted.
        if (!sqlite3_stmt_readonly(st) && !sql.startsWith("PRAGMA", Qt::CaseInsensitive))
            writes() << sql;
        return 0;
    }
};

} // namespace

void TestDatabase::secondStartExecutesNoStatement()
{
    TestEnv env;
    {
        // The log sees the first start create the five tables, the energy, the
        // repair, the work list export and the layout version table, and
        // write the version.
        StatementLog log;
        QVERIFY(waitTask(DBManager::getDB()));
        const QStringList writes = StatementLog::writes();
        // One BEGIN IMMEDIATE, nine CREATE TABLE at indexes 1 to 9 and one INSERT make 11. The
        // COMMIT is missing because SQLite counts it as a read-only statement.
        QCOMPARE(writes.size(), 11);
        QCOMPARE(writes.first(), QStringLiteral("BEGIN IMMEDIATE"));
        QVERIFY(writes[1].startsWith("CREATE TABLE leak("));
        QVERIFY(writes[5].startsWith("CREATE TABLE unit_system("));
        QVERIFY(writes[6].startsWith("CREATE TABLE project_energy("));
        QVERIFY(writes[8].startsWith("CREATE TABLE work_list_export("));
        QVERIFY(writes[9].startsWith("CREATE TABLE schema_version("));
        QCOMPARE(writes.last(), QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"));
    }
    waitTask(ProjectManager::createProject(fixtures::project()));
    // Drops the connection that still carries the first log's trace, so that the second log hears
    // only the new one.
    env.restart();

    // Building it also clears what the first connection logged after its own log had ended, such
    // as the insert of the project.
    StatementLog log;
    QVERIFY(waitTask(DBManager::getDB()));
    auto projects = waitTask(ProjectManager::getAllProject());
    QVERIFY(projects);
    // Reading the project back shows that the second start really opened and read the file, so the
    // empty log below means something.
    QCOMPARE(projects->size(), size_t(1));
    QCOMPARE(StatementLog::writes(), QStringList());
}

void TestDatabase::missingTableIsCreatedOnNextStart()
{
    TestEnv env;
    QVERIFY(waitTask(DBManager::getDB()));
    waitTask(ProjectManager::createProject(fixtures::project()));
    // The program lets go of the file first, so the table disappears between two starts and not
    // under an open connection.
    env.restart();
    {
        sqlite3 *db = nullptr;
        sqlite3_open(env.dbPath().toUtf8().constData(), &db);
        QCOMPARE(sqlite3_exec(db, "DROP TABLE customer", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    QVERIFY(waitTask(DBManager::getDB()));
    waitTask(CustomerManager::createCustomer(fixtures::customer()));
    QCOMPARE(waitTask(CustomerManager::getAllCustomer())->size(), size_t(1));
    // The repair must add the missing table without touching the others: the project from the
    // first start is still there.
    QCOMPARE(waitTask(ProjectManager::getAllProject())->size(), size_t(1));
    const QStringList sql = query(env.dbPath(), "SELECT sql FROM sqlite_master WHERE name = 'customer'");
    // SQLite dropped the closing ";\n", so it is put back before comparing. Index 3 ties the
    // customer table to its place in schema(), and value(0) gives an empty text instead of failing
    // if the table was not found.
    QCOMPARE(sql.value(0) + ";\n", QString::fromStdString(DBManager::schema()[3]));
}

void TestDatabase::fileThatIsNotADatabaseFailsClearly()
{
    TestEnv env;
    QDir().mkpath(env.appPath());
    QFile junk(env.dbPath());
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // SQLite opens a file without reading it and looks at the header on first use. The refusal
    // therefore comes from the first statement, not from the opening call.
    junk.write(QByteArray(4096, 'x'));
    junk.close();

    ConsoleCapture out;
    QCOMPARE(waitTask(DBManager::getDB()), nullptr);
    // The first line is the usual path line and the second gives the reason. The size is tested
    // first so that index 1 exists.
    QVERIFY2(out.lines().size() == 2 && out.lines()[1].contains("not a database"), qPrintable(out.lines().join('|')));
    QVERIFY(!waitTask(LeakManager::getAllLeak()).has_value());
    try {
        waitTask(LeakManager::createLeak(fixtures::leak()));
        QFAIL("write without connection succeeded");
    } catch (const DbError &e) {
        // The message has to carry both the general failure and the cause found at opening, which
        // is why the exception is caught here and not just expected by a macro.
        QVERIFY2(QString(e.what()).contains("No database connection") && QString(e.what()).contains("not a database"),
                 e.what());
    }
    // A failed start must leave a foreign file as it was, neither replaced nor extended with
    // tables.
    QCOMPARE(QFileInfo(env.dbPath()).size(), qint64(4096));
}

void TestDatabase::managersReadWriteEveryKind()
{
    QFETCH(QString, backend);
    // Here and in the other tests on both backends the choice is built before the environment, so
    // the environment is destroyed first and the backend is still in place then.
    const BackendChoice db(backend);
    TestEnv env;
    waitTask(ProjectManager::createProject(fixtures::project("P1")));
    waitTask(ProjectManager::createProject(fixtures::project("P2")));
    waitTask(LeakManager::createLeak(fixtures::leak("L1")));
    waitTask(CustomerManager::createCustomer(fixtures::customer()));
    waitTask(ServiceCompanyManager::createServiceCompany(fixtures::serviceCompany()));

    auto projects = *waitTask(ProjectManager::getAllProject());
    // A failed QCOMPARE leaves the test, so the two index accesses below cannot run past the end.
    QCOMPARE(projects.size(), size_t(2));
    QCOMPARE(projects[0], fixtures::project("P1"));
    QCOMPARE(projects[1], fixtures::project("P2"));

    // Changing one project and deleting the other shows that both statements pick their row by id:
    // P2 must survive with its new name.
    Project renamed = fixtures::project("P2");
    renamed.name = "Renamed";
    waitTask(ProjectManager::updateProject(renamed));
    waitTask(ProjectManager::deleteProject(fixtures::project("P1")));
    projects = *waitTask(ProjectManager::getAllProject());
    QCOMPARE(projects.size(), size_t(1));
    QCOMPARE(projects[0], renamed);

    QCOMPARE(waitTask(LeakManager::getAllLeak())->at(0), fixtures::leak("L1"));
    QCOMPARE(waitTask(CustomerManager::getAllCustomer())->at(0), fixtures::customer());
    QCOMPARE(waitTask(ServiceCompanyManager::getAllServiceCompany())->at(0), fixtures::serviceCompany());
    // The optional has a value but the list in it is empty. A table without rows is thus told
    // apart from a failed read, which has no value.
    QVERIFY(waitTask(UnitSystemManager::getAllUnitSystem())->empty());
}

void TestDatabase::duplicateCreateFailsAndKeepsFirstRow()
{
    QFETCH(QString, backend);
    const BackendChoice db(backend);
    TestEnv env;
    waitTask(LeakManager::createLeak(fixtures::leak("L1")));
    // Same id but another note, so the note read back tells which of the two rows is stored:
    // "hissing" comes from the first.
    Leak second = fixtures::leak("L1");
    second.note = "second";
    QVERIFY_THROWS_EXCEPTION(DbError, waitTask(LeakManager::createLeak(second)));
    const auto leaks = *waitTask(LeakManager::getAllLeak());
    QCOMPARE(leaks.size(), size_t(1));
    QCOMPARE(leaks[0].note, QStringLiteral("hissing"));
}

void TestDatabase::updateAndDeleteOfMissingIdSucceed()
{
    QFETCH(QString, backend);
    const BackendChoice db(backend);
    TestEnv env;
    // An update that matches no row is no error, and it must not insert the row either, as the
    // empty list below shows.
    waitTask(LeakManager::updateLeak(fixtures::leak("nope")));
    waitTask(LeakManager::deleteLeak(fixtures::leak("nope")));
    QVERIFY(waitTask(LeakManager::getAllLeak())->empty());
}

void TestDatabase::absentUnitFieldsStoreNull()
{
    QFETCH(QString, backend);
    const BackendChoice db(backend);
    TestEnv env;
    Leak leak = fixtures::leak();
    leak.flow_unit.reset();
    leak.cost_per_unit.reset();
    leak.operating_hour_per_year.reset();
    waitTask(LeakManager::createLeak(leak));
    // Looks at the stored columns themselves: a 0 or an empty text in place of NULL could still
    // read back as something that looks absent.
    QCOMPARE(db.query(env.dbPath(), "SELECT count(*) FROM leak WHERE flow_unit IS NULL AND cost_per_unit IS NULL "
                                    "AND operating_hour_per_year IS NULL"),
             QStringList{"1"});
    QCOMPARE(waitTask(LeakManager::getAllLeak())->at(0), leak);
}

void TestDatabase::wholeRealsComeBackAsReals()
{
    QFETCH(QString, backend);
    const BackendChoice db(backend);
    TestEnv env;
    Leak leak = fixtures::leak();
    leak.distance = 3;      // INTEGER column: stored as the integer 3
    leak.sound_level = 41.5; // INTEGER column: a fraction stays a real
    waitTask(LeakManager::createLeak(leak));
    // The joined text shows how the values are stored. SQLite would print a real as "3.0", so "3"
    // proves the whole number was kept as an integer, while 41.5 keeps its fraction.
    QCOMPARE(db.query(env.dbPath(), "SELECT distance || ',' || sound_level FROM leak"), QStringList{"3,41.5"});
    // typeof is a function of SQLite, so this closer look is for the local file only.
    if (!db.server())
        QCOMPARE(query(env.dbPath(), "SELECT typeof(distance) || ',' || typeof(sound_level) FROM leak"),
                 QStringList{"integer,real"});
    const Leak back = waitTask(LeakManager::getAllLeak())->at(0);
    QCOMPARE(back.distance, 3.0);
    QCOMPARE(back.sound_level, 41.5);
}

void TestDatabase::writesWithoutConnectionFail()
{
    TestEnv env;
    // A documents folder that is a file: the application folder cannot be made.
    QTemporaryFile blocker;
    // A QTemporaryFile has a name and exists on disk only once it has been opened.
    QVERIFY(blocker.open());
    // Replaces the documents folder before the first getDB(), since the path is needed when the
    // database is opened.
    StorageManager::setDocumentsFolderForTesting(blocker.fileName());
    QCOMPARE(waitTask(DBManager::getDB()), nullptr);
    QVERIFY_THROWS_EXCEPTION(DbError, waitTask(ProjectManager::createProject(fixtures::project())));
    QVERIFY_THROWS_EXCEPTION(DbError, waitTask(ProjectManager::updateProject(fixtures::project())));
    QVERIFY_THROWS_EXCEPTION(DbError, waitTask(ProjectManager::deleteProject(fixtures::project())));
    QVERIFY(!waitTask(ProjectManager::getAllProject()).has_value());
}

void TestDatabase::rowThatDoesNotConvertIsSkipped()
{
    QFETCH(QString, backend);
    const BackendChoice db(backend);
    TestEnv env;
    waitTask(CustomerManager::createCustomer(fixtures::customer("A")));
    waitTask(CustomerManager::createCustomer(fixtures::customer("B")));
    // Goes past the manager, which would write a text here. The customer cannot be built from a
    // NULL note, so B is left out while A and the read as a whole still succeed.
    db.exec(env.dbPath(), "UPDATE customer SET note = NULL WHERE id = 'B'");
    const auto customers = waitTask(CustomerManager::getAllCustomer());
    QVERIFY(customers);
    QCOMPARE(*customers, std::vector<Customer>{fixtures::customer("A")});
}

void TestDatabase::rowsReadAsTheirColumnMapsWouldBe_data()
{
    // Apart from the dropped column, the changes touch L2 alone. L1 before it and L3 after it show
    // whether an odd value leaks into a neighbouring row.
    QTest::addColumn<QString>("change"); // SQL run on the second of three leaks

    // An empty change runs no SQL and gives the plain case to compare with.
    QTest::newRow("as written") << "";
    QTest::newRow("NULL in a text") << "UPDATE leak SET note = NULL WHERE id = 'L2'";
    QTest::newRow("integer in a text") << "UPDATE leak SET note = 42 WHERE id = 'L2'";
    // A blob stays a blob whatever type the column was declared with; SQLite converts other values
    // towards the column type where it can.
    QTest::newRow("blob in a text") << "UPDATE leak SET note = x'414243' WHERE id = 'L2'";
    QTest::newRow("other project between two") << "UPDATE leak SET project_id = 'P2' WHERE id = 'L2'";
    QTest::newRow("non-ASCII text") << "UPDATE leak SET location = 'Halle Süd ✓' WHERE id = 'L2'";
    QTest::newRow("integer in a real") << "UPDATE leak SET pressure = 7 WHERE id = 'L2'";
    // SQLite keeps a text that is not a number as text, even in a numeric column, so the reader
    // meets a type it did not expect.
    QTest::newRow("text in a real") << "UPDATE leak SET pressure = 'high' WHERE id = 'L2'";
    QTest::newRow("real in an integer") << "UPDATE leak SET leakage_grade = 2.5 WHERE id = 'L2'";
    QTest::newRow("NULL in optional fields")
        << "UPDATE leak SET flow_unit = NULL, cost_per_unit = NULL, operating_hour_per_year = NULL WHERE id = 'L2'";
    QTest::newRow("text in an optional real") << "UPDATE leak SET cost_per_unit = 'x' WHERE id = 'L2'";
    // This one affects all three rows. Whether they are read or skipped is decided by the column
    // map path, not written down here.
    QTest::newRow("column missing") << "ALTER TABLE leak DROP COLUMN grp";
}

// The start-up reads rows straight into records; every row must come out as
// its column map would have made it, and be skipped with the same line.
void TestDatabase::rowsReadAsTheirColumnMapsWouldBe()
{
    QFETCH(QString, change);
    TestEnv env;
    for (const char *id : {"L1", "L2", "L3"})
        waitTask(LeakManager::createLeak(fixtures::leak(id, "P1")));
    if (!change.isEmpty()) {
        // A second connection makes the change while the program's own stays open, so the read
        // below has to notice it there.
        sqlite3 *raw = nullptr;
        sqlite3_open(env.dbPath().toUtf8().constData(), &raw);
        QCOMPARE(sqlite3_exec(raw, change.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }

    std::vector<Leak> expected;
    QStringList expectedLines;
    {
        // Works out the expectation the slow way: each row becomes a ColumnMap and then goes
        // through Leak::fromJson. The block closes this connection before the read under test
        // starts.
        Database db(env.dbPath());
        Statement st(db, "SELECT * FROM leak");
        while (st.step()) {
            const ColumnMap row = st.row();
            try {
                expected.push_back(Leak::fromJson(row));
            } catch (const std::exception &error) {
                // Must match the printed line word for word, including the error text. The id can
                // still be read because none of the changes touches it.
                expectedLines << QStringLiteral("Skipped the row \"%1\" of table \"leak\": it cannot be read (%2)")
                                     .arg(QString::fromStdString(row["id"].get<std::string>()), error.what());
            }
        }
    }
    ConsoleCapture out;
    const std::optional<std::vector<Leak>> leaks = waitTask(LeakManager::getAllLeak());
    QVERIFY(leaks);
    QCOMPARE(*leaks, expected);
    // QString treats a null and an empty text as equal, so the comparison above would miss a NULL
    // that was read as "" or the reverse.
    for (size_t i = 0; i < expected.size(); ++i) {
        // Equal also in what == does not tell apart.
        QCOMPARE((*leaks)[i].note.isNull(), expected[i].note.isNull());
    }
    // Other console lines, such as the database path, are not part of the comparison. The skipped
    // ones must agree in text, number and order.
    QStringList skipped;
    for (const QString &line : out.lines())
        if (line.startsWith(QLatin1String("Skipped")))
            skipped << line;
    QCOMPARE(skipped, expectedLines);
}

void TestDatabase::batchUpdateIsAllOrNothing()
{
    QFETCH(QString, backend);
    const BackendChoice db(backend);
    TestEnv env;
    waitTask(LeakManager::createLeak(fixtures::leak("L1")));
    waitTask(LeakManager::createLeak(fixtures::leak("L2")));
    std::vector<Leak> changed{fixtures::leak("L1"), fixtures::leak("L2")};
    changed[0].note = changed[1].note = "converted";
    waitTask(LeakManager::updateLeaks(changed));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(db.query(env.dbPath(), "SELECT note FROM leak ORDER BY id"), (QStringList{"converted", "converted"}));

    // A failing row in the middle rolls back the rows before it: the database
    // refuses the second (a check added by another program).
    db.exec(env.dbPath(), db.server() ? "ALTER TABLE leak ADD CONSTRAINT refuse CHECK (id <> 'L2' OR note <> 'again')"
                                      : "CREATE TRIGGER refuse BEFORE UPDATE ON leak WHEN NEW.id = 'L2' "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // L1 comes first and is accepted, L2 is then refused. On the server the check could be added
    // because L2 still held "converted" at that moment.
    changed[0].note = changed[1].note = "again";
    QVERIFY_THROWS_EXCEPTION(DbError, waitTask(LeakManager::updateLeaks(changed)));
    // Had the first update been kept, this would read "again", "converted". Both old notes mean
    // the whole batch was undone.
    QCOMPARE(db.query(env.dbPath(), "SELECT note FROM leak ORDER BY id"), (QStringList{"converted", "converted"}));
    // The connection is usable again at once.
    waitTask(LeakManager::updateLeaks({fixtures::leak("L1")}));
}

void TestDatabase::sqlTextInValuesIsStoredAsText()
{
    QFETCH(QString, backend);
    const BackendChoice db(backend);
    TestEnv env;
    // Put into a statement as plain text, the quote would end the literal and the rest would run
    // as SQL. Both the key and a value are tried.
    Project p = fixtures::project("x'); DROP TABLE leak; --");
    p.name = "Robert'); DROP TABLE project;--";
    waitTask(ProjectManager::createProject(p));
    // Inserted as text, this id would make the condition true for every row. Bound as a value it
    // matches none, so the project must still be there.
    waitTask(ProjectManager::deleteProject(fixtures::project("' OR '1'='1")));
    QCOMPARE(waitTask(ProjectManager::getAllProject())->at(0), p);
    // Every table is still there (the server has its media table beside them).
    QCOMPARE(db.query(env.dbPath(), db.server() ? "SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"
                                                : "SELECT count(*) FROM sqlite_master WHERE type = 'table'"),
             QStringList{db.server() ? "10" : "9"});
}

void TestDatabase::networkSharesAreRecognised_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("unc");

    // The backslashes are doubled for C++; the path itself starts with two.
    QTest::newRow("UNC") << "\\\\server\\users\\ana\\Documents\\vxr\\vxr.db" << true;
    QTest::newRow("UNC with slashes") << "//server/users/ana/Documents/vxr/vxr.db" << true;
    QTest::newRow("long UNC") << "\\\\?\\UNC\\server\\users\\vxr.db" << true;
    // Shares the "\\?\" prefix with the row above but names a drive, so the prefix alone must not
    // count as a share.
    QTest::newRow("long local") << "\\\\?\\C:\\Users\\ana\\vxr.db" << false;
    QTest::newRow("drive") << "C:\\Users\\ana\\Documents\\vxr\\vxr.db" << false;
    // One leading slash is an ordinary path, two are a share.
    QTest::newRow("root") << "/home/ana/Documents/vxr/vxr.db" << false;
}

void TestDatabase::networkSharesAreRecognised()
{
    QFETCH(QString, path);
    QFETCH(bool, unc);
    QCOMPARE(network_folder::isUncPath(path), unc);
    // These do not depend on the row and simply run again for each. The upper-case name shows that
    // case is ignored.
    QVERIFY(network_folder::isNetworkFileSystemType("nfs4"));
    QVERIFY(network_folder::isNetworkFileSystemType("CIFS"));
    QVERIFY(!network_folder::isNetworkFileSystemType("ext4"));
    QVERIFY(!network_folder::isNetworkFileSystemType("tmpfs"));
}

void TestDatabase::databaseOnNetworkShareUsesRollbackJournal()
{
    // The write-ahead log needs shared memory that network file sharing does
    // not give: on a share the file keeps SQLite's rollback journal and every
    // commit is synced.
    TestEnv env;
    QString asked;
    // Stands in for the real share check and notes which path it was asked about. It has to be set
    // before getDB(), because the journal mode is settled when the database is opened.
    network_folder::setCheckForTesting([&](const QString &path) {
        asked = path;
        return true;
    });
    QVERIFY(waitTask(DBManager::getDB()));
    waitTask(ProjectManager::createProject(fixtures::project()));
    network_folder::setCheckForTesting({});
    QCOMPARE(asked, env.dbPath());
    // "delete" is SQLite's name for the rollback journal that is removed at each commit.
    QCOMPARE(query(env.dbPath(), "PRAGMA journal_mode"), QStringList{"delete"});
    QVERIFY(!QFileInfo::exists(env.dbPath() + "-wal"));
    // The synchronous setting belongs to a connection and is not stored in the file, so it has to
    // be read on the program's own connection and not through query().
    Database *db = waitTask(DBManager::getDB());
    Statement synchronous(*db, "PRAGMA synchronous");
    QVERIFY(synchronous.step());
    QCOMPARE(synchronous.row()["synchronous"].get<int>(), 2); // FULL
}

void TestDatabase::readOnlyDatabaseIsShownAndRefusesWrites_data()
{
    QTest::addColumn<bool>("folderToo");
    QTest::newRow("file") << false;
    // With the folder closed too, SQLite cannot create the helper files that a write-ahead
    // database normally keeps beside it.
    QTest::newRow("file and folder") << true;
}

// A database this user may only read (a file copied from elsewhere, a folder
// of another user) still shows its projects; each write fails with advice.
// CTest runs this as an unprivileged user when the suite runs as root.
void TestDatabase::readOnlyDatabaseIsShownAndRefusesWrites()
{
    // Permission bits do not stop root, so the write would succeed and the test would prove
    // nothing.
    if (geteuid() == 0)
        QSKIP("root may write any file (the database_read_only test runs this as another user)");
    QFETCH(bool, folderToo);
    TestEnv env;
    waitTask(ProjectManager::createProject(fixtures::project("P1")));
    waitTask(LeakManager::createLeak(fixtures::leak("L1", "P1")));
    // The connection that could write is dropped before the permissions change; the next read
    // opens the file under the new ones.
    env.restart();
    QFile::setPermissions(env.dbPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const auto writable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    if (folderToo)
        QFile::setPermissions(env.appPath(), QFile::ReadOwner | QFile::ExeOwner);
    // Runs on every way out, also when a check fails early. It is declared after env and so runs
    // before the temporary folder is removed, which needs write access again.
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(env.appPath(), writable);
        QFile::setPermissions(env.dbPath(), QFile::ReadOwner | QFile::WriteOwner);
    });

    const auto projects = waitTask(ProjectManager::getAllProject());
    QVERIFY2(projects, qPrintable(DBManager::lastError()));
    QCOMPARE(*projects, std::vector<Project>{fixtures::project("P1")});
    QCOMPARE(waitTask(LeakManager::getAllLeak())->size(), size_t(1));

    Project renamed = fixtures::project("P1");
    renamed.name = "Renamed";
    try {
        waitTask(ProjectManager::updateProject(renamed));
        QFAIL("a read-only database took a write");
    } catch (const DbError &e) {
        const QString text = QString::fromUtf8(e.what());
        QVERIFY2(text.contains("is read-only for this user") && text.contains("write permission"), qPrintable(text));
    }
    // Reads through a new connection, so the old name comes from the file and not from anything
    // kept in memory.
    env.restart();
    QCOMPARE(waitTask(ProjectManager::getAllProject())->front().name, fixtures::project("P1").name);
}

// Defines a main with a QCoreApplication, which the event loop in waitTask needs, and without a
// GUI. The slots defined below it belong to the class like those above.
QTEST_GUILESS_MAIN(TestDatabase)
void TestDatabase::newerTableLayoutIsRefused()
{
    QFETCH(QString, backend);
    const BackendChoice db(backend);
    TestEnv env;
    QVERIFY(waitTask(DBManager::getDB()));
    QCOMPARE(db.query(env.dbPath(), "SELECT version FROM schema_version"), QStringList{"1"});
    // Plays a program with a later table layout that has used this database before.
    db.exec(env.dbPath(), "UPDATE schema_version SET version = 99");
    // The layout is checked at opening, so the change takes effect with a new start.
    env.restart();
    QCOMPARE(waitTask(DBManager::getDB()), nullptr);
    QVERIFY2(DBManager::lastError().contains("newer version of VXR (table layout 99, this program knows 1)"),
             qPrintable(DBManager::lastError()));
    QVERIFY_THROWS_EXCEPTION(DbError, waitTask(ProjectManager::createProject(fixtures::project())));
    // Read past the refused connection, to show that the failed create left nothing behind.
    QCOMPARE(db.query(env.dbPath(), "SELECT count(*) FROM project"), QStringList{"0"});
}

void TestDatabase::serverGetsTheTablesInItsTypes()
{
    const BackendChoice db(QStringLiteral("team server"));
    TestEnv env;
    ConsoleCapture out;
    QVERIFY(waitTask(DBManager::getDB()));
    const PgCluster &cluster = PgCluster::shared();
    QCOMPARE(out.lines(), QStringList{QStringLiteral("Database :postgresql://postgres@%1:%2/vxr_test")
                                          .arg(cluster.socketFolder())
                                          .arg(cluster.port())});
    // Unlike in the local file, the extra tables marked serverOnly belong here as well, so none is
    // filtered out.
    QStringList tables;
    for (const auto &name : DBManager::tableNames())
        tables << QString::fromStdString(name);
    for (const auto &extra : DBManager::extraTables())
        tables << QString::fromStdString(extra.name);
    // Both sides are sorted by name, so the order of creation plays no part.
    tables.sort();
    QCOMPARE(db.query({}, "SELECT tablename FROM pg_tables WHERE schemaname = 'public' ORDER BY tablename"), tables);
    const QStringList leakColumns = db.query(
        {}, "SELECT column_name || ' ' || data_type FROM information_schema.columns WHERE table_name = 'leak' "
            "ORDER BY ordinal_position");
    QCOMPARE(leakColumns.size(), 25);
    QCOMPARE(leakColumns.first(), QStringLiteral("id text"));
    // SQLite declares this column INTEGER yet keeps fractions in it. The server would round them
    // in an integer column, so it gets numeric there.
    QVERIFY(leakColumns.contains("distance numeric"));
    QVERIFY(leakColumns.contains("pressure double precision"));
    QCOMPARE(db.query({}, "SELECT version FROM schema_version"), QStringList{"1"});

    // The next start finds everything and changes nothing.
    env.restart();
    QVERIFY(waitTask(DBManager::getDB()));
    // A second start that wrote its version again would leave two rows.
    QCOMPARE(db.query({}, "SELECT count(*) FROM schema_version"), QStringList{"1"});
}

void TestDatabase::serverPasswordIsAskedForAndNeverShown()
{
    const BackendChoice db(QStringLiteral("team server"));
    TestEnv env;
    const PgCluster &cluster = PgCluster::shared();
    // Points libpq at a file that does not exist, so that a password file of the user running the
    // tests cannot answer in place of the prompt.
    qputenv("PGPASSFILE", QByteArray("/nonexistent/pgpass"));
    const auto noPasswordFile = qScopeGuard([] { qunsetenv("PGPASSFILE"); });

    // The address carries no password, so the first attempt must fail and passwordNeeded() must
    // tell this case from other failures.
    qputenv("VXR_DATABASE_URL", QByteArray::fromStdString(cluster.tcpUri("vxr_test", "postgres")));
    QCOMPARE(waitTask(DBManager::getDB()), nullptr);
    QVERIFY(DBManager::passwordNeeded());
    // A failed opening is not final: once a password is set, the next getDB() tries again, first
    // with the wrong one and then with the right one.
    DBManager::setPassword(QStringLiteral("wrong"));
    QCOMPARE(waitTask(DBManager::getDB()), nullptr);
    QVERIFY2(DBManager::lastError().contains("password authentication failed"), qPrintable(DBManager::lastError()));
    DBManager::setPassword(QStringLiteral("admin"));
    QVERIFY(waitTask(DBManager::getDB()));
    QVERIFY(!DBManager::passwordNeeded());

    // A password in the URI works and is never printed.
    env.restart();
    qputenv("VXR_DATABASE_URL", QByteArray::fromStdString(cluster.tcpUri("vxr_test", "postgres", "admin")));
    // Starts before the opening so that the path line, which is built from the address with the
    // password in it, is among the lines checked.
    ConsoleCapture out;
    QVERIFY(waitTask(DBManager::getDB()));
    waitTask(ProjectManager::createProject(fixtures::project()));
    QCOMPARE(out.lines().first(), QStringLiteral("Database :postgresql://postgres@127.0.0.1:%1/vxr_test").arg(cluster.port()));
    for (const QString &line : out.lines())
        QVERIFY2(!line.contains("admin"), qPrintable(line));
    // Connecting must not leave a settings file behind in the application folder either.
    QVERIFY(!QFileInfo::exists(env.appPath() + "/vxr.ini"));
}

void TestDatabase::rowsKeepTheirOrderWhenWrittenAgain()
{
    QFETCH(QString, backend);
    const BackendChoice db(backend);
    TestEnv env;
    // Leaks stored as an import stores them, in the order they were made.
    for (int i = 1; i <= 3; ++i) {
        Leak leak = fixtures::leak(QStringLiteral("L%1").arg(i), "P1");
        leak.create_at = QString::number(1651622600 + i);
        waitTask(LeakManager::createLeak(leak));
    }
    // Rewriting the first row is the telling case. PostgreSQL stores an updated row as a new
    // version, so a SELECT without a fixed order may well return L2, L3, L1.
    Leak first = waitTask(LeakManager::getAllLeak())->at(0);
    first.note = QStringLiteral("written again");
    waitTask(LeakManager::updateLeak(first));
    const std::optional<std::vector<Leak>> stored = waitTask(LeakManager::getAllLeak());
    QStringList ids;
    for (const Leak &leak : *stored)
        ids << leak.id;
    QCOMPARE(ids, (QStringList{"L1", "L2", "L3"}));
}

void TestDatabase::lostServerLosesTheStepAndConnectsAgain()
{
    const BackendChoice db(QStringLiteral("team server"));
    TestEnv env;
    PgCluster &cluster = PgCluster::shared();
    // Opens the connection before the batch starts, so the count of openings below begins at one.
    waitTask(ProjectManager::createProject(fixtures::project("P1")));

    // The connection is cut in the middle of a batch of an import: nothing of
    // the batch is stored.
    LeakManager::openBatch();
    // Accepted by the server but not yet committed, since the batch is still open.
    waitTask(LeakManager::createLeak(fixtures::leak("L1", "P1")));
    // Runs in a session of its own and picks the program's session by its application name, so it
    // does not end itself.
    cluster.exec("postgres", "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = 'VXR'");
    try {
        // The program learns of the cut only when it uses the connection again, which is here.
        waitTask(LeakManager::createLeak(fixtures::leak("L2", "P1")));
        QFAIL("a write on a lost connection succeeded");
    } catch (const DbError &error) {
        QVERIFY2(QString(error.what()).contains("connection to the team server was lost"), error.what());
    }
    // Closing has to fail as well, or a caller could take the batch for stored.
    QVERIFY_THROWS_EXCEPTION(DbError, LeakManager::closeBatch());
    // The server rolls back the open transaction of a session it ends, so L1 is gone too although
    // its own create succeeded.
    QCOMPARE(db.query({}, "SELECT count(*) FROM leak"), QStringList{"0"});

    // The next action connects again.
    QCOMPARE(waitTask(LeakManager::getAllLeak())->size(), size_t(0));
    // The opening at the start and the one after the loss; the reconnect happened inside
    // getAllLeak() without a call to ask for it.
    QCOMPARE(DBManager::openingCount(), 2);

    // The server down: the step fails clearly; up again: work goes on.
    cluster.stop();
    // Other tests share this cluster, so it must come up again even if the check below fails.
    // After the explicit start the guard is dismissed, to avoid starting it twice.
    auto restart = qScopeGuard([&] { cluster.start(); });
    QVERIFY_THROWS_EXCEPTION(DbError, waitTask(ProjectManager::createProject(fixtures::project("P2"))));
    cluster.start();
    restart.dismiss();
    waitTask(ProjectManager::createProject(fixtures::project("P2")));
    // P2 appears once: the attempt while the server was down stored nothing, or the second create
    // would have failed on the duplicate id.
    QCOMPARE(db.query({}, "SELECT id FROM project ORDER BY id"), (QStringList{"P1", "P2"}));
}

#include "test_database.moc"
