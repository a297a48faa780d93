#include "fake_services.h"
#include "page_test.h"
#include "sql.h"
#include "fixtures.h"
#include "pages/project/project_table_model.h"
#include "pages/project_detail/leak_editor.h"
#include "pages/project_detail/project_detail_page.h"
#include "pages/project_detail/work_list_flow.h"
#include "pages/widgets/text_form_field.h"
#include "report/work_list.h"
#include "report/xlsx_writer.h"
#include "state/stores.h"
#include "test_env.h"
#include "wait_task.h"

#include <QBuffer>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSemaphore>
#include <QUrl>
#include <QThreadPool>
#include <QtTest>


Q_DECLARE_METATYPE(LeakRepair)

// What became of the leaks after the survey: the repair state in the store and
// the database, the leak editor's fields, the page's counts, and the work list
// written for the maintenance team and read back.
class TestRepairs : public QObject, protected PageTest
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
    void datesAsSpreadsheetsWriteThem_data();
    void datesAsSpreadsheetsWriteThem();
    void mergesAgainstWhatWasExported_data();
    void mergesAgainstWhatWasExported();
    void workListOutAndBackThroughThePage();
    void workListFilesWaitForAWorker();
    void workListThroughLibreOffice();

private:

    void seed(const std::vector<Leak> &leaks)
    {
        waitTask(stores::get<ProjectState>().createProject(fixtures::project()));
        for (const Leak &leak : leaks)
            waitTask(stores::get<LeakState>().createLeakNoNotify(leak));
    }
    int countRows(const char *query) { return int(sql::count(env->dbPath(), QString::fromUtf8(query))); }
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
    // Dates as an American computer on 2026-06-01 reads them.
    static worklist::DateRule usRule() { return {QLocale(QLocale::English, QLocale::UnitedStates), QDate(2026, 6, 1)}; }
    static QHash<QString, worklist::Current> currentOf(const QHash<QString, LeakRepair> &repairs)
    {
        QHash<QString, worklist::Current> current;
        for (auto it = repairs.cbegin(); it != repairs.cend(); ++it)
            current.insert(it.key(), {it.value(), "T-" + it.key(), {}, {}});
        return current;
    }
    static worklist::ReadBack readBack(const QByteArray &csv, const QHash<QString, worklist::Current> &current,
                                       const QHash<QString, QHash<QString, LeakRepair>> &exported = {},
                                       const worklist::DateRule &rule = usRule())
    {
        QBuffer in;
        in.setData(csv);
        in.open(QIODevice::ReadOnly);
        return worklist::merge(worklist::readCsv(in, current, rule), current, exported);
    }
};

void TestRepairs::init()
{
    startPage();
}

