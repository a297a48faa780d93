#include "fake_services.h"
#include "fixtures.h"
#include "pages/project/project_table_model.h"
#include "pages/project_detail/leak_editor.h"
#include "pages/project_detail/project_detail_page.h"
#include "pages/project_detail/work_list_flow.h"
#include "pages/widgets/text_form_field.h"
#include "report/work_list.h"
#include "state/stores.h"
#include "test_env.h"
#include "wait_task.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThreadPool>
#include <QtTest>

#include <sqlite3.h>

// What became of the leaks after the survey: the repair state in the store and
// the database, the leak editor's fields, the page's counts, and the work list
// written for the maintenance team and read back.
class TestRepairs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void repairsPersistAndLeaveWithTheirLeaks();
    void editorSavesTheRepairWithTheLeak();
    void csvIsSafeForSpreadsheetsAndOrderedByCost();
    void xlsxHoldsTheRowsAsText();
    void readBackRefusesBadFilesWhole_data();
    void readBackRefusesBadFilesWhole();
    void readBackAcceptsWhatSpreadsheetsWrite();
    void workListOutAndBackThroughThePage();

private:
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakePlatform> fakes;

    void seed(const std::vector<Leak> &leaks)
    {
        waitTask(stores::get<ProjectState>().createProject(fixtures::project()));
        for (const Leak &leak : leaks)
            waitTask(stores::get<LeakState>().createLeakNoNotify(leak));
    }
    int countRows(const char *sql)
    {
        sqlite3 *db = nullptr;
        sqlite3_open(env->dbPath().toUtf8().constData(), &db);
        int n = -1;
        sqlite3_exec(
            db, sql, [](void *out, int, char **values, char **) { return *static_cast<int *>(out) = atoi(values[0]), 0; },
            &n, nullptr);
        sqlite3_close(db);
        return n;
    }
    static Leak leakCosting(const QString &id, double cost, const QString &tag)
    {
        Leak leak = fixtures::leak(id);
        leak.calculate_costs = cost;
        leak.tag = tag;
        return leak;
    }
    static LeakRepair repair(LeakRepair::State state, const QDate &date = {}, const QString &comment = {})
    {
        return {state, date, comment};
    }
};

void TestRepairs::init()
{
    env = std::make_unique<TestEnv>();
    fakes = std::make_unique<FakePlatform>();
}

void TestRepairs::cleanup()
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fakes.reset();
    env.reset();
}

void TestRepairs::repairsPersistAndLeaveWithTheirLeaks()
{
    seed({fixtures::leak("L1"), fixtures::leak("L2"), fixtures::leak("L3")});
    waitTask(stores::get<ProjectState>().createProject(fixtures::project("P2")));
    waitTask(stores::get<LeakState>().createLeakNoNotify(fixtures::leak("M1", "P2")));
    LeakState &leaks = stores::get<LeakState>();
    waitTask(leaks.setRepairs({{"L1", repair(LeakRepair::State::Repaired, QDate(2026, 3, 31), "new fitting")},
                               {"L2", repair(LeakRepair::State::Verified)},
                               {"M1", repair(LeakRepair::State::Repaired)}}));
    // An unknown leak refuses the whole batch.
    QVERIFY_THROWS_EXCEPTION(std::exception,
                             waitTask(leaks.setRepairs({{"L3", repair(LeakRepair::State::Repaired)}, {"nope", {}}})));
    QCOMPARE(leaks.repairOf("L3"), LeakRepair{});

    env->restart();
    waitTask(stores::get<ProjectState>().getAllProject());
    waitTask(stores::get<LeakState>().getAllLeak());
    LeakState &reloaded = stores::get<LeakState>();
    QCOMPARE(reloaded.repairOf("L1"), repair(LeakRepair::State::Repaired, QDate(2026, 3, 31), "new fitting"));
    QCOMPARE(reloaded.repairOf("L2").state, LeakRepair::State::Verified);
    QCOMPARE(reloaded.repairCounts("P1"), (std::array<int, 3>{1, 1, 1}));
    QCOMPARE(reloaded.fixedCount("P1"), 2);
    ProjectTableModel model;
    const int row = stores::get<ProjectState>().projectList().at(0).id == "P1" ? 0 : 1;
    QCOMPARE(model.data(model.index(row, ProjectTableModel::RepairsColumn)).toString(), QStringLiteral("repaired 2 of 3"));

    // Back to open with nothing else: the row goes.
    waitTask(reloaded.setRepairs({{"L2", LeakRepair{}}}));
    QCOMPARE(countRows("SELECT count(*) FROM leak_repair"), 2);
    waitTask(reloaded.deleteLeak(*reloaded.findLeakByID("L1")));
    QCOMPARE(countRows("SELECT count(*) FROM leak_repair"), 1);
    QCOMPARE(reloaded.fixedCount("P1"), 0);
    // The project's leaks take their repair rows with them; other projects keep theirs.
    waitTask(reloaded.setRepairs({{"L3", repair(LeakRepair::State::Repaired)}}));
    waitTask(reloaded.deleteProjectLeaksNoNotify("P1"));
    QCOMPARE(countRows("SELECT count(*) FROM leak_repair"), 1);
    QCOMPARE(reloaded.repairOf("M1").state, LeakRepair::State::Repaired);
}

