// "Copy to team server": this computer's projects, with everything that
// belongs to them, onto the team server, one transaction per project, merged
// by the import's rule, and this computer's file and folders left as they were.

#include "data/customer_manager.h"
#include "data/db_manager.h"
#include "data/leak_manager.h"
#include "data/leak_repair_manager.h"
#include "data/project_manager.h"
#include "fixtures.h"
#include "pg_cluster.h"
#include "state/server_copy.h"
#include "state/stores.h"
#include "test_env.h"
#include "wait_task.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QMap>
#include <QtTest>

using fixtures::writeFile;

namespace {

QString sha(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Every file below the application folder with its bytes.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        files.insert(path.mid(folder.size()), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("unreadable"));
    }
    return files;
}

Leak leakWithFiles(const QString &id, const QString &projectId)
{
    Leak leak = fixtures::leak(id, projectId);
    leak.image1_url = QStringLiteral("images/%1.jpg").arg(id);
    leak.voice1_url = QStringLiteral("voices/%1.wav").arg(id);
    leak.image2_url.clear();
    leak.voice2_url.clear();
    return leak;
}

// This computer's database as it was used before the team server: the
// projects P1, P2, P3 (P1 with two leaks, a customer, energy figures and a
// repair; the others with one leak each), their files in the storage folders
// but for the memo of L2. Written with the program's own managers, the file
// then closed as at the end of a run.
void fillThisComputer(TestEnv &env)
{
    const BackendChoice local(QStringLiteral("this computer"));
    env.restart();
    for (const QString id : {"P1", "P2", "P3"}) {
        waitTask(ProjectManager::createProject(fixtures::project(id)));
        for (const QString leak : id == QLatin1String("P1") ? QStringList{"L1", "L2"} : QStringList{"L" + id}) {
            waitTask(LeakManager::createLeak(leakWithFiles(leak, id)));
            const QString folder = env.appPath() + "/storage/" + id + "/";
            writeFile(folder + "images/" + leak + ".jpg", "picture " + leak.toUtf8());
            if (leak != QLatin1String("L2"))
                writeFile(folder + "voices/" + leak + ".wav", "memo " + leak.toUtf8());
        }
    }
    waitTask(CustomerManager::createCustomer(fixtures::customer("P1")));
    const ProjectEnergy energy{7.5, 0.2};
    waitTask(ProjectManager::updateProjectAndLeaks(fixtures::project("P1"), {}, energy));
    LeakRepair repair{LeakRepair::State::Repaired, QDate(2026, 3, 4), QStringLiteral("new fitting")};
    const std::vector<std::pair<QString, LeakRepair>> repairs{{"L1", repair}};
    waitTask(LeakRepairManager::writeAll(repairs));
    env.restart();
}

} // namespace


class TestServerCopy : public QObject
{
    Q_OBJECT

private slots:
    void freshCopyBringsEverythingAndAgainKeepsIt();
    void projectOnTheServerMergesByTheImportsRule_data();
    void projectOnTheServerMergesByTheImportsRule();
    void failureInTheMiddleKeepsTheProjectsBefore();
    void offeredOnlyOnATeamServerWithLocalProjects();
    void theLogOfAKilledRunIsRead();
};