void TestRepairs::cleanup()
{
    finishPage();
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
    const RepairProgress progress = reloaded.repairProgress("P1");
    QCOMPARE((std::array<int, 3>{progress.open, progress.repaired, progress.verified}), (std::array<int, 3>{1, 1, 1}));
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
    // One rule with the work list: the first day a repair may carry is kept,
    // a comment is stored without surrounding blanks, an open leak keeps no date.
    editor->repairDateEdit()->setDate(QDate(2000, 1, 1));
    editor->repairCommentField()->setText("  seal replaced \n");
    QCOMPARE(editor->repair(), repair(LeakRepair::State::Repaired, QDate(2000, 1, 1), "seal replaced"));
    QCOMPARE(editor->repairDateEdit()->maximumDate(), LeakRepair::latestDay(QDate::currentDate()));
    editor->repairStateBox()->setCurrentIndex(editor->repairStateBox()->findText("open"));
    QCOMPARE(editor->repair(), repair(LeakRepair::State::Open, {}, "seal replaced"));
    editor->repairStateBox()->setCurrentIndex(editor->repairStateBox()->findText("repaired"));
    fakes->dialogs->pressNext("Ok");
    waitTask(page.saveLeak("L1"));
    QCOMPARE(leaks.repairOf("L1"), repair(LeakRepair::State::Repaired, QDate::currentDate(), "seal replaced"));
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
    const QHash<QString, LeakRepair> repairs{
        {"L2", {LeakRepair::State::Repaired, QDate(2026, 1, 5), "@sum"}},
        {"L3", {LeakRepair::State::Verified, QDate(2026, 1, 6), "'=A1 is the valve"}}};
    const auto rows = worklist::rowsOf(project, leaks, [&](const QString &id) { return repairs.value(id); });
    QCOMPARE(rows.size(), size_t(3));
    QCOMPARE(rows[0].leakId, QStringLiteral("L2"));
    const QByteArray csv = worklist::toCsv(rows, "E-1");
    QVERIFY(csv.startsWith("\xEF\xBB\xBF\"Leak ID\",\"Tag\""));
    const QString text = QString::fromUtf8(csv);
    QVERIFY(text.contains(QStringLiteral("\"L2\",\"压缩-1\",\"Hall \"\"B\"\", west\",\"Line 1\",2,")));
    QVERIFY(text.contains(QStringLiteral(",\"repaired\",\"2026-01-05\",\"'@sum\",\"E-1\"\r\n")));
    QVERIFY(text.contains(QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\")\"")));
    QVERIFY(text.contains(QStringLiteral("\"'+A\"")));
    // A comment that begins with an apostrophe of its own keeps it.
    QVERIFY(text.contains(QStringLiteral("\"''=A1 is the valve\"")));
    QVERIFY(!text.contains(QStringLiteral("\"X\"")));
    // Read back as written: nothing changes, the added apostrophes are not kept.
    QHash<QString, worklist::Current> current;
    for (const auto &row : rows)
        current.insert(row.leakId, {row.repair, row.tag, row.location, row.group});
    QBuffer in;
    in.setData(csv);
    in.open(QIODevice::ReadOnly);
    const worklist::Parsed parsed = worklist::readCsv(in, current, usRule());
    QCOMPARE(parsed.exportIds, QSet<QString>{"E-1"});
    for (const worklist::FileRow &row : parsed.rows)
        QCOMPARE(row.repair, repairs.value(row.leakId));
    QVERIFY(worklist::merge(parsed, current, {}).changes.empty());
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
    const QString longComment = QString(40000, QChar(0x963F)) + "end";
    const auto rows = worklist::rowsOf(fixtures::project(), leaks, [&](const QString &id) {
        return id == "L2" ? LeakRepair{LeakRepair::State::Repaired, QDate(2026, 5, 4), longComment} : LeakRepair{};
    });
    const worklist::XlsxNotes notes = worklist::writeXlsx(rows, path, "Plant [North]: 2026/1", "E-1");
    // Longer than a cell holds: cut, and said so, never left empty.
    QCOMPARE(notes.cutCells, QStringList{"压缩"});
    QCOMPARE(QDir(env->docPath()).entryList({"*.part"}, QDir::Files | QDir::Hidden), QStringList());
    QProcess unzip;
    unzip.start("unzip", {"-p", path, "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml", "xl/workbook.xml",
                          "xl/styles.xml"});
    QVERIFY(unzip.waitForFinished(30000));
    QCOMPARE(unzip.exitCode(), 0);
    const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
    QVERIFY(xml.contains(QStringLiteral("<t>=1+1</t>")));
    QVERIFY(xml.contains(QStringLiteral("<t>压缩</t>")));
    QVERIFY(xml.contains(QStringLiteral("<v>250.5</v>")));
    QVERIFY(xml.contains(QStringLiteral("<t>E-1</t>")));
    QVERIFY2(!xml.contains(QStringLiteral("<f>")), "a cell holds a formula");
    QVERIFY(xml.contains(QStringLiteral("name=\"Plant  North   2026 1\"")));
    // The date is a date cell (days since 1899-12-30) shown as year-month-day.
    QVERIFY(xml.contains(QStringLiteral("formatCode=\"yyyy-mm-dd\"")));
    QVERIFY2(xml.contains(QStringLiteral("<v>%1</v>").arg(QDate(1899, 12, 30).daysTo(QDate(2026, 5, 4)))), qPrintable(xml.left(3000)));
    QVERIFY(xml.contains(QString(32766, QChar(0x963F)) + QChar(0x2026) + "</t>"));
    // A folder that cannot take the file: an error naming it, the old file kept.
    const QString missing = QDir(env->docPath()).filePath("gone/list.xlsx");
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, worklist::writeXlsx(rows, missing, "x", "E-1"));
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
    QTest::newRow("title twice") << QByteArray("Leak ID,State,Date,Comment,comment\r\nL1,open,,,\r\n")
                                 << "has the column \"comment\" twice";
    QTest::newRow("shifted column") << QByteArray(header + "L1,T,repaired,,ok\r\nL2,T,extra,repaired,,ok\r\n")
                                    << "Row 3 of the work list: it has 6 cells where the header has 5";
    QTest::newRow("unknown leak") << QByteArray(header + "L1,T,repaired,,\r\nL9,T,repaired,,\r\n") << "Row 3 of the work list: the leak id \"L9\"";
    QTest::newRow("unknown state") << QByteArray(header + "L1,T,fixed,,\r\n") << "the state \"fixed\" is none of";
    QTest::newRow("empty state") << QByteArray(header + "L1,T,,,\r\n") << "the state \"\" is none of";
    QTest::newRow("other date order") << QByteArray(header + "L1,T,repaired,31/03/2026,\r\n") << "the date \"31/03/2026\" is neither";
    QTest::newRow("german date here") << QByteArray(header + "L1,T,repaired,04.05.26,\r\n") << "the date \"04.05.26\" is neither";
    QTest::newRow("no such day") << QByteArray(header + "L1,T,repaired,2026-02-30,\r\n") << "the date \"2026-02-30\"";
    QTest::newRow("before 2000") << QByteArray(header + "L1,T,repaired,1999-12-31,\r\n") << "is before 2000-01-01";
    QTest::newRow("two-digit year in the past") << QByteArray(header + "L1,T,repaired,5/4/99,\r\n") << "(2099-05-04) is before";
    QTest::newRow("over a year ahead") << QByteArray(header + "L1,T,repaired,2027-06-02,\r\n") << "more than a year from today";
    QTest::newRow("twice") << QByteArray(header + "L1,T,repaired,,\r\nL1,T,open,,\r\n") << "listed twice";
    QTest::newRow("open quote") << QByteArray(header + "L1,T,repaired,,\"never closed\r\n") << "quote mark is missing";
    // Saved in a Windows code page: what it had no place for became "?".
    QTest::newRow("code page tag") << QByteArray("Leak ID,Tag,State,Date,Comment\r\nL2,??-7,repaired,,\r\n")
                                   << "Row 2 of the work list: the tag \"??-7\" stands for \"阀门-7\"";
    QTest::newRow("code page location") << QByteArray("Leak ID,Location,State,Date,Comment\r\nL2,Halle ?,open,,\r\n")
                                        << "the location \"Halle ?\" stands for \"Halle 北\"";
    QTest::newRow("code page comment") << QByteArray("Leak ID,State,Date,Comment\r\nL2,repaired,,?????\r\n")
                                       << "Save it as \"CSV UTF-8\"";
}

