/*
 * Drives the stores through loads, writes, failures and batches, and checks that their lists,
 * counts and notifications stay in step with the stored rows. A typical test writes through a
 * store or a manager, then compares the cache with rows read over another connection, or loads
 * again after env.restart(), which brings new stores. Tests with a backend choice construct it
 * before TestEnv, and take references to stores after any restart they go on from. The live tests
 * load the stores first, start live_refresh, and let changes made over a separate connection
 * arrive as announcements. Failures surface as exceptions out of waitTask().
 */
#include "data/db_manager.h"
#include "data/leak_manager.h"
#include "data/project_manager.h"
#include "data/storage_manager.h"
#include "data/unit_system_manager.h"
#include "fixtures.h"
#include "pg_cluster.h"
#include "sql.h"
#include "state/live_refresh.h"
#include "state/stores.h"
#include "test_env.h"
#include "wait_task.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QtTest>


#include <libpq-fe.h>

#include <limits>

// The observable stores: loading, counts, lookups, writes and failures.
class TestStores : public QObject
{
    Q_OBJECT

private:
    // The rows of a test that runs on both: the local file and a team server.
    static void backends()
    {
        // The column name has to match the variable in each QFETCH(QString, backend), since Qt
        // Test looks the value up by that name.
        QTest::addColumn<QString>("backend");
        QTest::newRow("this computer") << QStringLiteral("this computer");
        QTest::newRow("team server") << QStringLiteral("team server");
    }

private slots:
    void firstStartLoadsEmptyStores();
    // Qt Test pairs a slot with the one of the same name plus _data and runs the test once per row
    // added there, so the pair must be renamed together.
    void initialLoadingPrintsAndFillsStores_data() { backends(); }
    void initialLoadingPrintsAndFillsStores();
    void leakCountsFollowLoadCreateDelete_data() { backends(); }
    void leakCountsFollowLoadCreateDelete();
    void findLeakByIdIsExact();
    void updateOfUnknownIdFailsAndKeepsCache();
    void deleteNoNotifyThenNofityNotifiesOnce();
    void writeWithoutConnectionFailsAndKeepsCache();
    void failedDatabaseWriteKeepsCache_data() { backends(); }
    void failedDatabaseWriteKeepsCache();
    void batchUpdateChangesCacheOnlyOnSuccess_data() { backends(); }
    void batchUpdateChangesCacheOnlyOnSuccess();
    void writeBatchCommitsTogetherOrUndoesCache_data() { backends(); }
    void writeBatchCommitsTogetherOrUndoesCache();
    void nonFiniteNumbersAreNeverWritten_data();
    void nonFiniteNumbersAreNeverWritten();
    void unreadableRowIsSkippedNotTheTable_data() { backends(); }
    void unreadableRowIsSkippedNotTheTable();
    void isMetricSystem_data();
    void isMetricSystem();
    void otherStoresNotifyOnEveryChange();
    void ensureMakesMissingDefaultsUntilWritten();
    void writesAreAnnouncedToTheOthers();
    void othersChangesReachTheStores();
    void changesMissedDuringAnOutageReachTheStores();
    void othersEnergyFiguresReachTheStore();
    void refusedSaveKeepsTheVersionsItHad();
};

// Makes the database refuse updates of a leak (of `id`, or of any) with
// `message`, as a failing disk or another program's rule would.
static void refuseLeakUpdates(const BackendChoice &db, const QString &dbPath, const QString &id, const QString &message)
{
    // SQLite can refuse inside the trigger body. With id "L2" the clause becomes WHEN NEW.id =
    // 'L2'; with an empty id there is no clause and every update is refused. Both id and message
    // are pasted between single quotes as they are, so pass texts without quotes.
    if (!db.server()) {
        db.exec(dbPath, QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON leak %1 BEGIN SELECT RAISE(ABORT, '%2'); END")
                            .arg(id.isEmpty() ? QString() : "WHEN NEW.id = '" + id + "'", message));
        return;
    }
    // PostgreSQL needs a function for the trigger to call, created before it, and wants the WHEN
    // condition in parentheses. RAISE treats a percent sign in its text as a placeholder, so the
    // message must not contain one.
    db.exec(dbPath, QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                                   "$$ BEGIN RAISE EXCEPTION '%2'; END $$; "
                                   "CREATE TRIGGER refuse BEFORE UPDATE ON leak FOR EACH ROW %1 EXECUTE FUNCTION refuse()")
                        .arg(id.isEmpty() ? QString() : "WHEN (NEW.id = '" + id + "')", message));
}

void TestStores::firstStartLoadsEmptyStores()
{
    TestEnv env;
    auto &leaks = stores::get<LeakState>();
    QVERIFY(leaks.leakList().empty());
    QVERIFY(!leaks.findLeakByID("L1"));
    QSignalSpy spy(&leaks, &Store::changed);
    waitTask(leaks.getAllLeak());
    // Loading an empty table still counts as a change: the signal comes once even though the list
    // was empty before and after.
    QCOMPARE(spy.count(), 1);
    QVERIFY(leaks.leakList().empty());
    QVERIFY(QFileInfo::exists(env.dbPath()));
}