void TestServerCopy::freshCopyBringsEverythingAndAgainKeepsIt()
{
    TestEnv env;
    fillThisComputer(env);
    const auto before = snapshot(env.appPath());
    QVERIFY(before.contains("/vxr.db"));

    const BackendChoice db(QStringLiteral("team server"));
    env.restart();
    ConsoleCapture console;
    const server_copy::Outcome outcome = waitTask(server_copy::copyToServer());
    QCOMPARE(outcome.failure, QString());
    QCOMPARE(outcome.projectsDone, 3);
    QCOMPARE(outcome.projectsCopied, 3);
    QCOMPARE(outcome.leaksCopied, 4);
    QCOMPARE(outcome.customersCreated, 1);
    QCOMPARE(outcome.filesCopied, 7);
    QCOMPARE(outcome.filesMissing, 1);
    QVERIFY(console.has(QStringLiteral("The file \"voices/L2.wav\" of the leak L2 is not in %1/storage/P1; it is not "
                                       "copied")
                            .arg(env.appPath())));

    QCOMPARE(db.query({}, "SELECT id || ' ' || name || ' ' || update_at FROM project ORDER BY id"),
             (QStringList{"P1 Plant P1 1620003600", "P2 Plant P2 1620003600", "P3 Plant P3 1620003600"}));
    QCOMPARE(
        db.query({}, "SELECT id || ' ' || project_id || ' ' || image1_url FROM leak ORDER BY id"),
        (QStringList{"L1 P1 images/L1.jpg", "L2 P1 images/L2.jpg", "LP2 P2 images/LP2.jpg", "LP3 P3 images/LP3.jpg"}));
    QCOMPARE(db.query({}, "SELECT id || ' ' || name || ' ' || city FROM customer"), QStringList{"P1 ACME Springfield"});
    QCOMPARE(db.query({}, "SELECT project_id || ' ' || specific_power || ' ' || co2_factor FROM project_energy"),
             QStringList{"P1 7.5 0.2"});
    QCOMPARE(db.query({}, "SELECT leak_id || ' ' || state || ' ' || date || ' ' || comment FROM leak_repair"),
             QStringList{"L1 repaired 2026-03-04 new fitting"});
    QCOMPARE(
        db.query({}, "SELECT project_id || ' ' || path || ' ' || sha256 FROM media ORDER BY path"),
        (QStringList{
            "P1 storage/P1/images/L1.jpg " + sha("picture L1"), "P1 storage/P1/images/L2.jpg " + sha("picture L2"),
            "P1 storage/P1/voices/L1.wav " + sha("memo L1"), "P2 storage/P2/images/LP2.jpg " + sha("picture LP2"),
            "P2 storage/P2/voices/LP2.wav " + sha("memo LP2"), "P3 storage/P3/images/LP3.jpg " + sha("picture LP3"),
            "P3 storage/P3/voices/LP3.wav " + sha("memo LP3")}));
    QCOMPARE(db.query({}, "SELECT encode(bytes, 'escape') FROM media WHERE path = 'storage/P1/voices/L1.wav'"),
             QStringList{"memo L1"});

    // The stores show what came, as the project table and detail page read them.
    QCOMPARE(stores::get<ProjectState>().projectList().size(), size_t(3));
    QCOMPARE(stores::get<LeakState>().leakCount("P1"), 2);
    QCOMPARE(stores::get<LeakState>().repairOf("L1").comment, QStringLiteral("new fitting"));
    QCOMPARE(stores::get<ProjectState>().energyOf("P1"), (ProjectEnergy{7.5, 0.2}));
    QVERIFY(stores::get<CustomerState>().findCustomerByID("P1").has_value());

    // Copying again changes nothing: every row is the server's already.
    const QStringList rows = db.query({}, "SELECT xmin::text FROM leak ORDER BY id");
    const server_copy::Outcome again = waitTask(server_copy::copyToServer());
    QCOMPARE(again.failure, QString());
    QCOMPARE(again.projectsKept, 3);
    QCOMPARE(again.leaksKept, 4);
    QCOMPARE(again.projectsCopied + again.leaksCopied + again.customersCreated + again.filesCopied, 0);
    QCOMPARE(db.query({}, "SELECT xmin::text FROM leak ORDER BY id"), rows);

    QCOMPARE(snapshot(env.appPath()), before);
}

void TestServerCopy::projectOnTheServerMergesByTheImportsRule_data()
{
    QTest::addColumn<QString>("serverProjectStamp");
    QTest::addColumn<QString>("projectName"); // on the server afterwards
    QTest::addColumn<int>("projectsCopied");
    // The local project's update_at is 1620003600.
    QTest::newRow("server's older: replaced") << "1620000000"
                                              << "Plant P1" << 1;
    QTest::newRow("the same: kept") << "1620003600"
                                    << "Server's P1" << 0;
    QTest::newRow("server's newer: kept") << "1620009999"
                                          << "Server's P1" << 0;
}