void TestRepairs::readBackRefusesBadFilesWhole()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, reason);
    QHash<QString, worklist::Current> current = currentOf({{"L1", {}}, {"L2", {}}});
    current["L2"].tag = "阀门-7";
    current["L2"].location = "Halle 北";
    current["L2"].repair.comment = "阀门已更换";
    try {
        readBack(csv, current);
        QFAIL("the work list was taken");
    } catch (const worklist::Refused &e) {
        const QString message = QString::fromUtf8(e.what());
        QVERIFY2(message.contains(reason), qPrintable(message));
        QVERIFY2(message.contains("CSV UTF-8") || !QString(QTest::currentDataTag()).startsWith("code page"),
                 qPrintable(message));
    }
}

void TestRepairs::readBackAcceptsWhatSpreadsheetsWrite()
{
    const QHash<QString, LeakRepair> repairs{
        {"L1", {}}, {"L2", {}}, {"L3", {LeakRepair::State::Repaired, QDate(2026, 1, 1), "done"}}, {"L4", {}},
        {"L5", {LeakRepair::State::Repaired, {}, "?"}}};
    // Semicolons, no byte order mark, LF endings, other columns moved or gone,
    // spaces and case in the states, a formula taken as text, a blank line,
    // a comment over two lines, a question mark that is one.
    const QByteArray csv = "Comment;STATE;Flow;Date;leak id\n"
                           "=HYPERLINK(\"http://x\");Repaired ;12,5;2026-03-31;L1\n"
                           "\n"
                           "\"two\nlines\";verified;;;L2\n"
                           "done; open ;;2026-01-01;L3\n"
                           ";open;;;L4\n"
                           "? ;repaired;;;L5\n";
    const worklist::ReadBack read = readBack(csv, currentOf(repairs));
    QCOMPARE(read.changes.size(), size_t(2));
    QCOMPARE(read.changes[0].after,
             (LeakRepair{LeakRepair::State::Repaired, QDate(2026, 3, 31), "=HYPERLINK(\"http://x\")"}));
    QCOMPARE(read.changes[1].after, (LeakRepair{LeakRepair::State::Verified, {}, "two\nlines"}));
    // Back to open, as a list of no known export says: taken only on request.
    QCOMPARE(read.conflicts.size(), size_t(1));
    QCOMPARE(read.conflicts[0].after, (LeakRepair{LeakRepair::State::Open, {}, "done"}));
    QCOMPARE(worklist::reopenedTags(read.conflicts), QStringList{"T-L3"});
    QCOMPARE(read.summary(), QStringLiteral("1 leak repaired, 1 leak verified, 1 date, 2 comments"));
}

