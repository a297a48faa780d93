/*
 * Runs the PDF report flow from its three entrances, the page's button, a leak editor's button and
 * a bare ReportRequest, against faked dialogs and file opening. A test seeds the stores, queues
 * the answers to the dialogs, starts the flow, then checks the dialogs shown, the console lines,
 * the documents folder and the text or images of the written PDF. The answers must be queued
 * before the flow starts, because a dialog takes its answer from that queue. The last parts cover
 * a team server whose files must first reach the computer that makes the report.
 */
#include "fake_services.h"
#include "page_test.h"
#include "fixtures.h"
#include "pg_cluster.h"
#include "state/survey_import.h"
#include "pages/project_detail/leak_editor.h"
#include "pages/project_detail/leak_list_section.h"
#include "pages/project_detail/memo_button.h"
#include "pages/project_detail/project_detail_page.h"
#include "pages/project_detail/report_flow.h"
#include "poppler.h"
#include "state/stores.h"
#include "test_env.h"
#include "wait_task.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QtTest>

#include <ctime>

// "Generate PDF" on the project detail page: checks, dialogs, file name and
// print selection, with the real report written into a temporary documents folder.
class TestReportFlow : public QObject, protected PageTest
{
    Q_OBJECT


    void seed(const Project &project, const Customer &customer, const ServiceCompany &company)
    {
        // Each step is waited for, so the records are complete in the stores before a page or
        // request reads them.
        waitTask(stores::get<ProjectState>().createProject(project));
        for (const QString &id : {QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3")})
            waitTask(stores::get<LeakState>().createLeakNoNotify(fixtures::leak(id)));
        waitTask(stores::get<CustomerState>().createCustomer(customer));
        waitTask(stores::get<ServiceCompanyState>().createServiceCompany(company));
    }

    // Gives bare file names, read afresh from the folder on each call; callers put docPath() in
    // front to get a path.
    QStringList reports() const
    {
        return QDir(env->docPath()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    }

    // Progress dialog first, every message dialog on top of it, none left open.
    void verifyDialogsClosed()
    {
        // A failed check in here returns from this helper only: the test is marked as failed, but
        // its caller goes on with the next line.
        const auto shown = fakes->dialogs->shown();
        QVERIFY(!shown.isEmpty());
        QVERIFY(shown[0].kind == FakeDialogs::Kind::Progress);
        QCOMPARE(shown[0].title, QStringLiteral("Generate PDF report ..."));
        // In the row "Open fails" two messages appear, both at depth 1: the success message is
        // closed before the error opens, so messages never pile up on each other.
        for (const auto &dialog : fakes->dialogs->messages())
            QCOMPARE(dialog.depth, 1);
        QCOMPARE(fakes->dialogs->openCount(), 0);
    }

private slots:
    void initTestCase()
    {
        // The report's file name holds a date and time. fileNameAndPrintSelection expects
        // 2021-05-03 00_00_00, which is 1620000000 seconds read as UTC; another time zone would
        // shift it.
        qputenv("TZ", "UTC");
        tzset();
    }

    // QtTest calls this before each test function and each data row, so a row of dialogPaths can
    // count the PDF files without meeting those of the row before.
    void init()
    {
        startPage();
    }

    void cleanup()
    {
        finishPage();
    }

    // Titles are compared in full and in order, lastContent only as a part. Written and opened are
    // separate columns because a report can be on disk although opening it failed.
    void dialogPaths_data()
    {
        QTest::addColumn<QString>("customerName");
        QTest::addColumn<QString>("customerAddress");
        QTest::addColumn<QString>("companyName");
        QTest::addColumn<QString>("companyAddress");
        QTest::addColumn<QString>("projectName");
        QTest::addColumn<QString>("createAt");
        QTest::addColumn<QStringList>("presses"); // button per message dialog; "" clicks beside it
        QTest::addColumn<QString>("openError");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("lastContent"); // part of the last dialog's content
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("opened");

        const QString ok = "1 Main Street", plant = "Plant P1", stamp = "1620000000";
        const QString success = "Generated PDF report for project: Plant P1";
        const QString fields = "name or address1 can not be empty!";
        // Customer and company both lack a name, yet only the customer dialog is expected: the
        // customer is checked first and a failed check ends the flow.
        QTest::newRow("customer and company without name") << "" << ok << "" << ok << plant << stamp
            << QStringList{"yes"} << "" << QStringList{"Customer info error"} << fields << false << false;
        QTest::newRow("customer without address1, closed beside") << "ACME" << "" << "LH" << ok << plant << stamp
            << QStringList{""} << "" << QStringList{"Customer info error"} << fields << false << false;
        QTest::newRow("company without address1") << "ACME" << ok << "LH" << "" << plant << stamp
            << QStringList{"yes"} << "" << QStringList{"Service Company info error"} << fields << false << false;
        // The checks refuse an empty text, not a blank one: a single space in all four fields
        // still gives a report.
        QTest::newRow("blanks pass the checks") << " " << " " << " " << " " << plant << stamp
            << QStringList{"Ok"} << "" << QStringList{success} << "Output: " << true << false;
        // The fraction gets past the field checks and fails later, while the report is being made;
        // the error then shows in a dialog and no file is left.
        QTest::newRow("create_at with a fraction") << "ACME" << ok << "LH" << ok << plant << "1620000000.5"
            << QStringList{"Ok"} << "" << QStringList{"Generate PDF Error"} << "FormatException" << false << false;
        // The project name becomes part of the file name, so a slash in it ends in an error
        // instead of a file in some subfolder.
        QTest::newRow("name with a slash") << "ACME" << ok << "LH" << ok << "A/B" << stamp
            << QStringList{"Ok"} << "" << QStringList{"Generate PDF Error"} << "\"/\"" << false << false;
        QTest::newRow("success, Ok") << "ACME" << ok << "LH" << ok << plant << stamp
            << QStringList{"Ok"} << "" << QStringList{success} << "Output: " << true << false;
        QTest::newRow("success, closed beside") << "ACME" << ok << "LH" << ok << plant << stamp
            << QStringList{""} << "" << QStringList{success} << "Output: " << true << false;
        QTest::newRow("success, Open") << "ACME" << ok << "LH" << ok << plant << stamp
            << QStringList{"Open"} << "" << QStringList{success} << "Output: " << true << true;
        // Two presses for two dialogs: Open closes the success message, the failed opening brings
        // the error, Ok closes that. The report stays on disk.
        QTest::newRow("Open fails") << "ACME" << ok << "LH" << ok << plant << stamp
            << QStringList{"Open", "Ok"} << "No viewer for PDF" << QStringList{success, "Open PDF Error"}
            << "No viewer for PDF" << true << false;
    }
    void dialogPaths()
    {
        QFETCH(QString, customerName);
        QFETCH(QString, customerAddress);
        QFETCH(QString, companyName);
        QFETCH(QString, companyAddress);
        QFETCH(QString, projectName);
        QFETCH(QString, createAt);
        QFETCH(QStringList, presses);
        QFETCH(QString, openError);
        QFETCH(QStringList, titles);
        QFETCH(QString, lastContent);
        QFETCH(bool, written);
        QFETCH(bool, opened);

        // The same altered project goes into the stores and to the page, so both hold the values
        // of the row.
        Project project = fixtures::project();
        project.name = projectName;
        project.create_at = createAt;
        Customer customer = fixtures::customer();
        customer.name = customerName;
        customer.address1 = customerAddress;
        ServiceCompany company = fixtures::serviceCompany();
        company.name = companyName;
        company.address1 = companyAddress;
        seed(project, customer, company);
        if (!openError.isEmpty())
            fakes->files->error = openError;
        // Queued in the order the dialogs will come, one entry for each message dialog.
        for (const QString &press : presses) {
            if (press.isEmpty())
                fakes->dialogs->dismissNext();
            else
                fakes->dialogs->pressNext(press);
        }

        MyProjectDetailPage page(project);
        // Must exist before the flow starts, or the exception line checked below would be missed.
        ConsoleCapture console;
        waitTask(page.generatePdf());

        verifyDialogsClosed();
        QStringList shownTitles;
        for (const auto &dialog : fakes->dialogs->messages())
            shownTitles << dialog.title;
        QCOMPARE(shownTitles, titles);
        const auto last = fakes->dialogs->lastMessage();
        // Compared in part because the content can hold the path of the temporary folder or the
        // longer text of an exception.
        QVERIFY2(last.content.contains(lastContent), qPrintable(last.content));
        if (titles[0].endsWith(QLatin1String("info error")))
            QCOMPARE(last.buttons, QStringList{"yes"});
        // The comparison minds upper and lower case: "Generate PDF Error" and "Open PDF Error"
        // match, "Customer info error" does not. Only the matching ones come from an exception, so
        // only they are looked for on the console.
        if (titles.last().endsWith(QLatin1String("Error")) && !titles.last().contains(QLatin1String("info"))) {
            QCOMPARE(last.buttons, QStringList{"Ok"});
            QVERIFY(console.has(QStringLiteral("Exception: ") + last.content));
        }
        // Looks at the first message, not the last: after a failed opening the last one is the
        // error dialog, which has no Open button.
        if (titles[0] == QLatin1String("Generated PDF report for project: Plant P1"))
            QCOMPARE(fakes->dialogs->messages()[0].buttons, (QStringList{"Ok", "Open"}));
        QCOMPARE(reports().size(), written ? 1 : 0);
        QCOMPARE(fakes->files->opened.size(), opened ? 1 : 0);
        // Only read when a file was opened, since both lists may be empty otherwise. The opened
        // path must be that of the one report in the folder.
        if (opened)
            QCOMPARE(fakes->files->opened[0], env->docPath() + QLatin1Char('/') + reports()[0]);
    }

    // A leak editor's "Generate PDF" runs the same flow as the page's button.
    void editorButtonRunsTheReportFlow()
    {
        // Without a customer name the flow stops at its first check, which is enough to show that
        // the editor's button starts it, with no PDF to wait for.
        Customer customer = fixtures::customer();
        customer.name.clear();
        seed(fixtures::project(), customer, fixtures::serviceCompany());
        MyProjectDetailPage page(fixtures::project());
        fakes->dialogs->pressNext(QStringLiteral("yes"));
        page.editor(QStringLiteral("L2"))->generateButton()->click();
        // The click returns before the flow has ended. Waiting for the message alone would be too
        // early, as the progress dialog below it may still be open.
        QTRY_VERIFY(fakes->dialogs->messages().size() == 1 && fakes->dialogs->openCount() == 0);
        verifyDialogsClosed();
        QCOMPARE(fakes->dialogs->lastMessage().title, QStringLiteral("Customer info error"));
    }

    // The check box beside "Generate PDF" puts the summary in or leaves it out,
    // with the project's energy figures, and the choice outlives the page.
    void summaryBoxIsHonouredAndRemembered()
    {
        seed(fixtures::project(), fixtures::customer(), fixtures::serviceCompany());
        // The empty list leaves the leaks alone; only the energy figures are added, 5.0 as the
        // power per m³/min and 0.5 as the CO2 factor of the sums below.
        waitTask(stores::get<ProjectState>().updateProjectAndLeaks(fixtures::project(), {}, ProjectEnergy{5.0, 0.5}));
        LeakRepair repaired;
        repaired.state = LeakRepair::State::Repaired;
        waitTask(stores::get<LeakState>().setRepairs({{QStringLiteral("L2"), repaired}}));
        // All three rounds write to this one path, so each reads its text only after its own
        // dialogs have closed.
        const QString file = env->docPath() + QLatin1Char('/') + report_flow::reportFileName(fixtures::project());
        bool lastChoice = true; // on before any choice
        // Round one finds the box on and clears it, round two finds it still off and keeps it off,
        // round three finds it off and ticks it. The repeated false shows that an unticked box is
        // remembered too.
        for (const bool wanted : {false, false, true}) {
            // A new page for each round, the old one destroyed at the end of the loop body, so the
            // choice cannot survive in the widget itself.
            auto page = std::make_unique<MyProjectDetailPage>(fixtures::project());
            page->build();
            QCOMPARE(page->summaryBox()->isChecked(), lastChoice);
            page->summaryBox()->setChecked(wanted);
            lastChoice = wanted;
            fakes->dialogs->pressNext(QStringLiteral("Ok"));
            // The fake keeps the messages of earlier rounds, so the wait is for one more than
            // before the click, not for a fixed number.
            const int before = int(fakes->dialogs->messages().size());
            named<QPushButton>(page.get(), QStringLiteral("Generate PDF"))->click();
            // A real PDF is written here, which may take longer than the five seconds QTRY_VERIFY
            // allows by default.
            QTRY_VERIFY_WITH_TIMEOUT(int(fakes->dialogs->messages().size()) == before + 1
                                         && fakes->dialogs->openCount() == 0, 60000);
            const QString text = poppler::text(file);
            QCOMPARE(text.contains(QLatin1String("Summary and repair priorities")), wanted);
            if (wanted) {
                // 300 l/min = 0.3 m³/min × 5 kW per m³/min × 8000 h = 12000 kWh; × 0.5 kg/kWh.
                QVERIFY2(text.simplified().contains(QLatin1String("Electrical energy per year 12000 kWh/year")),
                         qPrintable(text));
                // 12000 kWh × 0.5 = 6000 kg, or 6.0 t. The 300 l/min behind it is the sum of all
                // three leaks, so the repaired L2 still counts here, though not in the priorities.
                QVERIFY(text.simplified().contains(QLatin1String("CO2 per year 6000 kg/year (6.0 t)")));
                // The repaired leak is left out of the repair priorities.
                QVERIFY(text.simplified().contains(
                    QLatin1String("1 leak is left out: it is already repaired or verified.")));
            }
        }
    }

    // A request alone makes the report: the records come from the stores, the
    // listed leaks are those it names, in its order, and a project that is
    // gone is said in a dialog.
    void runsFromARequestWithoutAPage()
    {
        seed(fixtures::project(), fixtures::customer(), fixtures::serviceCompany());
        ConsoleCapture console;

        fakes->dialogs->pressNext(QStringLiteral("Ok"));
        // No stored project has the id P9. This run comes first, while the folder is still empty,
        // so the check for no report means something.
        waitTask(report_flow::run(ReportRequest{QStringLiteral("P9"), {QStringLiteral("L1")}, false, std::nullopt}));
        QCOMPARE(fakes->dialogs->lastMessage().title, QStringLiteral("Generate PDF Error"));
        QCOMPARE(fakes->dialogs->lastMessage().content, QStringLiteral("Error, can not find the project"));
        QVERIFY(reports().isEmpty());

        fakes->dialogs->pressNext(QStringLiteral("Ok"));
        // An id without a leak is passed over without an error, and L3 before L1 tells the order
        // of the request from that of the stores.
        const QStringList ids{QStringLiteral("L3"), QStringLiteral("gone"), QStringLiteral("L1")};
        waitTask(report_flow::run(ReportRequest{QStringLiteral("P1"), ids, false, std::nullopt}));
        QCOMPARE(fakes->dialogs->lastMessage().title, QStringLiteral("Generated PDF report for project: Plant P1"));
        QCOMPARE(fakes->dialogs->openCount(), 0);
        // The capture covers both runs, so these two lines also show that the failed request
        // printed no leak.
        QCOMPARE(console.lines().filter(QRegularExpression(QStringLiteral("^Print "))),
                 (QStringList{"Print " + fixtures::leak("L3").toString(), "Print " + fixtures::leak("L1").toString()}));
        const QString file = env->docPath() + QLatin1Char('/') + report_flow::reportFileName(fixtures::project());
        const QString text = poppler::text(file);
        const qsizetype third = text.indexOf(QLatin1String("-L3"));
        // indexOf gives -1 for a missing text, and -1 would count as lying before L1; hence the
        // check for >= 0 first.
        QVERIFY(third >= 0 && third < text.indexOf(QLatin1String("-L1")));
        QVERIFY(!text.contains(QLatin1String("-L2")));
        QVERIFY(!text.contains(QLatin1String("Summary and repair priorities")));
    }

    // On a team server a computer that did not import the survey brings its
    // photos and memos from the server: the detail page shows them, the
    // report has them. The server out of reach: the report says so.
    void teamServerFilesReachAnotherComputer()
    {
        // Chosen before the restart and kept in scope to the end of the test, so the second
        // environment below works with the same server.
        const BackendChoice db(QStringLiteral("team server"));
        env->restart();
        QTemporaryDir survey;
        QDir().mkpath(survey.filePath("images"));
        QDir().mkpath(survey.filePath("voices"));
        // The unusual part is the size: 320 × 240 is how the photo is recognised among the images
        // of the PDF further down.
        QImage photo(320, 240, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        QVERIFY(photo.save(survey.filePath("images/a.png")));
        QFile memo(survey.filePath("voices/a.wav"));
        QVERIFY(memo.open(QIODevice::WriteOnly) && memo.write("RIFF memo") > 0);
        // Closing writes the buffered bytes to disk before the import reads the file.
        memo.close();
        Leak leak = fixtures::leak("L1");
        // Paths are relative to the survey folder. The second photo and memo are cleared, so
        // exactly two files have to travel.
        leak.image1_url = QStringLiteral("images/a.png");
        leak.image2_url.clear();
        leak.voice1_url = QStringLiteral("voices/a.wav");
        leak.voice2_url.clear();
        waitTask(survey_import::storeProject(fixtures::project()));
        QCOMPARE(waitTask(survey_import::storeLeaks(survey.path(), fixtures::project(), {leak}, {})).failure, QString());
        waitTask(stores::get<CustomerState>().createCustomer(fixtures::customer()));
        waitTask(stores::get<ServiceCompanyState>().createServiceCompany(fixtures::serviceCompany()));

        // Another computer, with a documents folder of its own.
        env = std::make_unique<TestEnv>();
        // The new environment has loaded nothing yet; what the page and the report find from here
        // on was read from the server.
        waitTask(stores::get<ProjectState>().getAllProject());
        waitTask(stores::get<LeakState>().getAllLeak());
        waitTask(stores::get<CustomerState>().getAllCustomer());
        waitTask(stores::get<ServiceCompanyState>().getAllServiceCompany());
        const QString here = env->appPath() + QStringLiteral("/storage/P1/");
        // Without this folder at the start, the files seen later can only have come from the
        // server.
        QVERIFY(!QFileInfo::exists(here));
        {
            // The page lives in this block only, so it is gone before the photo is deleted and
            // cannot be the one that fetches it again.
            MyProjectDetailPage page(fixtures::project());
            QTRY_VERIFY(QFileInfo::exists(here + "images/a.png") && QFileInfo::exists(here + "voices/a.wav"));
            // The import stored leak L1 of project P1 under the id L1_P1, so that is the id to ask
            // for.
            LeakEditor *editor = page.leakList()->editor(QStringLiteral("L1_P1"));
            QVERIFY(editor);
            QTRY_VERIFY(named<MemoButton>(editor, QStringLiteral("Memo 1"))->isPlayable());
        }
        // With the photo gone and no page open, the report run has to bring it back itself.
        QFile::remove(here + "images/a.png");
        fakes->dialogs->pressNext(QStringLiteral("Ok"));
        waitTask(report_flow::run(ReportRequest{QStringLiteral("P1"), {QStringLiteral("L1_P1")}, false, std::nullopt}));
        QCOMPARE(fakes->dialogs->lastMessage().title, QStringLiteral("Generated PDF report for project: Plant P1"));
        const QString file = env->docPath() + QLatin1Char('/') + report_flow::reportFileName(fixtures::project());
        int photos = 0;
        // Each comparison adds 0 or 1, so other images in the PDF do not count.
        for (const poppler::Image &image : poppler::images(file))
            photos += image.width == 320 && image.height == 240;
        QCOMPARE(photos, 1);

        // The old report must go, or the last check would find it. The photo must go as well: the
        // run before fetched it again, and the report needs something to fetch for the stopped
        // server to matter.
        QFile::remove(file);
        QFile::remove(here + "images/a.png");
        PgCluster &cluster = PgCluster::shared();
        cluster.stop();
        // Starts the shared cluster again however the test ends, also when a failed check returns
        // early. Being declared after db, the guard runs before db is destroyed, so the server is
        // up by then.
        auto restart = qScopeGuard([&] { cluster.start(); });
        fakes->dialogs->pressNext(QStringLiteral("Ok"));
        waitTask(report_flow::run(ReportRequest{QStringLiteral("P1"), {QStringLiteral("L1_P1")}, false, std::nullopt}));
        QCOMPARE(fakes->dialogs->lastMessage().title, QStringLiteral("Generate PDF Error"));
        QVERIFY2(fakes->dialogs->lastMessage().content.startsWith("The pictures and memos could not be brought from the team server"),
                 qPrintable(fakes->dialogs->lastMessage().content));
        QCOMPARE(fakes->dialogs->openCount(), 0);
        QVERIFY(reports().isEmpty());
    }

    void fileNameAndPrintSelection()
    {
        seed(fixtures::project(), fixtures::customer(), fixtures::serviceCompany());
        MyProjectDetailPage page(fixtures::project());
        // Unticked before the first click; both runs must then leave L2 out.
        page.leakList()->setLeakPrinted(QStringLiteral("L2"), false);
        ConsoleCapture console;

        // Through the page's button, twice: the second report replaces the first.
        for (int run = 0; run < 2; ++run) {
            fakes->dialogs->pressNext(QStringLiteral("Ok"));
            named<QPushButton>(&page, QStringLiteral("Generate PDF"))->click();
            // Waits for each run to end before the next click, so two reports are never in the
            // making at once. The number of messages grows by one per run.
            QTRY_VERIFY_WITH_TIMEOUT(fakes->dialogs->messages().size() == run + 1 && fakes->dialogs->openCount() == 0,
                                     60000);
        }
        const QString name = QStringLiteral("report_Plant P1_2021-05-03 00_00_00.pdf");
        QCOMPARE(report_flow::reportFileName(fixtures::project()), name);
        QCOMPARE(reports(), QStringList{name});
        // The dialog's text has a backslash before the file name, while the paths used to read the
        // file have a slash.
        QCOMPARE(fakes->dialogs->lastMessage().content,
                 QStringLiteral("Output: ") + env->docPath() + QLatin1Char('\\') + name);

        // Two runs with two ticked leaks each give four lines, L1 before L3 both times.
        QStringList printed = console.lines().filter(QRegularExpression(QStringLiteral("^Print ")));
        QCOMPARE(printed, (QStringList{"Print " + fixtures::leak("L1").toString(), "Print " + fixtures::leak("L3").toString(),
                                       "Print " + fixtures::leak("L1").toString(), "Print " + fixtures::leak("L3").toString()}));

        // The list shows the ticked leaks; the statistics count all three.
        const QString file = env->docPath() + QLatin1Char('/') + name;
        const QString list = poppler::text(file);
        QVERIFY(list.contains(QLatin1String("-L1")));
        QVERIFY(list.contains(QLatin1String("-L3")));
        QVERIFY(!list.contains(QLatin1String("-L2")));
        // The summary, on by default, follows the front page; then the statistics.
        QVERIFY(poppler::text(file, 2).contains(QLatin1String("Summary and repair priorities")));
        // Page 3 counts on the summary taking page 2. simplified() turns the runs of spaces and
        // line breaks between table cells into single blanks, so the row can be matched as one
        // text.
        QVERIFY(poppler::text(file, 3).simplified().contains(QLatin1String("Hall A 3 300.00 2880")));
    }
};

// Creates a QApplication, which the pages and buttons need. The moc file is included below because
// the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestReportFlow)
#include "test_report_flow.moc"