void TestStores::initialLoadingPrintsAndFillsStores()
{
    QFETCH(QString, backend);
    const BackendChoice db(backend);
    TestEnv env;
    waitTask(stores::get<ProjectState>().createProject(fixtures::project()));
    waitTask(stores::get<CustomerState>().createCustomer(fixtures::customer()));
    // The rows were written through the old stores. After the restart the new ones have to get
    // them from the database, so the sizes below prove loading and not leftovers.
    env.restart();

    ConsoleCapture out;
    QSignalSpy projects(&stores::get<ProjectState>(), &Store::changed);
    stores::initialLoading();
    QCOMPARE(out.lines().first(), QStringLiteral("init data start in myapp"));
    QVERIFY(out.has("init data end in myapp"));
    // The call has returned and printed its end line by now, but nothing here awaited the loads,
    // so the notification is polled for while the event loop runs.
    QTRY_COMPARE(projects.count(), 1);
    QCOMPARE(stores::get<ProjectState>().projectList().size(), size_t(1));
    QCOMPARE(stores::get<CustomerState>().customerList().size(), size_t(1));
    // No unit_system row was written in this test; a missing setting counts as metric.
    QVERIFY(stores::get<UnitSystemState>().isMetricSystem());
    // Several stores have loaded, yet the database was opened once: the loads share one opening.
    QCOMPARE(DBManager::openingCount(), 1);
}

void TestStores::leakCountsFollowLoadCreateDelete()
{
    QFETCH(QString, backend);
    const BackendChoice db(backend);
    TestEnv env;
    // Created through LeakManager, past the store, so the counts of 2 for P and 1 for Q come from
    // getAllLeak() and not from the store's own bookkeeping of creations.
    for (auto [id, project] : {std::pair{"L1", "P"}, {"L2", "P"}, {"L3", "Q"}})
        waitTask(LeakManager::createLeak(fixtures::leak(id, project)));
    auto &leaks = stores::get<LeakState>();
    waitTask(leaks.getAllLeak());
    QCOMPARE(leaks.leakCount("P"), 2);
    QCOMPARE(leaks.leakCount("Q"), 1);
    QCOMPARE(leaks.leakCount("none"), 0);
    // Must follow the leakCount("none") above: asking for an unknown project answers 0 and must
    // not leave an entry behind, as operator[] on a Qt map would.
    QVERIFY(!leaks.leakCountByProject().contains("none"));

    QSignalSpy spy(&leaks, &Store::changed);
    waitTask(leaks.createLeakNoNotify(fixtures::leak("L4", "P")));
    QCOMPARE(leaks.leakCount("P"), 3);
    QCOMPARE(leaks.leakList().back().id, QStringLiteral("L4"));

    // A leak of a project that was never counted gives that project a 0 entry.
    waitTask(leaks.deleteLeakNoNotify(fixtures::leak("ghost", "R")));
    // Deleting an id the store does not hold is no error, unlike updating one, and the count stops
    // at 0 instead of going to -1.
    QVERIFY(leaks.leakCountByProject().contains("R"));
    QCOMPARE(leaks.leakCountByProject().value("R"), 0);

    // A project's leaks go at once; the leaks after them are still found by id.
    waitTask(leaks.createLeakNoNotify(fixtures::leak("L5", "Q")));
    // P holds L1, L2 and L4 here, Q holds L3 and L5. Removing the three leaves L3 and L5, so L5
    // moves from the fifth place to the second and the id index has to be corrected; the pointer
    // comparison below fails on a stale position.
    QCOMPARE(waitTask(leaks.deleteProjectLeaksNoNotify("P")), size_t(3));
    QCOMPARE(leaks.leakCount("P"), 0);
    QCOMPARE(leaks.leakCount("Q"), 2);
    QCOMPARE(leaks.leakList().size(), size_t(2));
    QCOMPARE(leaks.leakByID("L5"), &leaks.leakList().back());
    QVERIFY(!leaks.findLeakByID("L4"));
    // Read through the manager, so this compares the table itself and not the cache.
    auto stored = waitTask(LeakManager::getAllLeak());
    QVERIFY(stored);
    QCOMPARE(stored->size(), size_t(2));
    // Covers every write since the spy was made: the NoNotify variants leave the signal to the
    // caller.
    QCOMPARE(spy.count(), 0);
}

void TestStores::findLeakByIdIsExact()
{
    TestEnv env;
    auto &leaks = stores::get<LeakState>();
    waitTask(leaks.createLeakNoNotify(fixtures::leak("12_P1")));
    // The whole id has to match, with case and spaces: a different case, a shorter prefix and a
    // trailing blank all miss.
    QVERIFY(leaks.findLeakByID("12_P1"));
    QVERIFY(!leaks.findLeakByID("12_p1"));
    QVERIFY(!leaks.findLeakByID("12_P"));
    QVERIFY(!leaks.findLeakByID("12_P1 "));
}

void TestStores::updateOfUnknownIdFailsAndKeepsCache()
{
    TestEnv env;
    auto &leaks = stores::get<LeakState>();
    waitTask(leaks.createLeakNoNotify(fixtures::leak("L1")));
    // Has to be a copy. A reference could name the store's own list, and the comparison below
    // would then compare that list with itself.
    const auto before = leaks.leakList();
    QSignalSpy spy(&leaks, &Store::changed);
    // An id missing from the cache gives StoreError; DbError is what a refusal by the database
    // gives.
    QVERIFY_THROWS_EXCEPTION(StoreError, waitTask(leaks.updateLeak(fixtures::leak("L2"))));
    QCOMPARE(leaks.leakList(), before);
    QCOMPARE(spy.count(), 0);
}