void TestRepairs::datesAsSpreadsheetsWriteThem_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QDate>("day");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    QTest::newRow("ISO") << de << "2026-05-04" << QDate(2026, 5, 4);
    QTest::newRow("first day") << us << "2000-01-01" << QDate(2000, 1, 1);
    QTest::newRow("US short") << us << "5/4/26" << QDate(2026, 5, 4);
    QTest::newRow("US leading zeros") << us << "05/04/26" << QDate(2026, 5, 4);
    QTest::newRow("US four-digit year") << us << "5/4/2026" << QDate(2026, 5, 4);
    QTest::newRow("German short") << de << "04.05.26" << QDate(2026, 5, 4);
    QTest::newRow("German no zeros") << de << " 4.5.2026 " << QDate(2026, 5, 4);
    QTest::newRow("German in US") << us << "04.05.26" << QDate();
    QTest::newRow("US in Germany") << de << "5/4/26" << QDate();
    QTest::newRow("a year ahead") << de << "2027-06-01" << QDate(2027, 6, 1);
    QTest::newRow("a day later") << de << "02.06.27" << QDate();
}

void TestRepairs::datesAsSpreadsheetsWriteThem()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, cell);
    QFETCH(QDate, day);
    const worklist::DateRule rule{locale, QDate(2026, 6, 1)};
    if (day.isValid()) {
        QCOMPARE(worklist::dayOf(cell, rule), day);
    } else {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, worklist::dayOf(cell, rule));
    }
}

void TestRepairs::mergesAgainstWhatWasExported_data()
{
    // What the export wrote, what the project holds now, what the list says;
    // what Apply writes, and whether the leak is a conflict (then `after` is
    // the list's value, written only when the user takes it).
    QTest::addColumn<LeakRepair>("exported");
    QTest::addColumn<LeakRepair>("here");
    QTest::addColumn<LeakRepair>("file");
    QTest::addColumn<LeakRepair>("after");
    QTest::addColumn<bool>("conflict");
    const LeakRepair open;
    const LeakRepair fixedA{LeakRepair::State::Repaired, QDate(2026, 5, 4), "valve swapped"};
    const LeakRepair fixedB{LeakRepair::State::Repaired, QDate(2026, 5, 6), "new hose"};
    const LeakRepair noted{LeakRepair::State::Open, {}, "seal ordered"};
    QTest::newRow("stale copy: nothing") << open << fixedA << open << fixedA << false;
    QTest::newRow("team's change") << open << open << fixedA << fixedA << false;
    QTest::newRow("same change both places") << open << fixedA << fixedA << fixedA << false;
    QTest::newRow("both changed") << open << fixedA << fixedB << fixedB << true;
    QTest::newRow("reopened by the team") << fixedA << fixedA << open << open << false;
    QTest::newRow("reopened here, list stale") << fixedA << open << fixedA << open << false;
    QTest::newRow("comment changed both places") << open << fixedA << noted << noted << true;
    QTest::newRow("reopened here, verified in the list")
        << fixedA << LeakRepair{LeakRepair::State::Open, {}, "valve swapped"}
        << LeakRepair{LeakRepair::State::Verified, QDate(2026, 5, 4), "valve swapped"}
        << LeakRepair{LeakRepair::State::Verified, QDate(2026, 5, 4), "valve swapped"} << true;
    // Cut to a spreadsheet cell's size on the way, by our XLSX or the program.
    const QString longText = QString(40000, QLatin1Char('x'));
    const LeakRepair longComment{LeakRepair::State::Open, {}, longText};
    QTest::newRow("comment cut in the XLSX")
        << longComment << longComment
        << LeakRepair{LeakRepair::State::Repaired, QDate(2026, 5, 4), longText.left(32766) + QChar(0x2026)}
        << LeakRepair{LeakRepair::State::Repaired, QDate(2026, 5, 4), longText} << false;
    QTest::newRow("comment cut by the program")
        << longComment << longComment << LeakRepair{LeakRepair::State::Open, {}, longText.left(32767)} << longComment
        << false;
    QTest::newRow("only the comment, elsewhere state") << open << LeakRepair{LeakRepair::State::Repaired, QDate(2026, 5, 4), {}}
                                                       << noted
                                                       << LeakRepair{LeakRepair::State::Repaired, QDate(2026, 5, 4), "seal ordered"}
                                                       << false;
    QTest::newRow("blanks around a stored comment") << LeakRepair{LeakRepair::State::Open, {}, " seal "}
                                                    << LeakRepair{LeakRepair::State::Open, {}, " seal "}
                                                    << LeakRepair{LeakRepair::State::Open, {}, "seal"}
                                                    << LeakRepair{LeakRepair::State::Open, {}, "seal"} << false;
}

