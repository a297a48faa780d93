/*
 * Runs the import, fetching, logo and announcements of media files against a PostgreSQL server
 * and, in the last test, against this computer's SQLite file. A test picks the backend with
 * BackendChoice and then opens a TestEnv, which plays one computer; closing that scope and opening
 * a second TestEnv gives another computer with the same server but no files yet. Survey supplies
 * the project, the leaks and the source files, and its import() drives the same two import steps
 * each time. Results are checked on both sides: rows with plain SQL through db, files by reading
 * the storage folder.
 */
#include "data/db_manager.h"
#include "data/media_manager.h"
#include "data/project_manager.h"
#include "data/storage_manager.h"
#include "fixtures.h"
#include "pg_cluster.h"
#include "state/live_refresh.h"
#include "state/media_cache.h"
#include "state/stores.h"
#include "state/survey_import.h"
#include "test_env.h"
#include "wait_task.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QtTest>

using fixtures::readFile;
using fixtures::writeFile;

// The pictures, memos and logo on a team server: written with the import's
// records, brought to another computer on demand, removed with the project.

class TestMedia : public QObject
{
    Q_OBJECT

private slots:
    void importedFilesReachAnotherComputer();
    void aRefusedBatchStoresNoneOfItsFiles();
    void rowsNamingOtherFilesAreNeverWritten_data();
    void rowsNamingOtherFilesAreNeverWritten();
    void theLogoTravelsWithTheServer();
    void othersFilesAreAnnounced();
    void thisComputersFileKeepsNoMedia();
};