void TestStores::deleteNoNotifyThenNofityNotifiesOnce()
{
    TestEnv env;
    auto &leaks = stores::get<LeakState>();
    for (const char *id : {"L1", "L2", "L3"})
        waitTask(leaks.createLeakNoNotify(fixtures::leak(id)));
    QSignalSpy spy(&leaks, &Store::changed);
    // Deleting L2 and then L1 moves L3 from the third place to the second and then to the first,
    // so its index entry must be corrected twice for the update further down to hit the right
    // leak.
    waitTask(leaks.deleteLeakNoNotify(fixtures::leak("L2")));
    waitTask(leaks.deleteLeakNoNotify(fixtures::leak("L1")));
    QCOMPARE(spy.count(), 0);
    leaks.nofity();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(leaks.leakList().size(), size_t(1));
    QVERIFY(leaks.findLeakByID("L3"));
    QCOMPARE(leaks.leakCount("P1"), 1);
    // The index still finds the leak that moved up.
    Leak changed = fixtures::leak("L3");
    changed.note = "moved";
    waitTask(leaks.updateLeak(changed));
    QCOMPARE(leaks.findLeakByID("L3")->note, QStringLiteral("moved"));
}

void TestStores::writeWithoutConnectionFailsAndKeepsCache()
{
    TestEnv env;
    QTemporaryFile blocker;
    // QTemporaryFile has no file name until it is opened, and it removes the file when destroyed,
    // so it is opened first and lives to the end of the test.
    QVERIFY(blocker.open());
    // A plain file now stands where the documents folder should be. No folder can be made beneath
    // it, so the database cannot be opened.
    StorageManager::setDocumentsFolderForTesting(blocker.fileName());

    auto &projects = stores::get<ProjectState>();
    QSignalSpy spy(&projects, &Store::changed);
    QVERIFY_THROWS_EXCEPTION(DbError, waitTask(projects.createProject(fixtures::project())));
    QVERIFY(projects.projectList().empty());
    auto &leaks = stores::get<LeakState>();
    QVERIFY_THROWS_EXCEPTION(DbError, waitTask(leaks.createLeakNoNotify(fixtures::leak())));
    QVERIFY(leaks.leakList().empty());
    QCOMPARE(leaks.leakCount("P1"), 0);
    // A load without a connection throws StoreError, while the writes above throw DbError. A
    // caller that handles both has to catch both types.
    QVERIFY_THROWS_EXCEPTION(StoreError, waitTask(projects.getAllProject()));
    QCOMPARE(spy.count(), 0);
}

void TestStores::failedDatabaseWriteKeepsCache()
{
    QFETCH(QString, backend);
    const BackendChoice db(backend);
    TestEnv env;
    auto &leaks = stores::get<LeakState>();
    waitTask(leaks.createLeakNoNotify(fixtures::leak("L1")));
    // Comes after the first write because the trigger needs the leak table to exist. Creating
    // leaks would still work; updates are what it refuses.
    refuseLeakUpdates(db, env.dbPath(), {}, "disk says no");
    Leak changed = fixtures::leak("L1");
    changed.location = "Changed";
    QSignalSpy spy(&leaks, &Store::changed);
    // Written out instead of using QVERIFY_THROWS_EXCEPTION because the text matters too.
    try {
        waitTask(leaks.updateLeak(changed));
        QFAIL("update succeeded");
    } catch (const DbError &e) {
        // Both backends must hand on the bare message of the trigger, without any prefix or
        // context added by the database.
        QCOMPARE(QString(e.what()), QStringLiteral("disk says no"));
    }
    QCOMPARE(leaks.findLeakByID("L1")->location, QStringLiteral("Hall A"));
    QCOMPARE(spy.count(), 0);
}

void TestStores::batchUpdateChangesCacheOnlyOnSuccess()
{
    QFETCH(QString, backend);
    const BackendChoice db(backend);
    TestEnv env;
    auto &leaks = stores::get<LeakState>();
    waitTask(leaks.createLeakNoNotify(fixtures::leak("L1")));
    waitTask(leaks.createLeakNoNotify(fixtures::leak("L2")));
    // Copies of the cached leaks, so changing the batch does not change the store until
    // updateLeaksNoNotify() succeeds.
    std::vector<Leak> batch{*leaks.findLeakByID("L1"), *leaks.findLeakByID("L2")};
    batch[0].pressure = batch[1].pressure = 94.27;
    waitTask(leaks.updateLeaksNoNotify(batch));
    QCOMPARE(leaks.findLeakByID("L2")->pressure, 94.27);

    // The refusal is for L2 alone, the second of the batch. If the store took over rows one by
    // one, L1 would show pressure 1 after the failure; both must still show 94.27.
    refuseLeakUpdates(db, env.dbPath(), "L2", "refused");
    batch[0].pressure = batch[1].pressure = 1;
    QVERIFY_THROWS_EXCEPTION(DbError, waitTask(leaks.updateLeaksNoNotify(batch)));
    QCOMPARE(leaks.findLeakByID("L1")->pressure, 94.27);
    QCOMPARE(leaks.findLeakByID("L2")->pressure, 94.27);

    batch.push_back(fixtures::leak("unknown"));
    // The trigger is still there and would refuse L2 with DbError before the unknown third leak
    // had its turn. Getting StoreError shows that the ids are checked before anything is written.
    QVERIFY_THROWS_EXCEPTION(StoreError, waitTask(leaks.updateLeaksNoNotify(batch)));
}