void TestRepairs::editorSavesTheRepairWithTheLeak()
{
    seed({fixtures::leak("L1"), leakCosting("L2", 500, "TAG-L2")});
    MyProjectDetailPage page(fixtures::project());
    QCOMPARE(page.summaryValue("Open / repaired / verified:"), QStringLiteral("2 / 0 / 0"));
    LeakEditor *editor = page.editor("L1");
    QCOMPARE(editor->repair(), LeakRepair{});
    editor->repairStateBox()->setCurrentIndex(editor->repairStateBox()->findText("repaired"));
    // Marked repaired: today unless a day is given.
    QCOMPARE(editor->repairDateEdit()->date(), QDate::currentDate());
    editor->repairDateEdit()->setDate(QDate(2026, 4, 2));
    editor->repairCommentField()->setText("=cmd| seal replaced");
    editor->noteField()->setText("checked");
    fakes->dialogs->pressNext("Ok");
    waitTask(page.saveLeak("L1"));
    QCOMPARE(fakes->dialogs->lastMessage().title, QStringLiteral("Save Leak"));
    const LeakState &leaks = stores::get<LeakState>();
    QCOMPARE(leaks.repairOf("L1"), repair(LeakRepair::State::Repaired, QDate(2026, 4, 2), "=cmd| seal replaced"));
    QCOMPARE(leaks.findLeakByID("L1")->note, QStringLiteral("checked"));
    page.build();
    QCOMPARE(page.summaryValue("Open / repaired / verified:"), QStringLiteral("1 / 1 / 0"));
    QCOMPARE(page.summaryValue("Costs still open:"), QStringLiteral("500 EUR/year"));
    // A repair stored by another way shows in an editor already made.
    LeakEditor *other = page.editor("L2");
    waitTask(stores::get<LeakState>().setRepairs({{"L2", repair(LeakRepair::State::Verified, {}, "tight")}}));
    page.build();
    QCOMPARE(other->repair(), repair(LeakRepair::State::Verified, {}, "tight"));
}

void TestRepairs::csvIsSafeForSpreadsheetsAndOrderedByCost()
{
    Project project = fixtures::project();
    std::vector<Leak> leaks = {leakCosting("L1", 100, "=HYPERLINK(\"http://x\")"), leakCosting("L2", 900, "压缩-1"),
                               leakCosting("L3", 100, "+A"), fixtures::leak("X", "P2")};
    leaks[1].location = "Hall \"B\", west";
    const auto rows = worklist::rowsOf(project, leaks, [](const QString &id) {
        return id == "L2" ? LeakRepair{LeakRepair::State::Repaired, QDate(2026, 1, 5), "@sum"} : LeakRepair{};
    });
    QCOMPARE(rows.size(), size_t(3));
    QCOMPARE(rows[0].leakId, QStringLiteral("L2"));
    const QByteArray csv = worklist::toCsv(rows);
    QVERIFY(csv.startsWith("\xEF\xBB\xBF\"Leak ID\",\"Tag\""));
    const QString text = QString::fromUtf8(csv);
    QVERIFY(text.contains(QStringLiteral("\"L2\",\"压缩-1\",\"Hall \"\"B\"\", west\",\"Line 1\",2,")));
    QVERIFY(text.contains(QStringLiteral(",\"repaired\",\"2026-01-05\",\"'@sum\"\r\n")));
    QVERIFY(text.contains(QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\")\"")));
    QVERIFY(text.contains(QStringLiteral("\"'+A\"")));
    QVERIFY(!text.contains(QStringLiteral("\"X\"")));
    // Read back as written: nothing changes, the apostrophes are not kept.
    QHash<QString, LeakRepair> current;
    for (const auto &row : rows)
        current.insert(row.leakId, row.repair);
    QVERIFY(worklist::readCsv(csv, current).changes.empty());
}