// Lower-case hex, the form in which the sha256 column is compared below.
static QString sha(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A survey folder with two leaks: two pictures and a memo for the first, one
// picture for the second (`brokenSecond`: its picture is missing).
struct Survey
{
    // The folder is deleted when the Survey goes, so a Survey has to outlive its import().
    QTemporaryDir folder;
    Project project = fixtures::project("P1");
    std::vector<Leak> leaks;

    explicit Survey(bool brokenSecond = false)
    {
        // The four url fields of both leaks are set or cleared here, whatever the fixture holds,
        // so the two leaks name exactly four files. The counts of rows and fetched files below
        // rest on that.
        Leak first = fixtures::leak("L1", "P1");
        first.image1_url = QStringLiteral("images/a.jpg");
        first.image2_url = QStringLiteral("images/b.jpg");
        first.voice1_url = QStringLiteral("voices/a.wav");
        first.voice2_url.clear();
        Leak second = fixtures::leak("L2", "P1");
        second.image1_url = QStringLiteral("images/c.jpg");
        second.image2_url.clear();
        second.voice1_url.clear();
        second.voice2_url.clear();
        leaks = {first, second};
        writeFile(folder.filePath("images/a.jpg"), "picture a");
        writeFile(folder.filePath("images/b.jpg"), QByteArray(70000, 'b'));
        writeFile(folder.filePath("voices/a.wav"), "memo a");
        // The leak goes on naming images/c.jpg and only the file is left out, so the import meets
        // a missing file, not an empty url.
        if (!brokenSecond)
            writeFile(folder.filePath("images/c.jpg"), "picture c");
    }

    // Stores the project before the leaks that belong to it. The text returned is the failure of
    // the leak step; an empty one means that the files and leaks were stored.
    QString import() const
    {
        waitTask(survey_import::storeProject(project));
        return waitTask(survey_import::storeLeaks(folder.path(), project, leaks, {})).failure;
    }
};

void TestMedia::importedFilesReachAnotherComputer()
{
    const BackendChoice db(QStringLiteral("team server"));
    Survey survey;
    {
        TestEnv first;
        QCOMPARE(survey.import(), QString());
    }
    QCOMPARE(db.query({}, "SELECT project_id || ' ' || path || ' ' || sha256 || ' ' || octet_length(bytes) FROM media "
                          "ORDER BY path"),
             (QStringList{"P1 storage/P1/images/a.jpg " + sha("picture a") + " 9",
                          "P1 storage/P1/images/b.jpg " + sha(QByteArray(70000, 'b')) + " 70000",
                          "P1 storage/P1/images/c.jpg " + sha("picture c") + " 9",
                          "P1 storage/P1/voices/a.wav " + sha("memo a") + " 6"}));

    // Another computer: nothing of the project's files until they are asked for.
    TestEnv other;
    const QString folder = other.appPath() + "/storage/P1/";
    QVERIFY(!QFileInfo::exists(folder));
    // fetchProject returns how many files it brought: three pictures and a memo make 4, and a
    // second run with nothing changed gives 0.
    QCOMPARE(waitTask(media_cache::fetchProject("P1")), 4);
    QCOMPARE(readFile(folder + "images/a.jpg"), QByteArray("picture a"));
    QCOMPARE(readFile(folder + "images/b.jpg"), QByteArray(70000, 'b'));
    QCOMPARE(readFile(folder + "voices/a.wav"), QByteArray("memo a"));
    QCOMPARE(waitTask(media_cache::fetchProject("P1")), 0);

    // A copy here that differs from the server's (same size, or none) comes again.
    writeFile(folder + "images/a.jpg", "picture x");
    QFile::remove(folder + "voices/a.wav");
    // "picture x" is as long as "picture a", 9 bytes, so a comparison of sizes would miss it. The
    // other two pictures still match and are not counted.
    QCOMPARE(waitTask(media_cache::fetchProject("P1")), 2);
    QCOMPARE(readFile(folder + "images/a.jpg"), QByteArray("picture a"));
    QVERIFY(QFileInfo::exists(folder + "voices/a.wav"));

    // Deleting the project removes its files from the server.
    waitTask(ProjectManager::deleteProject(survey.project));
    QCOMPARE(db.query({}, "SELECT count(*) FROM media"), QStringList{"0"});
}

void TestMedia::aRefusedBatchStoresNoneOfItsFiles()
{
    const BackendChoice db(QStringLiteral("team server"));
    TestEnv env;
    // The second leak's picture is missing: the import stops there, and the
    // server keeps the first leak with its files, all or nothing together.
    Survey broken(true);
    QVERIFY(broken.import().contains("c.jpg"));
    // Both leak rows are expected, with the project's id joined to theirs (L1 in P1 becomes
    // L1_P1), and three media rows: a.jpg, b.jpg and a.wav.
    QCOMPARE(db.query({}, "SELECT id FROM leak ORDER BY id"), (QStringList{"L1_P1", "L2_P1"}));
    QCOMPARE(db.query({}, "SELECT count(*) FROM media"), QStringList{"3"});

    // A server that refuses a file: the batch is undone, leaks and files alike.
    db.exec({}, "DELETE FROM leak; DELETE FROM media; "
                "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                "$$ BEGIN RAISE EXCEPTION 'no room for %', NEW.path; END $$; "
                "CREATE TRIGGER refuse BEFORE INSERT ON media FOR EACH ROW WHEN (NEW.path LIKE '%c.jpg') "
                "EXECUTE FUNCTION refuse()");
    // The rows were deleted with plain SQL, past the stores. They are loaded again here so that
    // the final check of leakList() does not meet leaks from the first import.
    env.restart();
    waitTask(stores::get<LeakState>().getAllLeak());
    waitTask(stores::get<ProjectState>().getAllProject());
    Survey survey;
    // The trigger fires for c.jpg alone, which belongs to the second leak. Counts of 0 afterwards
    // therefore also cover the first leak and its three files, which the server would have
    // accepted.
    QVERIFY(survey.import().contains("no room for storage/P1/images/c.jpg"));
    QCOMPARE(db.query({}, "SELECT count(*) FROM leak"), QStringList{"0"});
    QCOMPARE(db.query({}, "SELECT count(*) FROM media"), QStringList{"0"});
    QVERIFY(stores::get<LeakState>().leakList().empty());
}

// Each row belongs to project P1, but its path leads out of that project's folder or, in the last
// case, names the folder itself. "storage/P1/../../x.jpg" resolves to x.jpg beside storage. A
// backslash separates folders on Windows and is an ordinary character in a name elsewhere.
void TestMedia::rowsNamingOtherFilesAreNeverWritten_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("another project") << "storage/P2/images/x.jpg";
    QTest::newRow("parent folder") << "storage/P1/../../x.jpg";
    QTest::newRow("backslash") << "storage/P1/images\\..\\..\\x.jpg";
    QTest::newRow("outside storage") << "vxr.db";
    QTest::newRow("absolute") << "/tmp/x.jpg";
    QTest::newRow("project folder itself") << "storage/P1";
}