// Tells written from committed: rows of a batch that is still open are not counted. The result
// comes back as text and is converted here.
static int committedLeaks(const BackendChoice &db, const QString &dbPath)
{
    // A connection of its own sees committed rows only.
    return db.query(dbPath, QStringLiteral("SELECT count(*) FROM leak")).value(0).toInt();
}

void TestStores::writeBatchCommitsTogetherOrUndoesCache()
{
    QFETCH(QString, backend);
    const BackendChoice db(backend);
    TestEnv env;
    auto &leaks = stores::get<LeakState>();
    waitTask(leaks.createLeakNoNotify(fixtures::leak("L0", "P")));
    Leak changed = fixtures::leak("L0", "P");
    changed.location = "Changed";

    // Written in one transaction, committed together.
    leaks.beginBatch();
    waitTask(leaks.createLeakNoNotify(fixtures::leak("L1", "P")));
    waitTask(leaks.updateLeakNoNotify(changed));
    // L1 is already in the cache and in the open transaction, but another connection still sees L0
    // alone.
    QCOMPARE(committedLeaks(db, env.dbPath()), 1);
    leaks.commitBatch();
    QCOMPARE(committedLeaks(db, env.dbPath()), 2);
    leaks.commitBatch(); // no batch open: nothing happens

    // SQLite drops a transaction after some errors (a full disk): the commit
    // fails and the cache undoes the batch, in reverse, to match the file.
    leaks.beginBatch();
    // Starts from the committed state, in which L0 is at "Changed". The undo has to return to that
    // value and not to the one L0 was created with.
    Leak again = changed;
    again.location = "Again";
    waitTask(leaks.createLeakNoNotify(fixtures::leak("L2", "Q")));
    waitTask(leaks.updateLeakNoNotify(again));
    waitTask(leaks.createLeakNoNotify(fixtures::leak("L3", "P")));
    // L3 is made and replaced in the same batch, which is where the order of undoing counts: the
    // replacement has to be taken back first and the creation after it. The other way round, the
    // old L3 would be restored after its removal.
    Leak l3 = fixtures::leak("L3", "P");
    l3.note = "replaced in the batch it was made in";
    waitTask(leaks.updateLeakNoNotify(l3));
    // Ends the transaction on the program's own connection behind the store's back, so
    // commitBatch() finds nothing to commit and has to report it.
    waitTask(DBManager::getDB())->exec("ROLLBACK");
    QVERIFY_THROWS_EXCEPTION(DbError, leaks.commitBatch());
    QCOMPARE(leaks.findLeakByID("L0")->location, QStringLiteral("Changed"));
    QVERIFY(leaks.findLeakByID("L1"));
    QVERIFY(!leaks.findLeakByID("L2"));
    QVERIFY(!leaks.findLeakByID("L3"));
    QCOMPARE(leaks.leakList().size(), size_t(2));
    // During the batch P stood at 3 (L0, L1, L3) and Q at 1 (L2). The counts have to go back
    // together with the list.
    QCOMPARE(leaks.leakCount("P"), 2);
    QCOMPARE(leaks.leakCount("Q"), 0);
    QCOMPARE(committedLeaks(db, env.dbPath()), 2);

    // Later writes commit on their own again.
    waitTask(leaks.createLeakNoNotify(fixtures::leak("L4", "Q")));
    // L0, L1 and the new L4. Had the failed commit left the batch open, L4 would not be visible
    // here.
    QCOMPARE(committedLeaks(db, env.dbPath()), 3);
}

void TestStores::isMetricSystem_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<bool>("metric");
    // The row with id 0 decides, and just the exact spelling Metric makes it metric. Without such
    // a row the answer is true, whatever other ids say.
    QTest::newRow("empty table") << "" << true;
    QTest::newRow("0 is Metric") << "('0','','','Metric')" << true;
    QTest::newRow("0 is Imperial") << "('0','','','Imperial')" << false;
    QTest::newRow("0 is metric lower case") << "('0','','','metric')" << false;
    QTest::newRow("only other ids") << "('1','','','Imperial')" << true;
}

void TestStores::isMetricSystem()
{
    QFETCH(QString, rows);
    QFETCH(bool, metric);
    TestEnv env;
    // Opening the database creates the tables; the INSERT below goes straight to the file and
    // needs unit_system to be there.
    QVERIFY(waitTask(DBManager::getDB()));
    if (!rows.isEmpty())
        QVERIFY(sql::run(env.dbPath(), ("INSERT INTO unit_system VALUES " + rows).toUtf8().constData()));
    waitTask(stores::get<UnitSystemState>().getAllUnitSystem());
    QCOMPARE(stores::get<UnitSystemState>().isMetricSystem(), metric);
}

void TestStores::otherStoresNotifyOnEveryChange()
{
    TestEnv env;
    auto &customers = stores::get<CustomerState>();
    QSignalSpy spy(&customers, &Store::changed);
    waitTask(customers.createCustomer(fixtures::customer("P1")));
    Customer changed = fixtures::customer("P1");
    changed.name = "New name";
    waitTask(customers.updateCustomer(changed));
    QCOMPARE(customers.findCustomerByID("P1")->name, QStringLiteral("New name"));
    waitTask(customers.deleteCustomer(changed));
    QVERIFY(!customers.findCustomerByID("P1"));
    // One signal each for the create, the update and the delete.
    QCOMPARE(spy.count(), 3);

    auto &company = stores::get<ServiceCompanyState>();
    waitTask(company.createServiceCompany(fixtures::serviceCompany()));
    // The same company a second time: the database refuses the duplicate, and the cache must not
    // have added it beforehand.
    QVERIFY_THROWS_EXCEPTION(DbError, waitTask(company.createServiceCompany(fixtures::serviceCompany())));
    QCOMPARE(company.serviceCompanyList().size(), size_t(1));
}