void TestRepairs::xlsxHoldsTheRowsAsText()
{
    // The project's name, in any script, is part of the file name.
    const QString path = QDir(env->docPath()).filePath("worklist_压缩空气 Zoë.xlsx");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    std::vector<Leak> leaks = {leakCosting("L1", 250.5, "=1+1"), leakCosting("L2", 10, "压缩")};
    const auto rows = worklist::rowsOf(fixtures::project(), leaks, [](const QString &) { return LeakRepair{}; });
    worklist::writeXlsx(rows, path, "Plant [North]: 2026/1");
    QCOMPARE(QDir(env->docPath()).entryList({"*.part"}, QDir::Files | QDir::Hidden), QStringList());
    QProcess unzip;
    unzip.start("unzip", {"-p", path, "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml", "xl/workbook.xml"});
    QVERIFY(unzip.waitForFinished(30000));
    QCOMPARE(unzip.exitCode(), 0);
    const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
    QVERIFY(xml.contains(QStringLiteral("<t>=1+1</t>")));
    QVERIFY(xml.contains(QStringLiteral("<t>压缩</t>")));
    QVERIFY(xml.contains(QStringLiteral("<v>250.5</v>")));
    QVERIFY2(!xml.contains(QStringLiteral("<f>")), "a cell holds a formula");
    QVERIFY(xml.contains(QStringLiteral("name=\"Plant  North   2026 1\"")));
    // A folder that cannot take the file: an error naming it, the old file kept.
    const QString missing = QDir(env->docPath()).filePath("gone/list.xlsx");
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, worklist::writeXlsx(rows, missing, "x"));
}

void TestRepairs::readBackRefusesBadFilesWhole_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("reason");
    const QByteArray header = "Leak ID,Tag,State,Date,Comment\r\n";
    QTest::newRow("not UTF-8") << QByteArray(header + "L1,T\xE9,repaired,,caf\xE9\r\n") << "CSV UTF-8";
    QTest::newRow("no header") << QByteArray("L1,T,repaired,,\r\n") << "no column \"Leak ID\"";
    QTest::newRow("empty") << QByteArray("\xEF\xBB\xBF") << "is empty";
    QTest::newRow("header without comment") << QByteArray("Leak ID,State,Date\r\nL1,open,\r\n") << "no column \"Comment\"";
    QTest::newRow("shifted column") << QByteArray(header + "L1,T,repaired,,ok\r\nL2,T,extra,repaired,,ok\r\n")
                                    << "Row 3 of the work list: it has 6 cells where the header has 5";
    QTest::newRow("unknown leak") << QByteArray(header + "L1,T,repaired,,\r\nL9,T,repaired,,\r\n") << "Row 3 of the work list: the leak id \"L9\"";
    QTest::newRow("unknown state") << QByteArray(header + "L1,T,fixed,,\r\n") << "the state \"fixed\" is none of";
    QTest::newRow("empty state") << QByteArray(header + "L1,T,,,\r\n") << "the state \"\" is none of";
    QTest::newRow("bad date") << QByteArray(header + "L1,T,repaired,31/03/2026,\r\n") << "the date \"31/03/2026\"";
    QTest::newRow("no such day") << QByteArray(header + "L1,T,repaired,2026-02-30,\r\n") << "the date \"2026-02-30\"";
    QTest::newRow("twice") << QByteArray(header + "L1,T,repaired,,\r\nL1,T,open,,\r\n") << "listed twice";
    QTest::newRow("open quote") << QByteArray(header + "L1,T,repaired,,\"never closed\r\n") << "quote mark is missing";
}

void TestRepairs::readBackRefusesBadFilesWhole()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, reason);
    const QHash<QString, LeakRepair> current{{"L1", {}}, {"L2", {}}};
    try {
        worklist::readCsv(csv, current);
        QFAIL("the work list was taken");
    } catch (const worklist::Refused &e) {
        const QString message = QString::fromUtf8(e.what());
        QVERIFY2(message.contains(reason), qPrintable(message));
    }
}