void TestRepairs::mergesAgainstWhatWasExported()
{
    QFETCH(LeakRepair, exported);
    QFETCH(LeakRepair, here);
    QFETCH(LeakRepair, file);
    QFETCH(LeakRepair, after);
    QFETCH(bool, conflict);
    const auto current = currentOf({{"L1", here}});
    worklist::Parsed parsed;
    parsed.rows.push_back({"L1", file, "E-1"});
    const worklist::ReadBack read = worklist::merge(parsed, current, {{"E-1", {{"L1", exported}}}});
    const std::vector<worklist::Change> &list = conflict ? read.conflicts : read.changes;
    const std::vector<worklist::Change> &other = conflict ? read.changes : read.conflicts;
    QVERIFY(other.empty());
    if (after == here.normalised()) {
        QVERIFY(list.empty());
        return;
    }
    QCOMPARE(list.size(), size_t(1));
    QCOMPARE(list[0].after, after);
    QCOMPARE(list[0].tag, QStringLiteral("T-L1"));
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

    // An old copy of the same export, imported after the filled one, changes
    // only what its crew changed: L2 and L3 stay repaired.
    QStringList stale = csv.split("\r\n", Qt::SkipEmptyParts);
    stale[3].replace("\"open\",\"\",\"\"", "\"open\",\"\",\"checked, tight\"");
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(stale.join("\r\n").toUtf8());
    out.close();
    fakes->choosers->answerNextFile(platform::PickedFile::fromPath(filled));
    fakes->dialogs->pressNext("Apply");
    fakes->dialogs->pressNext("Ok");
    waitTask(page.importWorkList());
    QCOMPARE(fakes->dialogs->messages().at(fakes->dialogs->messages().size() - 2).content,
             QStringLiteral("The work list changes 1 leak: 1 comment. Apply the changes?"));
    QCOMPARE(stores::get<LeakState>().repairOf("L2"),
             (LeakRepair{LeakRepair::State::Repaired, QDate(2026, 5, 4), "valve swapped"}));
    QCOMPARE(stores::get<LeakState>().repairOf("L1"), (LeakRepair{LeakRepair::State::Open, {}, "checked, tight"}));

    // From a newer export, a crew sets L2 back to open and gives L3 a
    // comment, while L3 got another one here: L2 is listed as back to open,
    // L3 as a conflict, left alone unless the list's values are taken.
    fakes->dialogs->pressNext("Ok");
    waitTask(page.exportWorkList());
    QVERIFY(csvFile.open(QIODevice::ReadOnly));
    QStringList newer = QString::fromUtf8(csvFile.readAll()).split("\r\n", Qt::SkipEmptyParts);
    csvFile.close();
    newer[1].replace("\"repaired\",\"2026-05-04\",\"valve swapped\"", "\"open\",\"\",\"\"");
    newer[2].replace("\"repaired\",\"2026-05-05\",\"\"", "\"repaired\",\"2026-05-05\",\"not found\"");
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(newer.join("\r\n").toUtf8());
    out.close();
    waitTask(stores::get<LeakState>().setRepairs({{"L3", {LeakRepair::State::Repaired, QDate(2026, 5, 5), "re-checked"}}}));
    fakes->choosers->answerNextFile(platform::PickedFile::fromPath(filled));
    fakes->dialogs->pressNext("cancel");
    waitTask(page.importWorkList());
    QCOMPARE(fakes->dialogs->lastMessage().buttons, (QStringList{"Apply", "Apply with the work list's values", "cancel"}));
    QCOMPARE(fakes->dialogs->lastMessage().content,
             QStringLiteral("The work list changes 1 leak: 1 leak open again, 1 date, 1 comment.\n\nBack to open: B.\n\n"
                            "Changed on this computer since the export and differently in the work list, so left as "
                            "they are unless you apply with the work list's values: C.\n\nApply the changes?"));
    // A change made while the preview is shown stops the import.
    fakes->choosers->answerNextFile(platform::PickedFile::fromPath(filled));
    auto pending = page.importWorkList();
    QTRY_COMPARE(fakes->dialogs->openTitles(), QStringList{"Import work list"});
    waitTask(stores::get<LeakState>().setRepairs({{"L1", LeakRepair{}}}));
    fakes->dialogs->pressNext("Ok");
    fakes->dialogs->press("Apply with the work list's values");
    waitTask(std::move(pending));
    QCOMPARE(fakes->dialogs->lastMessage().title, QStringLiteral("Import work list error"));
    QVERIFY(fakes->dialogs->lastMessage().content.contains("changed while the work list was shown"));
    QCOMPARE(stores::get<LeakState>().repairOf("L3").comment, QStringLiteral("re-checked"));
    QCOMPARE(stores::get<LeakState>().repairOf("L2").state, LeakRepair::State::Repaired);
    // Taken on purpose.
    fakes->choosers->answerNextFile(platform::PickedFile::fromPath(filled));
    fakes->dialogs->pressNext("Apply with the work list's values");
    fakes->dialogs->pressNext("Ok");
    waitTask(page.importWorkList());
    QCOMPARE(stores::get<LeakState>().repairOf("L3"), (LeakRepair{LeakRepair::State::Repaired, QDate(2026, 5, 5), "not found"}));
    QCOMPARE(stores::get<LeakState>().repairOf("L2"), LeakRepair{});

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
    // The latest 20 exports of a project are kept.
    for (int i = 0; i < 21; ++i)
        waitTask(stores::get<LeakState>().recordWorkListExport(QString::number(i), "P1", {{"L1", LeakRepair{}}}));
    QCOMPARE(countRows("SELECT count(DISTINCT export_id) FROM work_list_export"), 20);
    QCOMPARE(countRows("SELECT count(*) FROM work_list_export WHERE export_id = '20'"), 1);
    // Deleting the project takes what its exports wrote with it.
    waitTask(stores::get<ProjectState>().deleteProject(fixtures::project()));
    QCOMPARE(countRows("SELECT count(*) FROM work_list_export"), 0);
    QCOMPARE(fakes->dialogs->openCount(), 0);
}