void TestStores::nonFiniteNumbersAreNeverWritten_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("said");
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "not a number";
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "infinite";
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << "minus infinite";
}

// SQLite turns NaN into NULL, which no later start could read back: the write
// is refused with a text naming the value, and nothing changes.
void TestStores::nonFiniteNumbersAreNeverWritten()
{
    QFETCH(double, value);
    QFETCH(QString, said);
    TestEnv env;
    auto &leaks = stores::get<LeakState>();
    auto &projects = stores::get<ProjectState>();
    waitTask(leaks.createLeakNoNotify(fixtures::leak("L1")));
    waitTask(projects.createProject(fixtures::project("P1")));

    Leak leak = fixtures::leak("L2");
    leak.calculate_costs = value;
    try {
        waitTask(leaks.createLeakNoNotify(leak));
        QFAIL("a leak with a non-finite cost was written");
    } catch (const DbError &e) {
        const QString text = QString::fromUtf8(e.what());
        // The name, the words and the comma are matched as one piece, so the rows cannot pass for
        // each other: "is infinite," does not occur in "is minus infinite,".
        QVERIFY2(text.contains("\"calculate_costs\" is " + said + ","), qPrintable(text));
        QVERIFY2(text.contains("nothing was saved"), qPrintable(text));
    }
    Leak changed = fixtures::leak("L1");
    changed.pressure = value;
    QVERIFY_THROWS_EXCEPTION(DbError, waitTask(leaks.updateLeak(changed)));
    Project project = fixtures::project("P1");
    project.cost_per_unit = value;
    // The combined save is tried with the bad number on either side: first in the project with a
    // good leak, then in the leak with a good project. Either one must stop the whole save.
    QVERIFY_THROWS_EXCEPTION(DbError, waitTask(projects.updateProjectAndLeaks(project, {fixtures::leak("L1")})));
    QVERIFY_THROWS_EXCEPTION(DbError, waitTask(projects.updateProjectAndLeaks(fixtures::project("P1"), {changed})));

    QCOMPARE(leaks.leakList(), (std::vector<Leak>{fixtures::leak("L1")}));
    QCOMPARE(projects.projectList(), (std::vector<Project>{fixtures::project("P1")}));
    env.restart(); // new stores
    // Asked for again, because the references above belong to the stores from before the restart.
    // Equal lists here mean that the tables kept the original rows as well.
    waitTask(stores::get<LeakState>().getAllLeak());
    waitTask(stores::get<ProjectState>().getAllProject());
    QCOMPARE(stores::get<LeakState>().leakList(), (std::vector<Leak>{fixtures::leak("L1")}));
    QCOMPARE(stores::get<ProjectState>().projectList(), (std::vector<Project>{fixtures::project("P1")}));
}

// A row another program wrote with a NULL where a number belongs costs that
// row, with a console line, not every leak of every project.
void TestStores::unreadableRowIsSkippedNotTheTable()
{
    QFETCH(QString, backend);
    const BackendChoice db(backend);
    TestEnv env;
    for (const char *id : {"L1", "L2", "L3"})
        waitTask(LeakManager::createLeak(fixtures::leak(id, "P1")));
    // Goes around the program, which would not write such a row itself.
    db.exec(env.dbPath(), "UPDATE leak SET calculate_costs = NULL WHERE id = 'L2'");
    env.restart();
    auto &leaks = stores::get<LeakState>();

    ConsoleCapture out;
    waitTask(leaks.getAllLeak());
    QCOMPARE(leaks.leakList().size(), size_t(2));
    QVERIFY(leaks.findLeakByID("L1") && leaks.findLeakByID("L3"));
    // The skipped row is left out of the count too, so the count matches the list.
    QCOMPARE(leaks.leakCount("P1"), 2);
    // One line for the one bad row, naming its id and table; the check after it wants the column
    // as well, so that the row can be found and repaired.
    const QStringList skipped = out.lines().filter("Skipped the row \"L2\" of table \"leak\"");
    QCOMPARE(skipped.size(), 1);
    QVERIFY2(skipped.first().contains("calculate_costs"), qPrintable(skipped.first()));
}

namespace {

// Another computer listening to the team server's announcements.
class Listener
{
public:
    // Opens a connection of its own to the test database. Announcements sent before LISTEN are not
    // delivered, so a Listener has to exist before the writes it is to hear.
    Listener() : m_conn(PQconnectdb(PgCluster::shared().conninfo("vxr_test").c_str()))
    {
        // The result is not looked at but still has to be freed, which PQclear does.
        PQclear(PQexec(m_conn, "LISTEN vxr_changes"));
    }
    ~Listener() { PQfinish(m_conn); }
    // The payloads that arrived so far, in order.
    QStringList received()
    {
        // Takes in what has reached the socket without waiting for more, so an empty or unchanged
        // answer may just mean too early; callers poll.
        PQconsumeInput(m_conn);
        while (PGnotify *n = PQnotifies(m_conn)) {
            // The text is copied before the notification is freed, and each notification must be
            // freed with PQfreemem.
            m_received << QString::fromUtf8(n->extra);
            PQfreemem(n);
        }
        // Returns everything since construction, not just the new ones, so repeated polling can
        // compare against the full sequence.
        return m_received;
    }

private:
    // Owned by this object from the constructor until PQfinish, so a Listener is not to be copied.
    PGconn *m_conn;
    QStringList m_received;
};

} // namespace