void TestMedia::rowsNamingOtherFilesAreNeverWritten()
{
    QFETCH(QString, path);
    const BackendChoice db(QStringLiteral("team server"));
    TestEnv env;
    QVERIFY(waitTask(DBManager::getDB()));
    db.exec({}, "INSERT INTO media (project_id, path, sha256, bytes) VALUES ('P1', '" + path + "', 'x', 'evil')");
    // Listed after the database is opened, so whatever opening creates is in both lists and only a
    // file written by the fetch can make them differ.
    const QStringList before = QDir(env.docPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QCOMPARE(waitTask(media_cache::fetchProject("P1")), 0);
    QCOMPARE(QDir(env.docPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QVERIFY(!QFileInfo::exists(env.appPath() + "/storage"));
    QVERIFY(!QFileInfo::exists(env.docPath() + "/x.jpg"));
}

void TestMedia::theLogoTravelsWithTheServer()
{
    const BackendChoice db(QStringLiteral("team server"));
    QTemporaryDir pictures;
    writeFile(pictures.filePath("logo.png"), "our logo");
    {
        TestEnv office;
        QVERIFY(waitTask(StorageManager::instance().saveLogo(pictures.filePath("logo.png"))));
    }
    // The leading bar shows that the logo's project_id is an empty string and not NULL: in
    // PostgreSQL, joining NULL with || would make the whole text NULL.
    QCOMPARE(db.query({}, "SELECT project_id || '|' || path || '|' || sha256 FROM media"),
             QStringList{"|logo|" + sha("our logo")});

    TestEnv laptop;
    QCOMPARE(waitTask(media_cache::fetchLogo()), 1);
    QCOMPARE(readFile(StorageManager::instance().getLogoPath()), QByteArray("our logo"));
    QVERIFY(waitTask(StorageManager::instance().deleteLogo()));
    QCOMPARE(db.query({}, "SELECT count(*) FROM media"), QStringList{"0"});

    // The server out of reach: the logo is not changed here either.
    PgCluster &cluster = PgCluster::shared();
    cluster.stop();
    // The cluster is shared, and a failing QVERIFY returns from the function at once; the guard
    // starts the server again on that path too.
    auto restart = qScopeGuard([&] { cluster.start(); });
    // Saving reports the failure as false, while fetchLogo() throws. The logo was deleted above,
    // so a file at getLogoPath() now could only come from this refused save.
    QVERIFY(!waitTask(StorageManager::instance().saveLogo(pictures.filePath("logo.png"))));
    QVERIFY(!QFileInfo::exists(StorageManager::instance().getLogoPath()));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, waitTask(media_cache::fetchLogo()));
}

void TestMedia::othersFilesAreAnnounced()
{
    const BackendChoice db(QStringLiteral("team server"));
    TestEnv env;
    QVERIFY(waitTask(DBManager::getDB()));
    live_refresh::start();
    const auto stop = qScopeGuard([] { live_refresh::stop(); });
    // The spy has to be connected before the other computer writes, or the signals would be lost
    // to it.
    QSignalSpy changed(&media_cache::notifier(), &media_cache::Notifier::filesChanged);
    // Another computer writes a project's picture, then the logo.
    {
        Database other(Database::Server{PgCluster::shared().conninfo("vxr_test"), {}});
        other.transaction([&] {
            MediaManager::put(other, "P1", MediaManager::projectFilePath("P1", "images/a.jpg"), "new picture");
            MediaManager::put(other, {}, MediaManager::logoPath(), "new logo");
        });
    }
    // Both writes share one transaction, yet each gives its own signal, in the order written. The
    // argument is the project's id, empty for the logo.
    QTRY_COMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("P1"));
    QCOMPARE(changed.at(1).at(0).toString(), QString());
    // The result 1 shows that the announcement alone did not bring the file; it comes when the
    // project is fetched.
    QCOMPARE(waitTask(media_cache::fetchProject("P1")), 1);
    QCOMPARE(readFile(env.appPath() + "/storage/P1/images/a.jpg"), QByteArray("new picture"));
}

void TestMedia::thisComputersFileKeepsNoMedia()
{
    const BackendChoice db(QStringLiteral("this computer"));
    TestEnv env;
    Survey survey;
    QCOMPARE(survey.import(), QString());
    // The SQLite database has no media table at all, so fetching finds nothing to bring. The
    // picture is in the storage folder because the import put it there.
    QCOMPARE(db.query(env.dbPath(), "SELECT count(*) FROM sqlite_master WHERE name LIKE 'media%'"), QStringList{"0"});
    QCOMPARE(waitTask(media_cache::fetchProject("P1")), 0);
    QCOMPARE(readFile(env.appPath() + "/storage/P1/images/a.jpg"), QByteArray("picture a"));
}

QTEST_GUILESS_MAIN(TestMedia)
#include "test_media.moc"