// Every worker of the pool busy until it is destroyed.
class HeldWorkers
{
public:
    HeldWorkers()
    {
        for (int i = 0; i < m_count; ++i)
            QThreadPool::globalInstance()->start([released = m_released] { released->acquire(); });
    }
    ~HeldWorkers() { m_released->release(m_count); }

private:
    const int m_count = QThreadPool::globalInstance()->maxThreadCount();
    // Shared with the workers, which may wake after this is gone.
    const std::shared_ptr<QSemaphore> m_released = std::make_shared<QSemaphore>();
};

void TestRepairs::workListFilesWaitForAWorker()
{
    // The lists are written and read on a worker: with none free, the export
    // has written nothing and the import shown nothing while the window goes on.
    seed({fixtures::leak("L1")});
    MyProjectDetailPage page(fixtures::project());
    const QString csv = QDir(env->docPath()).filePath(work_list_flow::baseName(fixtures::project()) + ".csv");
    auto held = std::make_unique<HeldWorkers>();
    fakes->dialogs->pressNext("Ok");
    QCoro::Task<> exporting = page.exportWorkList();
    QCoreApplication::processEvents();
    QVERIFY(!QFile::exists(csv));
    held.reset();
    waitTask(std::move(exporting));
    QVERIFY(QFile::exists(csv));

    held = std::make_unique<HeldWorkers>();
    fakes->choosers->answerNextFile(platform::PickedFile::fromPath(csv));
    fakes->dialogs->pressNext("Ok");
    QCoro::Task<> importing = page.importWorkList();
    QCoreApplication::processEvents();
    QCOMPARE(fakes->dialogs->messages().size(), 1);
    held.reset();
    waitTask(std::move(importing));
    QCOMPARE(fakes->dialogs->lastMessage().content, QStringLiteral("The work list changes nothing in this project."));
}