void TestStores::writesAreAnnouncedToTheOthers()
{
    const BackendChoice db(QStringLiteral("team server"));
    TestEnv env;
    // The program's connection is up before the listener starts, so the sequence checked at the
    // end begins with the first write.
    QVERIFY(waitTask(DBManager::getDB()));
    Listener other;
    auto &leaks = stores::get<LeakState>();
    auto &projects = stores::get<ProjectState>();
    waitTask(projects.createProject(fixtures::project("P1")));
    waitTask(leaks.createLeakNoNotify(fixtures::leak("L1", "P1")));
    waitTask(leaks.createLeakNoNotify(fixtures::leak("L2", "P1")));
    waitTask(leaks.updateLeak(fixtures::leak("L1", "P1")));
    LeakRepair repaired;
    repaired.state = LeakRepair::State::Repaired;
    waitTask(leaks.setRepairs({{QStringLiteral("L2"), repaired}}));
    // A batch announces at its commit, each row once.
    leaks.beginBatch();
    waitTask(leaks.createLeakNoNotify(fixtures::leak("L3", "P1")));
    waitTask(leaks.updateLeakNoNotify(fixtures::leak("L3", "P1")));
    // PostgreSQL delivers notifications at commit, so nothing of L3 may be heard while the batch
    // is open. Identical ones within a transaction are delivered once, which fits the single "leak
    // L3" for its create and update.
    QVERIFY(!other.received().contains("leak L3"));
    leaks.commitBatch();
    waitTask(leaks.deleteLeak(fixtures::leak("L2", "P1")));
    waitTask(leaks.deleteProjectLeaksNoNotify("P1"));
    waitTask(projects.deleteProject(fixtures::project("P1")));
    // In order: the project and two leaks made, L1 updated, L2 given a repair, L3 from the batch,
    // L2 deleted, the remaining leaks deleted, the project deleted. Deleting a project's leaks
    // announces one "leaks-of-project P1" instead of a line per leak. The last ones may still be
    // on their way, hence the polling.
    QTRY_COMPARE(other.received(), (QStringList{"project P1", "leak L1", "leak L2", "leak L1", "leak L2", "leak L3",
                                                "leak L2", "leaks-of-project P1", "project P1"}));
}

void TestStores::othersChangesReachTheStores()
{
    const BackendChoice db(QStringLiteral("team server"));
    TestEnv env;
    waitTask(ProjectManager::createProject(fixtures::project("P1")));
    for (const char *id : {"L1", "L2", "L3"})
        waitTask(LeakManager::createLeak(fixtures::leak(id, "P1")));
    env.restart();
    auto &leaks = stores::get<LeakState>();
    auto &projects = stores::get<ProjectState>();
    waitTask(leaks.getAllLeak());
    waitTask(projects.getAllProject());
    // The stores are filled by hand up to here. What they show from now on has to come through the
    // feed.
    live_refresh::start();
    // Runs on every way out, including the early return of a failed check. Being declared after
    // env, it stops the feed before the environment is torn down.
    const auto stop = qScopeGuard([] { live_refresh::stop(); });
    QVERIFY(live_refresh::following());
    QSignalSpy leaksChanged(&leaks, &Store::changed);

    // Another computer's changes, each announced as the program announces.
    db.exec({}, "UPDATE leak SET note = 'theirs' WHERE id = 'L1'; "
                "INSERT INTO leak_repair (leak_id, state) VALUES ('L1', 'repaired'); "
                "SELECT pg_notify('vxr_changes', 'leak L1')");
    QTRY_COMPARE_WITH_TIMEOUT(leaks.findLeakByID("L1")->note, QStringLiteral("theirs"), 1000);
    // The single payload "leak L1" has to bring the repair row along with the leak, and the fixed
    // count has to follow.
    QCOMPARE(leaks.repairOf("L1").state, LeakRepair::State::Repaired);
    QCOMPARE(leaks.fixedCount("P1"), 1);

    // Inserts one row by selecting from the existing P1, then fills the remaining columns before
    // announcing it, so the store reads a complete project.
    db.exec({}, "INSERT INTO project (id, name) SELECT 'P2', 'Theirs' FROM project WHERE id = 'P1'; "
                "UPDATE project SET create_at = '1', update_at = '1', note = '', distance_unit = 'm', currency_unit = "
                "'EUR', flow_unit = 'l/min', pressure_unit = 'bar', volume_unit = 'm3', cost_per_unit = 0.02, "
                "operating_hour_per_year = 8000 WHERE id = 'P2'; "
                "SELECT pg_notify('vxr_changes', 'project P2')");
    QTRY_VERIFY_WITH_TIMEOUT(projects.findProjectByID("P2"), 1000);
    QCOMPARE(projects.findProjectByID("P2")->name, QStringLiteral("Theirs"));

    // The payload is the same as for a changed leak: it says which row, not what happened. The
    // store finds out that the row is gone by looking for it.
    db.exec({}, "DELETE FROM leak WHERE id = 'L2'; SELECT pg_notify('vxr_changes', 'leak L2')");
    QTRY_VERIFY_WITH_TIMEOUT(!leaks.findLeakByID("L2"), 1000);
    QCOMPARE(leaks.leakCount("P1"), 2);

    db.exec({}, "DELETE FROM leak WHERE project_id = 'P1'; "
                "SELECT pg_notify('vxr_changes', 'leaks-of-project P1')");
    // L1 and L3 are the two left, and one announcement has to remove both.
    QTRY_COMPARE_WITH_TIMEOUT(leaks.leakCount("P1"), 0, 1000);
    QVERIFY(leaks.leakList().empty());

    // The program's own writes do not come back as others' changes.
    leaksChanged.clear();
    waitTask(leaks.createLeakNoNotify(fixtures::leak("L4", "P1")));
    waitTask(leaks.updateLeak(fixtures::leak("L4", "P1")));
    // The create makes no signal and the update makes one. The wait after this gives an echo of
    // the program's own announcements time to arrive; a second signal would mean it was taken for
    // somebody else's change.
    QCOMPARE(leaksChanged.count(), 1);
    QTest::qWait(200);
    QCOMPARE(leaksChanged.count(), 1);
}