void TestServerCopy::projectOnTheServerMergesByTheImportsRule()
{
    QFETCH(QString, serverProjectStamp);
    QFETCH(QString, projectName);
    QFETCH(int, projectsCopied);
    TestEnv env;
    fillThisComputer(env);
    const auto before = snapshot(env.appPath());

    // Another computer put P1 on the server: L1 newer than here, L2 older,
    // and a customer of its own; L2's repair on the server stays when the
    // leak here has none.
    const BackendChoice db(QStringLiteral("team server"));
    env.restart();
    Project theirs = fixtures::project("P1");
    theirs.name = QStringLiteral("Server's P1");
    theirs.update_at = serverProjectStamp;
    waitTask(ProjectManager::createProject(theirs));
    Leak newer = leakWithFiles("L1", "P1");
    newer.update_at = QStringLiteral("1620000999");
    newer.note = QStringLiteral("server's note");
    waitTask(LeakManager::createLeak(newer));
    Leak older = leakWithFiles("L2", "P1");
    older.update_at = QStringLiteral("1620000100");
    older.note = QStringLiteral("server's note");
    waitTask(LeakManager::createLeak(older));
    const std::vector<std::pair<QString, LeakRepair>> repairs{
        {"L2", LeakRepair{LeakRepair::State::Verified, QDate(2026, 5, 6), {}}}};
    waitTask(LeakRepairManager::writeAll(repairs));
    Customer customer = fixtures::customer("P1");
    customer.name = QStringLiteral("Server's customer");
    waitTask(CustomerManager::createCustomer(customer));
    env.restart();

    const server_copy::Outcome outcome = waitTask(server_copy::copyToServer());
    QCOMPARE(outcome.failure, QString());
    QCOMPARE(outcome.projectsCopied, projectsCopied + 2);
    QCOMPARE(outcome.projectsKept, 1 - projectsCopied);
    QCOMPARE(outcome.leaksCopied, 3); // L2, LP2, LP3
    QCOMPARE(outcome.leaksKept, 1);   // L1

    QCOMPARE(db.query({}, "SELECT name FROM project WHERE id = 'P1'"), QStringList{projectName});
    QCOMPARE(db.query({}, "SELECT id || ' ' || note FROM leak WHERE project_id = 'P1' ORDER BY id"),
             (QStringList{"L1 server's note", "L2 hissing"}));
    QCOMPARE(db.query({}, "SELECT name FROM customer"), QStringList{"Server's customer"});
    // The energy figures go with the project row.
    QCOMPARE(db.query({}, "SELECT count(*) FROM project_energy"), QStringList{QString::number(projectsCopied)});
    // L1's repair stays here with the server's newer L1; L2 had none here.
    QCOMPARE(db.query({}, "SELECT leak_id || ' ' || state FROM leak_repair"), QStringList{"L2 verified"});
    // Only the copied leaks' files travel.
    QCOMPARE(db.query({}, "SELECT path FROM media WHERE project_id = 'P1'"), QStringList{"storage/P1/images/L2.jpg"});
    QCOMPARE(stores::get<ProjectState>().findProjectByID("P1")->name, projectName);
    QCOMPARE(stores::get<LeakState>().findLeakByID("L2")->note, QStringLiteral("hissing"));

    QCOMPARE(snapshot(env.appPath()), before);
}