void TestRepairs::readBackAcceptsWhatSpreadsheetsWrite()
{
    const QHash<QString, LeakRepair> current{
        {"L1", {}}, {"L2", {}}, {"L3", {LeakRepair::State::Repaired, QDate(2026, 1, 1), "done"}}, {"L4", {}}};
    // Semicolons, no byte order mark, LF endings, other columns moved or gone,
    // spaces and case in the states, a formula taken as text, a blank line,
    // a comment over two lines.
    const QByteArray csv = "Comment;STATE;Flow;Date;leak id\n"
                           "=HYPERLINK(\"http://x\");Repaired ;12,5;2026-03-31;L1\n"
                           "\n"
                           "\"two\nlines\";verified;;;L2\n"
                           "done; open ;;2026-01-01;L3\n"
                           ";open;;;L4\n";
    const worklist::ReadBack read = worklist::readCsv(csv, current);
    QCOMPARE(read.changes.size(), size_t(3));
    QCOMPARE(read.changes[0].after,
             (LeakRepair{LeakRepair::State::Repaired, QDate(2026, 3, 31), "=HYPERLINK(\"http://x\")"}));
    QCOMPARE(read.changes[1].after, (LeakRepair{LeakRepair::State::Verified, {}, "two\nlines"}));
    QCOMPARE(read.changes[2].after.state, LeakRepair::State::Open);
    QCOMPARE(read.summary(), QStringLiteral("1 leak repaired, 1 leak verified, 1 leak open again, 1 date, 2 comments"));
}

void TestRepairs::workListOutAndBackThroughThePage()
{
    seed({leakCosting("L1", 100, "A"), leakCosting("L2", 300, "B"), leakCosting("L3", 200, "C")});
    MyProjectDetailPage page(fixtures::project());
    fakes->dialogs->pressNext("Ok");
    waitTask(page.exportWorkList());
    const QString base = QDir(env->docPath()).filePath(work_list_flow::baseName(fixtures::project()));
    QVERIFY2(fakes->dialogs->lastMessage().content.contains(QDir::toNativeSeparators(base + ".xlsx")),
             qPrintable(fakes->dialogs->lastMessage().content));
    QVERIFY(QFile::exists(base + ".xlsx"));
    QFile csvFile(base + ".csv");
    QVERIFY(csvFile.open(QIODevice::ReadOnly));
    QString csv = QString::fromUtf8(csvFile.readAll());
    csvFile.close();
    QStringList lines = csv.split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines[1].startsWith("\"L2\"") && lines[2].startsWith("\"L3\"") && lines[3].startsWith("\"L1\""));

    // The team marks L2 and L3 repaired with a comment.
    lines[1].replace("\"open\",\"\",\"\"", "\"repaired\",\"2026-05-04\",\"valve swapped\"");
    lines[2].replace("\"open\",\"\",\"\"", "\"repaired\",\"2026-05-05\",\"\"");
    const QString filled = QDir(env->docPath()).filePath("filled.csv");
    QFile out(filled);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(lines.join("\r\n").toUtf8());
    out.close();

    // Cancelled: nothing changes.
    fakes->choosers->answerNextFile(platform::PickedFile::fromPath(filled));
    fakes->dialogs->pressNext("cancel");
    waitTask(page.importWorkList());
    QVERIFY2(fakes->dialogs->lastMessage().content.contains("changes 2 leaks: 2 leaks repaired, 2 dates, 1 comment"),
             qPrintable(fakes->dialogs->lastMessage().content));
    QCOMPARE(stores::get<LeakState>().repairOf("L2"), LeakRepair{});

    fakes->choosers->answerNextFile(platform::PickedFile::fromPath(filled));
    fakes->dialogs->pressNext("Apply");
    fakes->dialogs->pressNext("Ok");
    waitTask(page.importWorkList());
    QCOMPARE(stores::get<LeakState>().repairOf("L2"),
             (LeakRepair{LeakRepair::State::Repaired, QDate(2026, 5, 4), "valve swapped"}));
    page.build();
    QCOMPARE(page.summaryValue("Costs still open:"), QStringLiteral("100 EUR/year"));
    QCOMPARE(page.summaryValue("Open / repaired / verified:"), QStringLiteral("1 / 2 / 0"));

    // A bad file: the reason in a dialog, nothing changed.
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("Leak ID,State,Date,Comment\r\nL1,repaired,,\r\nL2,broken,,\r\n");
    out.close();
    fakes->choosers->answerNextFile(platform::PickedFile::fromPath(filled));
    fakes->dialogs->pressNext("Ok");
    waitTask(page.importWorkList());
    QCOMPARE(fakes->dialogs->lastMessage().title, QStringLiteral("Import work list error"));
    QVERIFY(fakes->dialogs->lastMessage().content.contains("Row 3"));
    QCOMPARE(stores::get<LeakState>().repairOf("L1"), LeakRepair{});
    QCOMPARE(fakes->dialogs->openCount(), 0);
}

QTEST_MAIN(TestRepairs)
#include "test_repairs.moc"