void TestRepairs::workListThroughLibreOffice()
{
    // LibreOffice Calc, headless, with a profile of its own: the team fills in
    // the XLSX and saves it as CSV, or opens the CSV and saves it again.
    Leak tagged = leakCosting("L2", 300, "阀门-2");
    tagged.location = "Halle 北";
    seed({leakCosting("L1", 100, "A"), tagged, leakCosting("L3", 200, "=C")});
    waitTask(stores::get<LeakState>().setRepairs(
        {{"L2", {LeakRepair::State::Repaired, QDate(2026, 5, 4), "阀门已更换"}},
         {"L3", {LeakRepair::State::Verified, QDate(2026, 5, 6), "'quoted' seal, -2 bar"}}}));
    MyProjectDetailPage page(fixtures::project());
    fakes->dialogs->pressNext("Ok");
    waitTask(page.exportWorkList());
    const QString base = QDir(env->docPath()).filePath(work_list_flow::baseName(fixtures::project()));
    const QString calcDir = QDir(env->docPath()).filePath("calc");
    const auto calc = [&](const QString &input, const QStringList &filterOptions) {
        QProcess soffice;
        soffice.setProcessChannelMode(QProcess::MergedChannels);
        soffice.start("soffice", QStringList{"--headless", "--norestore",
                                             "-env:UserInstallation=" + QUrl::fromLocalFile(calcDir + "/profile").toString()}
                                     + filterOptions
                                     + QStringList{"--convert-to", "csv:Text - txt - csv (StarCalc):59,34,76,1",
                                                   "--outdir", calcDir + "/out", input});
        if (!soffice.waitForFinished(300000))
            soffice.kill();
        const QString out = calcDir + "/out/" + QFileInfo(input).completeBaseName() + ".csv";
        if (!QFile::exists(out))
            qWarning("%s", soffice.readAll().constData());
        return out;
    };
    const auto importFile = [&](const QString &path) {
        fakes->choosers->answerNextFile(platform::PickedFile::fromPath(path));
        waitTask(page.importWorkList());
        return fakes->dialogs->lastMessage().content;
    };

    // The XLSX saved as CSV: dates, texts in any script, the export id come
    // back as written; nothing changes.
    const QString fromXlsx = calc(base + ".xlsx", {});
    QVERIFY(QFile::exists(fromXlsx));
    fakes->dialogs->pressNext("Ok");
    QCOMPARE(importFile(fromXlsx), QStringLiteral("The work list changes nothing in this project."));

    // The CSV with the team's entries, opened and saved again (semicolons).
    QFile csvFile(base + ".csv");
    QVERIFY(csvFile.open(QIODevice::ReadOnly));
    QString csv = QString::fromUtf8(csvFile.readAll());
    csvFile.close();
    csv.replace("\"open\",\"\",\"\"", "\"repaired\",\"2026-05-07\",\"'=1+1 is no formula\"");
    const QString filled = QDir(env->docPath()).filePath("filled.csv");
    QFile out(filled);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(csv.toUtf8());
    out.close();
    const QString resaved = calc(filled, {"--infilter=CSV:44,34,76,1"});
    QVERIFY(QFile::exists(resaved));
    fakes->dialogs->pressNext("Apply");
    fakes->dialogs->pressNext("Ok");
    importFile(resaved);
    QCOMPARE(fakes->dialogs->messages().at(fakes->dialogs->messages().size() - 2).content,
             QStringLiteral("The work list changes 1 leak: 1 leak repaired, 1 date, 1 comment. Apply the changes?"));
    const LeakState &leaks = stores::get<LeakState>();
    QCOMPARE(leaks.repairOf("L1"), (LeakRepair{LeakRepair::State::Repaired, QDate(2026, 5, 7), "=1+1 is no formula"}));
    QCOMPARE(leaks.repairOf("L2"), (LeakRepair{LeakRepair::State::Repaired, QDate(2026, 5, 4), "阀门已更换"}));
    QCOMPARE(leaks.repairOf("L3").comment, QStringLiteral("'quoted' seal, -2 bar"));
}

QTEST_MAIN(TestRepairs)
#include "test_repairs.moc"