void TestServerCopy::failureInTheMiddleKeepsTheProjectsBefore()
{
    TestEnv env;
    fillThisComputer(env);
    const auto before = snapshot(env.appPath());

    const BackendChoice db(QStringLiteral("team server"));
    env.restart();
    QVERIFY(waitTask(DBManager::getDB()));
    db.exec({}, "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                "$$ BEGIN RAISE EXCEPTION 'leak % refused', NEW.id; END $$; "
                "CREATE TRIGGER refuse BEFORE INSERT ON leak FOR EACH ROW WHEN (NEW.project_id = 'P2') "
                "EXECUTE FUNCTION refuse()");
    env.restart();

    const server_copy::Outcome outcome = waitTask(server_copy::copyToServer());
    QCOMPARE(outcome.projectsDone, 1);
    QVERIFY2(outcome.failure.contains("\"Plant P2\" (P2)") && outcome.failure.contains("leak LP2 refused") &&
                 outcome.failure.contains("The project before it is on the team server") &&
                 outcome.failure.contains("press \"Copy to team server\" again"),
             qPrintable(outcome.failure));

    // P1 complete, nothing of P2 (its project row, media came before the
    // refused leak in its transaction), P3 not reached.
    QCOMPARE(db.query({}, "SELECT id FROM project"), QStringList{"P1"});
    QCOMPARE(db.query({}, "SELECT id FROM leak ORDER BY id"), (QStringList{"L1", "L2"}));
    QCOMPARE(db.query({}, "SELECT DISTINCT project_id FROM media"), QStringList{"P1"});
    QCOMPARE(db.query({}, "SELECT count(*) FROM leak_repair"), QStringList{"1"});
    QCOMPARE(stores::get<ProjectState>().projectList().size(), size_t(1));

    // Once the server takes the rows, the copy completes and keeps P1.
    db.exec({}, "DROP TRIGGER refuse ON leak");
    const server_copy::Outcome again = waitTask(server_copy::copyToServer());
    QCOMPARE(again.failure, QString());
    QCOMPARE(again.projectsKept, 1);
    QCOMPARE(again.projectsCopied, 2);
    QCOMPARE(db.query({}, "SELECT id FROM project ORDER BY id"), (QStringList{"P1", "P2", "P3"}));

    QCOMPARE(snapshot(env.appPath()), before);
}

void TestServerCopy::offeredOnlyOnATeamServerWithLocalProjects()
{
    TestEnv env;
    {
        // This computer's own run: nothing to copy to.
        const BackendChoice local(QStringLiteral("this computer"));
        waitTask(ProjectManager::createProject(fixtures::project("P1")));
        QCOMPARE(server_copy::localProjectCount(), 0);
        env.restart();
    }
    const BackendChoice db(QStringLiteral("team server"));
    env.restart();
    QCOMPARE(server_copy::localProjectCount(), 1);

    // No file, or one that is no database: nothing offered, and a copy
    // started anyway ends in its dialog's text with nothing copied.
    TestEnv fresh;
    QCOMPARE(server_copy::localProjectCount(), 0);
    writeFile(fresh.dbPath(), "not a database");
    QCOMPARE(server_copy::localProjectCount(), 0);
    const server_copy::Outcome outcome = waitTask(server_copy::copyToServer());
    QVERIFY2(outcome.failure.startsWith("VXR could not read this computer's database " + fresh.dbPath()) &&
                 outcome.failure.contains("Nothing was copied"),
             qPrintable(outcome.failure));
}

void TestServerCopy::theLogOfAKilledRunIsRead()
{
    // The file and its write-ahead log as a program killed midway leaves
    // them: what it wrote is in the log only.
    TestEnv env;
    QTemporaryDir killed;
    const QString path = killed.filePath("vxr.db");
    {
        const BackendChoice local(QStringLiteral("this computer"));
        waitTask(ProjectManager::createProject(fixtures::project("P1")));
        waitTask(LeakManager::createLeak(fixtures::leak("L1", "P1")));
        QVERIFY(QFileInfo(env.dbPath() + "-wal").size() > 0);
        QVERIFY(QFile::copy(env.dbPath(), path));
        QVERIFY(QFile::copy(env.dbPath() + "-wal", path + "-wal"));
        env.restart();
    }
    QByteArray before;
    for (const QString &file : {path, path + "-wal"}) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        before += f.readAll();
    }

    const BackendChoice db(QStringLiteral("team server"));
    env.restart();
    const server_copy::Outcome outcome = waitTask(server_copy::copyToServer(path));
    QCOMPARE(outcome.failure, QString());
    QCOMPARE(db.query({}, "SELECT id FROM leak"), QStringList{"L1"});
    QByteArray after;
    for (const QString &file : {path, path + "-wal"}) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        after += f.readAll();
    }
    QVERIFY(after == before);
}

QTEST_GUILESS_MAIN(TestServerCopy)
#include "test_server_copy.moc"