void TestStores::changesMissedDuringAnOutageReachTheStores()
{
    const BackendChoice db(QStringLiteral("team server"));
    TestEnv env;
    waitTask(ProjectManager::createProject(fixtures::project("P1")));
    waitTask(LeakManager::createLeak(fixtures::leak("L1", "P1")));
    env.restart();
    auto &leaks = stores::get<LeakState>();
    auto &projects = stores::get<ProjectState>();
    waitTask(projects.getAllProject());
    waitTask(leaks.getAllLeak());
    live_refresh::start();
    const auto stop = qScopeGuard([] { live_refresh::stop(); });
    QVERIFY(live_refresh::following());

    // Changes the feed does not hear of (the announcements went while it was
    // cut), then the server goes and comes back: the shared connection the
    // stores were read with is dead, which only its next statement tells.
    db.exec({}, "UPDATE project SET name = 'Renamed meanwhile' WHERE id = 'P1'; "
                "UPDATE leak SET note = 'changed meanwhile' WHERE id = 'L1'");
    PgCluster &cluster = PgCluster::shared();
    cluster.stop();
    cluster.start();
    // The loss has to be seen first. following() was true before the cut as well, so checking it
    // at the end alone could not tell a recovered feed from one that never noticed.
    QTRY_VERIFY_WITH_TIMEOUT(!live_refresh::following(), 10000);
    // Once it listens again everything is read, not lost on the dead connection.
    QTRY_COMPARE_WITH_TIMEOUT(projects.findProjectByID("P1")->name, QStringLiteral("Renamed meanwhile"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(leaks.findLeakByID("L1")->note, QStringLiteral("changed meanwhile"), 5000);
    QVERIFY(live_refresh::following());
}

// The energy figures are written with their project's row, whose
// announcement brings them along.
void TestStores::othersEnergyFiguresReachTheStore()
{
    const BackendChoice db(QStringLiteral("team server"));
    TestEnv env;
    waitTask(ProjectManager::createProject(fixtures::project("P1")));
    waitTask(ProjectManager::createProject(fixtures::project("P2")));
    // P2 starts with figures and P1 without, so the change below covers one row appearing and one
    // disappearing.
    db.exec({}, "INSERT INTO project_energy VALUES ('P2', 7.5, 0.2)");
    env.restart();
    auto &projects = stores::get<ProjectState>();
    waitTask(projects.getAllProject());
    QCOMPARE(projects.energyOf("P2").specific_power, 7.5);
    live_refresh::start();
    const auto stop = qScopeGuard([] { live_refresh::stop(); });
    QVERIFY(live_refresh::following());

    // The note is changed along with the figures to give the test something to wait for. Neither
    // payload mentions project_energy.
    db.exec({}, "INSERT INTO project_energy VALUES ('P1', 5.25, 0.3); DELETE FROM project_energy WHERE project_id = 'P2'; "
                "UPDATE project SET note = 'theirs' WHERE id IN ('P1', 'P2'); "
                "SELECT pg_notify('vxr_changes', 'project P1'); SELECT pg_notify('vxr_changes', 'project P2')");
    // P2 is announced after P1, so the wait is for the later of the two.
    QTRY_COMPARE_WITH_TIMEOUT(projects.findProjectByID("P2")->note, QStringLiteral("theirs"), 1000);
    QCOMPARE(projects.energyOf("P1"), (ProjectEnergy{5.25, 0.3}));
    // A project without a row has default figures; the 7.5 loaded earlier must not linger.
    QCOMPARE(projects.energyOf("P2"), ProjectEnergy{});
}

QTEST_GUILESS_MAIN(TestStores)
// A project save that a leak changed elsewhere refuses writes nothing, and the
// versions kept stay those of the stored rows (not those of the rows written
// before the refusal and undone), so the next save of what did not change
// elsewhere goes through.
void TestStores::refusedSaveKeepsTheVersionsItHad()
{
    const BackendChoice db(QStringLiteral("team server"));
    TestEnv env;
    auto &leaks = stores::get<LeakState>();
    auto &projects = stores::get<ProjectState>();
    waitTask(projects.createProject(fixtures::project("P1")));
    waitTask(leaks.createLeakNoNotify(fixtures::leak("L1", "P1")));
    waitTask(leaks.createLeakNoNotify(fixtures::leak("L2", "P1")));
    const QString project = projects.versionOf("P1");
    // The versions the store holds for its rows, passed to the save as what the caller believes is
    // stored.
    QHash<QString, QString> versions{{"L1", leaks.versionOf("L1")}, {"L2", leaks.versionOf("L2")}};
    QVERIFY(!project.isEmpty() && !versions["L1"].isEmpty());
    // Gives L2 a new version in the database. Live refresh is not running in this test, so the
    // store keeps the old one and the save below conflicts.
    db.exec({}, "UPDATE leak SET note = 'theirs' WHERE id = 'L2'");

    Project renamed = fixtures::project("P1");
    renamed.name = "Mine";
    Leak l1 = fixtures::leak("L1", "P1"), l2 = fixtures::leak("L2", "P1");
    l1.note = l2.note = "mine";
    try {
        // L2 comes last, after the project and L1, so the refusal comes when there may be earlier
        // writes to undo.
        waitTask(projects.updateProjectAndLeaks(renamed, {l1, l2}, std::nullopt, project, versions));
        QFAIL("the save was not refused");
    } catch (const DbConflict &conflict) {
        QCOMPARE(conflict.id, QStringLiteral("L2"));
    }
    // Read over another connection: neither the new project name nor the note of L1 was kept, and
    // the other computer's note on L2 survived.
    QCOMPARE(db.query({}, "SELECT name FROM project"), QStringList{fixtures::project("P1").name});
    QCOMPARE(db.query({}, "SELECT note FROM leak ORDER BY id"), (QStringList{fixtures::leak().note, "theirs"}));
    QCOMPARE(projects.findProjectByID("P1"), fixtures::project("P1"));
    QCOMPARE(leaks.findLeakByID("L1"), fixtures::leak("L1", "P1"));
    QCOMPARE(projects.versionOf("P1"), project);
    QCOMPARE(leaks.versionOf("L1"), versions["L1"]);

    // L2 leaves both the leaks and the versions, so what remains did not change elsewhere. The
    // save takes the project version from the store again, and would be refused if the failed
    // attempt had left a wrong one.
    versions.remove("L2");
    waitTask(projects.updateProjectAndLeaks(renamed, {l1}, std::nullopt, projects.versionOf("P1"), versions));
    QCOMPARE(db.query({}, "SELECT name FROM project"), QStringList{"Mine"});
    QCOMPARE(db.query({}, "SELECT note FROM leak ORDER BY id"), (QStringList{"mine", "theirs"}));
    // A successful save gives the row a new version, so a second save with the old one would
    // conflict.
    QVERIFY(projects.versionOf("P1") != project);
}

#include "test_stores.moc"

void TestStores::ensureMakesMissingDefaultsUntilWritten()
{
    TestEnv env;
    auto &customers = stores::get<CustomerState>();
    auto &companies = stores::get<ServiceCompanyState>();
    waitTask(customers.createCustomer(fixtures::customer("P1")));
    ConsoleCapture out;
    // An existing customer is returned as it is, without a write or a console line.
    QCOMPARE(customers.ensureCustomer("P1"), fixtures::customer("P1"));
    QVERIFY(out.lines().isEmpty());

    // A refused write is reported and leaves nothing behind; the next call tries again.
    QVERIFY(sql::run(env.dbPath(), "CREATE TRIGGER refuse1 BEFORE INSERT ON customer BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                         "CREATE TRIGGER refuse2 BEFORE INSERT ON service_company "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The caller gets a usable default even though the write is refused; the failure shows on the
    // console and in the missing cache entry.
    const Customer customer = customers.ensureCustomer("P2");
    const ServiceCompany company = companies.ensureServiceCompany();
    // Not anchored at the end, so text may follow the milliseconds.
    const QRegularExpression dateTime("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}");
    QVERIFY(dateTime.match(customer.create_at).hasMatch());
    // The time stamp cannot be known beforehand, so it is taken from the result; using it twice
    // checks that a new customer has equal creation and update times.
    QCOMPARE(customer, (Customer{"P2", customer.create_at, customer.create_at, {}, {}, {}, {}, {}, {}, {}}));
    QCOMPARE(company,
             (ServiceCompany{"0", company.create_at, company.create_at, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}}));
    QCOMPARE(out.count("create empty customer for project"), 1);
    QCOMPARE(out.count("...............create service company"), 1);
    QCOMPARE(out.count("Unhandled exception: refused"), 2);
    QVERIFY(!customers.findCustomerByID("P2"));
    QVERIFY(companies.serviceCompanyList().empty());

    QVERIFY(sql::run(env.dbPath(), "DROP TRIGGER refuse1; DROP TRIGGER refuse2"));
    QSignalSpy customerNotices(&customers, &Store::changed);
    QSignalSpy companyNotices(&companies, &Store::changed);
    const Customer written = customers.ensureCustomer("P2");
    const ServiceCompany writtenCompany = companies.ensureServiceCompany();
    // The notices are waited for with the event loop running, since the ensure calls return the
    // records themselves and not a task to wait on.
    QTRY_COMPARE(customerNotices.count() + companyNotices.count(), 2);
    QCOMPARE(*customers.findCustomerByID("P2"), written);
    QCOMPARE(*companies.findServiceCompanyByID("0"), writtenCompany);
    out.clear();
    // The default is in the store now, so repeating the call must return the same record, with the
    // same time stamp, and print nothing.
    QCOMPARE(customers.ensureCustomer("P2"), written);
    QCOMPARE(companies.ensureServiceCompany(), writtenCompany);
    QVERIFY(out.lines().isEmpty());
    // P1 from the start and P2 written once; the refused attempt and the repeated call added
    // nothing.
    QCOMPARE(customers.customerList().size(), size_t(2));
}
