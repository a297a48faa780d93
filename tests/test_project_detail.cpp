/*
 * Drives the project detail page through its own methods and fields, with the dialogs, audio and
 * pictures replaced by fakes. A typical test seeds the stores, builds a page, types into fields,
 * queues the dialog answers, awaits a save or delete, and then checks the dialogs, the stores and
 * the database. Answers are queued before the awaited call, because that call runs through its
 * dialogs before it returns. Where the stored rows matter, the environment is restarted and the
 * stores are loaded again, so that the comparison is with the database. Tests on the team server
 * use plain SQL to play another computer, and add a notification where the page is to hear of the
 * change.
 */
#include "data/db_manager.h"
#include "fake_services.h"
#include "page_test.h"
#include "sql.h"
#include "fixtures.h"
#include "my_app/navigator.h"
#include "my_app/routes.h"
#include "my_scaffold/my_scaffold.h"
#include "pages/project_detail/leak_editor.h"
#include "pages/project_detail/leak_list_section.h"
#include "pages/project_detail/memo_button.h"
#include "pages/project_detail/picture_view.h"
#include "pages/project_detail/project_detail_page.h"
#include "pages/project_detail/project_settings_section.h"
#include "pg_cluster.h"
#include "state/live_refresh.h"
#include "state/stores.h"
#include "test_env.h"
#include "wait_task.h"
#include "utils/utils.h"

#include <QCheckBox>
#include <QImage>
#include <QScrollArea>
#include <QToolButton>
#include <QLabel>
#include <QScrollBar>
#include <QtTest>


// The project detail page: build, defaults, settings save with unit
// conversion, customer form, leak editors, print selection and memos.
class TestProjectDetail : public QObject, protected PageTest
{
    Q_OBJECT

private slots:
    // Qt Test runs init() before and cleanup() after each test function, and again for each row of
    // a data function, so no test sees another's page or answers. A slot whose name ends in _data
    // fills the table for the slot of the same name without that ending.
    void init();
    void cleanup();
    void summaryOfProjectWithoutLeaks();
    void summaryRoundsAndSumsAllLeaks();
    void defaultRecordsAreCreatedOnce();
    void missingProjectShowsError();
    void settingsChecks_data();
    void settingsChecks();
    void powerLimitInTheUnitShown_data();
    void powerLimitInTheUnitShown();
    void priceThatGivesNoNumberWritesNothing_data();
    void priceThatGivesNoNumberWritesNothing();
    void unitMenus_data();
    void unitMenus();
    void saveConvertsEveryLeakToImperial();
    void saveWithoutChangesLeavesLeaks();
    void energyFiguresFollowTheUnitSystemAndPersist();
    void failedSaveLeavesStoresAsInDatabase();
    void customerSaveAndChecks();
    void printSelection();
    void leakSaveWritesFieldsOnly();
    void leakChangedElsewhereIsNotOverwrittenUnseen_data();
    void leakChangedElsewhereIsNotOverwrittenUnseen();
    void leakEditorFollowsOtherComputersUntilTypedIn();
    void projectDeletedElsewhereClosesItsPage();
    void customerChangedElsewhereIsNotOverwrittenUnseen_data();
    void customerChangedElsewhereIsNotOverwrittenUnseen();
    void projectChangedElsewhereIsNotOverwrittenUnseen_data();
    void projectChangedElsewhereIsNotOverwrittenUnseen();
    void settingsFollowOtherComputersUntilTypedIn();
    void leakDeleteAnswers_data();
    void leakDeleteAnswers();
    void failingLeakSaveShowsError();
    void valuesInProjectUnits();
    void memoButtonsAndPlayback();
    void bigListMakesEditorsInViewOnly();
    void picturesDecodedWhenShown();

private:
    void seed(const Project &project, const std::vector<Leak> &leaks);
};

void TestProjectDetail::init()
{
    startPage();
}

void TestProjectDetail::cleanup()
{
    finishPage();
}

// Writes through the stores and not with SQL, so that both the database and the stores hold the
// records when a page is built next. Each task is awaited in turn, the project first and then its
// leaks in the order given.
void TestProjectDetail::seed(const Project &project, const std::vector<Leak> &leaks)
{
    waitTask(stores::get<ProjectState>().createProject(project));
    for (const Leak &leak : leaks)
        waitTask(stores::get<LeakState>().createLeakNoNotify(leak));
}

void TestProjectDetail::summaryOfProjectWithoutLeaks()
{
    seed(fixtures::project(), {});
    MyProjectDetailPage page(fixtures::project());
    QCOMPARE(page.summaryValue("Total Number of Leaks:"), QStringLiteral("0"));
    // Losses are shown with two decimals and costs with none, also when there is nothing to sum.
    QCOMPARE(page.summaryValue("Total estimate losses:"), QStringLiteral("0.00 l/min"));
    QCOMPARE(page.summaryValue("Total estimate costs:"), QStringLiteral("0 EUR"));
    QCOMPARE(page.summaryValue("Project start time:"), QStringLiteral("2021-05-03"));
    QVERIFY(page.editors().isEmpty());
}

void TestProjectDetail::summaryRoundsAndSumsAllLeaks()
{
    // The third leak belongs to P2. It is in the same store, so the expected count of 2 shows that
    // the summary picks leaks by project.
    Leak a = fixtures::leak("L1"), b = fixtures::leak("L2"), other = fixtures::leak("X", "P2");
    a.calculate_costs = 234.25;
    b.calculate_costs = 0.25; // 234.5 in all: rounds away from zero
    a.calculate_loss = 0.1;
    b.calculate_loss = 0.025;
    seed(fixtures::project(), {a, b, other});
    MyProjectDetailPage page(fixtures::project());
    page.leakList()->setLeakPrinted("L2", false); // the summary counts unticked leaks too
    page.build();
    // The costs are summed before rounding: 234.25 + 0.25 = 234.5 gives 235, while rounding each
    // leak first would give 234 + 0. The losses add up to 0.125, halfway between two steps, and
    // show as 0.13.
    QCOMPARE(page.summaryValue("Total Number of Leaks:"), QStringLiteral("2"));
    QCOMPARE(page.summaryValue("Total estimate costs:"), QStringLiteral("235 EUR"));
    QCOMPARE(page.summaryValue("Total estimate losses:"), QStringLiteral("0.13 l/min"));
}

void TestProjectDetail::defaultRecordsAreCreatedOnce()
{
    seed(fixtures::project(), {});
    ConsoleCapture out;
    MyProjectDetailPage page(fixtures::project());
    // The page has already been made once by its constructor. Two more builds must find the
    // records that exist and add no second customer or company.
    page.build();
    page.build();
    QCOMPARE(stores::get<CustomerState>().customerList().size(), size_t(1));
    QCOMPARE(stores::get<ServiceCompanyState>().serviceCompanyList().size(), size_t(1));
    // The default customer carries the project's id, and the default service company the fixed id
    // "0". The size checks come first because the optional returned by the search is dereferenced
    // without a test.
    const Customer customer = *stores::get<CustomerState>().findCustomerByID("P1");
    QCOMPARE(customer.name, QString());
    // The pattern has no end anchor: three digits after the seconds are required and more may
    // follow.
    QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}").match(customer.create_at).hasMatch());
    QCOMPARE(stores::get<ServiceCompanyState>().findServiceCompanyByID("0")->logo_url, QString());
    QVERIFY(out.has("create empty customer for project"));
    QVERIFY(out.has("...............create service company"));
    QVERIFY(!out.lines().join('\n').contains("Unhandled exception"));
    QCOMPARE(page.field("customer.name")->text(), QString());
}

// Nothing is seeded, so the page is given a project that the store does not know. It has to show
// an error text in place of the form instead of failing.
void TestProjectDetail::missingProjectShowsError()
{
    MyProjectDetailPage page(fixtures::project("gone"));
    QCOMPARE(page.errorText(), QStringLiteral("Error, can not find the project"));
    QVERIFY(!page.projectFound());
}

void TestProjectDetail::settingsChecks_data()
{
    // An empty message means that the save goes through. Otherwise the text is what the field
    // shows after the refused save.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // The bound is exclusive: 24 * 366 = 8784 is refused and 8783 is the largest whole number
    // accepted.
    QTest::newRow("hours 8783 pass") << "project.hours" << "8783" << "";
    QTest::newRow("hours 8784") << "project.hours" << "8784" << "hours/year should less then 8784(24*366)";
    QTest::newRow("hours 9999") << "project.hours" << "9999" << "hours/year should less then 8784(24*366)";
    QTest::newRow("hours empty") << "project.hours" << "" << "Operating hours/year is Required";
    QTest::newRow("empty name") << "project.name" << "" << "Name is Required";
    // Required means not empty: a single space passes, as it does for the customer's address
    // further down.
    QTest::newRow("blank name passes") << "project.name" << " " << "";
    QTest::newRow("empty currency") << "project.currency" << "" << "Currency is Required";
    QTest::newRow("empty price") << "project.price" << "" << "Cost/1000m3 is Required";
    const QString power = QStringLiteral("Specific power must be a number above 0 and at most 100 kW per m³/min");
    QTest::newRow("power 0") << "project.power" << "0" << power;
    QTest::newRow("power 101") << "project.power" << "101" << power;
    QTest::newRow("power abc") << "project.power" << "abc" << power;
    QTest::newRow("power empty") << "project.power" << "" << "Specific power is Required";
    QTest::newRow("power 7.5 passes") << "project.power" << "7.5" << "";
    // The two figures treat zero differently. A CO2 factor of 0 is valid, while a specific power
    // of 0 is refused.
    QTest::newRow("co2 below 0") << "project.co2" << "-0.1" << "CO2 factor must be a number from 0 to 5";
    QTest::newRow("co2 0 passes") << "project.co2" << "0" << "";
}

void TestProjectDetail::settingsChecks()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    seed(fixtures::project(), {fixtures::leak()});
    MyProjectDetailPage page(fixtures::project());
    page.field(field)->setText(text);
    // An answer is queued only where a dialog is expected. A refused field shows its message
    // beside the field and opens no dialog, which the else branch below checks.
    if (message.isEmpty())
        fakes->dialogs->pressNext("Ok");
    waitTask(page.saveProjectSettings());
    QCOMPARE(page.field(field)->message(), message);
    if (message.isEmpty()) {
        QCOMPARE(fakes->dialogs->lastMessage().title, QStringLiteral("Save Project Info"));
    } else {
        QVERIFY(fakes->dialogs->messages().isEmpty());
        // The typed text stays in the form alone: the stored project still equals the fixture in
        // all its fields.
        QCOMPARE(*stores::get<ProjectState>().findProjectByID("P1"), fixtures::project());
    }
}

// The specific power's limit is named in the unit the field shows.
void TestProjectDetail::powerLimitInTheUnitShown_data()
{
    QTest::addColumn<QString>("flowUnit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // 100 cfm is about 2.8317 m³/min, so 100 kW per m³/min is about 283.168 kW per 100 cfm. The
    // message names 283.16, just below that, so typing the limit as it is named has to pass. 300
    // is about 105.9 kW per m³/min and is refused.
    const QString metric = QStringLiteral("Specific power must be a number above 0 and at most 100 kW per m³/min");
    const QString imperial = QStringLiteral("Specific power must be a number above 0 and at most 283.16 kW per 100 cfm");
    QTest::newRow("m3/h 101") << "m3/h" << "101" << metric;
    QTest::newRow("cfm 300") << "cfm" << "300" << imperial;
    QTest::newRow("cfm 0") << "cfm" << "0" << imperial;
    QTest::newRow("cfm 283.16, the limit named, passes") << "cfm" << "283.16" << "";
}

void TestProjectDetail::powerLimitInTheUnitShown()
{
    QFETCH(QString, flowUnit);
    QFETCH(QString, text);
    QFETCH(QString, message);
    Project project = fixtures::project();
    project.flow_unit = flowUnit;
    // The volume unit goes with the flow unit, as it does after a save: cfm with 1000cf, m3/h with
    // 1000m3.
    project.volume_unit = flowUnit == QLatin1String("cfm") ? QStringLiteral("1000cf") : QStringLiteral("1000m3");
    seed(project, {});
    MyProjectDetailPage page(project);
    page.field("project.power")->setText(text);
    if (message.isEmpty())
        fakes->dialogs->pressNext("Ok");
    waitTask(page.saveProjectSettings());
    QCOMPARE(page.field("project.power")->message(), message);
}

void TestProjectDetail::priceThatGivesNoNumberWritesNothing_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("said");
    // The form only asks that the price is not empty, so "abc" gets past the field check and fails
    // later, inside the save. 1e308 is still a finite double, below the largest of about 1.8e308;
    // the yearly costs worked out from it for the seeded leak overflow to infinity.
    QTest::newRow("no number") << "abc" << "abc";
    QTest::newRow("costs overflow") << "1e308" << "\"calculate_costs\" is infinite";
}

void TestProjectDetail::priceThatGivesNoNumberWritesNothing()
{
    QFETCH(QString, price);
    QFETCH(QString, said);
    seed(fixtures::project(), {fixtures::leak()});
    MyProjectDetailPage page(fixtures::project());
    page.field("project.price")->setText(price);
    // The new name would be valid by itself. It is typed so that the checks below show that the
    // whole save is dropped, not just the price.
    page.field("project.name")->setText("Renamed");
    fakes->dialogs->pressNext("Ok");
    ConsoleCapture out;
    waitTask(page.saveProjectSettings());
    const auto shown = fakes->dialogs->lastMessage();
    QCOMPARE(shown.title, QStringLiteral("Update Project Error"));
    // The start and the content are checked apart because the wording between them differs in the
    // two cases.
    QVERIFY2(shown.content.startsWith("Error: ") && shown.content.contains(said), qPrintable(shown.content));
    QVERIFY(out.lines().last().startsWith("update project exception: "));
    QCOMPARE(*stores::get<ProjectState>().findProjectByID("P1"), fixtures::project());
    QCOMPARE(*stores::get<LeakState>().findLeakByID(fixtures::leak().id), fixtures::leak());
    // Up to here the stores were compared. After the restart they are filled from the database, so
    // the last two checks show that no row was changed there either.
    env->restart();
    waitTask(stores::get<ProjectState>().getAllProject());
    waitTask(stores::get<LeakState>().getAllLeak());
    QCOMPARE(stores::get<ProjectState>().projectList().at(0).name, fixtures::project().name);
    QCOMPARE(stores::get<LeakState>().leakList(), std::vector<Leak>{fixtures::leak()});
}

void TestProjectDetail::unitMenus_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("flow");
    QTest::addColumn<QString>("pressure");
    QTest::addColumn<QStringList>("flowEntries");
    QTest::addColumn<QStringList>("pressureEntries");
    QTest::addColumn<QString>("flowText");
    // The entries follow the unit system and the project's present unit. Metric offers both metric
    // flow units when the project uses one of them, metric with cfm offers no menu, and imperial
    // offers cfm alone, even while the project still has l/min.
    QTest::newRow("metric l/min") << "Metric" << "l/min" << "bar" << QStringList{"l/min", "m3/h"}
                                  << QStringList{"MPa", "bar"} << "Flow Unit: l/min";
    QTest::newRow("metric cfm has no flow menu") << "Metric" << "cfm" << "psi" << QStringList{} << QStringList{}
                                                 << "Flow Unit: cfm";
    QTest::newRow("imperial l/min offers cfm") << "Imperial" << "l/min" << "bar" << QStringList{"cfm"}
                                               << QStringList{"psi"} << "Flow Unit: l/min";
}

void TestProjectDetail::unitMenus()
{
    QFETCH(QString, system);
    QFETCH(QString, flow);
    QFETCH(QString, pressure);
    QFETCH(QStringList, flowEntries);
    QFETCH(QStringList, pressureEntries);
    QFETCH(QString, flowText);
    Project p = fixtures::project();
    p.flow_unit = flow;
    p.pressure_unit = pressure;
    seed(p, {});
    // The unit system is written past its store, so the store is loaded again. This has to happen
    // before the page is built, since the menus depend on it.
    QVERIFY(sql::run(env->dbPath(), "INSERT INTO unit_system VALUES ('0','','','" + system + "')"));
    waitTask(stores::get<UnitSystemState>().getAllUnitSystem());
    MyProjectDetailPage page(p);
    // The positions compared below exist only once the page is shown and laid out.
    page.show();
    QCOMPARE(page.settings()->flowMenuEntries(), flowEntries);
    QCOMPARE(page.settings()->pressureMenuEntries(), pressureEntries);
    QCOMPARE(page.settings()->flowUnitText(), flowText);
    if (!flowEntries.isEmpty()) {
        // Left to right: the label (and in metric the unit), a gap, then the
        // menu button, whose only arrow is its text.
        QToolButton *menu = nullptr;
        // The button is found by its accessible name, the entries joined with spaces, such as
        // "l/min m3/h". This also checks that assistive technology is told what the menu offers.
        for (QToolButton *b : page.findChildren<QToolButton *>())
            if (b->accessibleName() == flowEntries.join(' '))
                menu = b;
        QVERIFY(menu);
        QWidget *row = menu->parentWidget();
        QList<QLabel *> texts;
        // Only labels directly in the button's row are taken, and of these only the ones whose
        // vertical centre lies within one button height of the button's. The unit's own label has
        // exactly the text of the flow unit.
        for (QLabel *label : row->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            if ((label->text().startsWith("Flow Unit:") || label->text() == flow)
                && qAbs(label->geometry().center().y() - menu->geometry().center().y()) < menu->height())
                texts << label;
        std::sort(texts.begin(), texts.end(), [](QLabel *a, QLabel *b) { return a->x() < b->x(); });
        // Metric has two labels, the caption and the unit; imperial has both in one label.
        QCOMPARE(texts.size(), system == "Metric" ? 2 : 1);
        // The null entry stands for the menu button, which is not a QLabel. With it at the end,
        // the loop also measures the gap between the last label and the button.
        texts << nullptr;
        QWidget *previous = nullptr;
        for (QWidget *next : texts) {
            next = next ? next : menu;
            if (previous) {
                // QRect::right() is x + width - 1, hence the extra 1. A label at x 10 and 50 wide
                // has its right edge at 59; with the next widget at x 66 the gap is 66 - 59 - 1 =
                // 6.
                const int gap = next->x() - previous->geometry().right() - 1;
                QVERIFY2(gap >= 4, qPrintable(QString::number(gap)));
            }
            previous = next;
        }
        // A plain button with the same text, font and size is the reference. Comparing the
        // pictures pixel by pixel catches a menu arrow drawn by the style in addition to the one
        // in the text.
        QToolButton plain(row);
        plain.setText(menu->text());
        plain.setFont(menu->font());
        plain.resize(menu->size());
        QCOMPARE(menu->grab().toImage(), plain.grab().toImage());
    }
    if (system == "Imperial") {
        QCOMPARE(page.settings()->pressureUnitText(), "PressureUnit: " + pressure);
        ConsoleCapture out;
        // Choosing a unit changes the form at once, the price label included, since the price is
        // per 1000 of the volume unit that belongs to the flow unit.
        page.settings()->chooseFlowUnit(FlowUnit::CFM);
        QCOMPARE(out.lines().first(), QStringLiteral("selected: FlowUnit.CFM"));
        QCOMPARE(page.settings()->priceLabel(), QStringLiteral("Cost/1000cf :*"));
        QCOMPARE(page.settings()->flowUnitText(), QStringLiteral("Flow Unit: cfm"));
        // Nothing stored until Save.
        QCOMPARE(stores::get<ProjectState>().findProjectByID("P1")->flow_unit, flow);
    }
}

void TestProjectDetail::saveConvertsEveryLeakToImperial()
{
    const Leak l1 = fixtures::leak("L1"), l2 = fixtures::leak("L2");
    seed(fixtures::project(), {l1, l2});
    MyProjectDetailPage page(fixtures::project());
    page.settings()->chooseFlowUnit(FlowUnit::CFM);
    page.settings()->choosePressureUnit(PressureUnit::PSI);
    page.field("project.price")->setText("0.6");
    fakes->dialogs->pressNext("Ok");
    // Connected after seeding, so the count covers the save alone. Two leaks are rewritten but the
    // store may announce it once, or open pages would refresh for each leak.
    QSignalSpy leakNotices(&stores::get<LeakState>(), &Store::changed);
    waitTask(page.saveProjectSettings());
    QCOMPARE(fakes->dialogs->lastMessage().title, QStringLiteral("Save Project Info"));
    QCOMPARE(fakes->dialogs->lastMessage().content, QStringLiteral("Done !"));

    const Project saved = *stores::get<ProjectState>().findProjectByID("P1");
    QCOMPARE(saved.flow_unit, QStringLiteral("cfm"));
    QCOMPARE(saved.volume_unit, QStringLiteral("1000cf"));
    QCOMPARE(saved.pressure_unit, QStringLiteral("psi"));
    QCOMPARE(saved.cost_per_unit, 0.6);
    // The fixture's creation value is the text "P1". The save has to carry it over unread and
    // renew only update_at, in seconds since the epoch; two seconds are allowed for the run.
    QCOMPARE(saved.create_at, QStringLiteral("P1"));
    QVERIFY(qAbs(saved.update_at.toLongLong() - QDateTime::currentSecsSinceEpoch()) <= 2);
    for (const char *id : {"L1", "L2"}) {
        const Leak leak = *stores::get<LeakState>().findLeakByID(id);
        // From 100 l/min the loss becomes 100 * 0.0353 = 3.53 cfm, and the pressure 6.5 bar *
        // 14.503 = 94.2695 psi. The costs are worked out from the converted loss and the new
        // price. QCOMPARE compares doubles with a small relative tolerance.
        QCOMPARE(leak.calculate_loss, 100 * 0.0353);
        QCOMPARE(leak.pressure, 6.5 * 14.503);
        QCOMPARE(leak.calculate_costs, Utils::calculateCost("cfm", 100 * 0.0353, 8000, 0.6));
        QCOMPARE(*leak.cost_per_unit, 0.6);
        QVERIFY(leak.update_at != l1.update_at);
    }
    QCOMPARE(leakNotices.count(), 1);
    // The two converted leaks add up to 2 * 3.53 = 7.06 cfm. The page refreshes through the event
    // loop, so the summary is waited for.
    QTRY_COMPARE(page.summaryValue("Total estimate losses:"), QStringLiteral("7.06 cfm"));

    // The database holds what the stores hold.
    env->restart();
    waitTask(stores::get<LeakState>().getAllLeak());
    QCOMPARE(stores::get<LeakState>().findLeakByID("L2")->calculate_loss, 100 * 0.0353);
}

// The specific power is shown per m³/min or per 100 cfm as the chosen flow
// unit goes, without drifting; it is stored per m³/min, only when changed,
// and goes with its project.
void TestProjectDetail::energyFiguresFollowTheUnitSystemAndPersist()
{
    seed(fixtures::project(), {fixtures::leak("L1")});
    auto page = std::make_unique<MyProjectDetailPage>(fixtures::project());
    // The field belongs to the page and must not be used once page is replaced below; later lines
    // look the field up again.
    TextFormField *power = page->field("project.power");
    QCOMPARE(power->text(), QStringLiteral("6.00"));
    QCOMPARE(power->label(), QStringLiteral("Specific power (kW per m³/min) *"));
    QCOMPARE(page->field("project.co2")->text(), QStringLiteral("0.38"));
    page->settings()->chooseFlowUnit(FlowUnit::CFM);
    // 6 kW per m³/min * 2.8317 = 16.99 kW per 100 cfm. Label and number have to change together,
    // or a figure would be read in the wrong unit.
    QCOMPARE(power->text(), QStringLiteral("16.99"));
    QCOMPARE(power->label(), QStringLiteral("Specific power (kW per 100 cfm) *"));
    page->settings()->chooseFlowUnit(FlowUnit::L_PER_MIN);
    QCOMPARE(power->text(), QStringLiteral("6.00"));

    // Unchanged figures write no row.
    fakes->dialogs->pressNext("Ok");
    waitTask(page->saveProjectSettings());
    // A project without a row in project_energy reads as a default ProjectEnergy, which the form
    // shows as 6.00 and 0.38. Saving those unchanged keeps the table empty.
    QCOMPARE(sql::count(env->dbPath(), QStringLiteral("SELECT count(*) FROM project_energy")), 0);
    env->restart();
    waitTask(stores::get<ProjectState>().getAllProject());
    QCOMPARE(stores::get<ProjectState>().energyOf("P1"), ProjectEnergy{});

    // Typed in one system, saved from the other: stored as typed, per m³/min.
    page = std::make_unique<MyProjectDetailPage>(fixtures::project());
    page->field("project.power")->setText("7.5");
    page->field("project.co2")->setText("0.2");
    page->settings()->chooseFlowUnit(FlowUnit::CFM);
    // 7.5 * 2.8317 is about 21.238 and shows as 21.24. Converting the shown text back would give
    // about 7.5008, so the save has to remember the number typed and not read it from the rounded
    // text.
    QCOMPARE(page->field("project.power")->text(), QStringLiteral("21.24"));
    fakes->dialogs->pressNext("Ok");
    waitTask(page->saveProjectSettings());
    QCOMPARE(fakes->dialogs->lastMessage().content, QStringLiteral("Done !"));
    QCOMPARE(stores::get<ProjectState>().energyOf("P1"), (ProjectEnergy{7.5, 0.2}));
    page.reset();
    env->restart();
    waitTask(stores::get<ProjectState>().getAllProject());
    QCOMPARE(stores::get<ProjectState>().energyOf("P1"), (ProjectEnergy{7.5, 0.2}));

    // Shown as stored, however small or precise, and saved again unchanged.
    waitTask(stores::get<ProjectState>().updateProjectAndLeaks(fixtures::project(), {}, ProjectEnergy{0.004, 0.4123456}));
    page = std::make_unique<MyProjectDetailPage>(fixtures::project());
    // 0.004 shows as 0.00 with two decimals, and a typed 0 is refused. The save therefore has to
    // leave an untouched field out of the check and keep the stored 0.004.
    QCOMPARE(page->field("project.power")->text(), QStringLiteral("0.00"));
    QCOMPARE(page->field("project.co2")->text(), QStringLiteral("0.4123456"));
    fakes->dialogs->pressNext("Ok");
    waitTask(page->saveProjectSettings());
    QCOMPARE(fakes->dialogs->lastMessage().content, QStringLiteral("Done !"));
    QCOMPARE(stores::get<ProjectState>().energyOf("P1"), (ProjectEnergy{0.004, 0.4123456}));
    page.reset();

    // Deleting the project deletes its figures.
    QCOMPARE(sql::count(env->dbPath(), QStringLiteral("SELECT count(*) FROM project_energy")), 1);
    // One row was counted just before, so the 0 after the deletion comes from the deletion and not
    // from an empty table.
    waitTask(stores::get<ProjectState>().deleteProject(fixtures::project()));
    QCOMPARE(sql::count(env->dbPath(), QStringLiteral("SELECT count(*) FROM project_energy")), 0);
    // Also after loading from the database the project's id gives the default figures, so a new
    // project with this id would not inherit the old ones.
    env->restart();
    waitTask(stores::get<ProjectState>().getAllProject());
    QCOMPARE(stores::get<ProjectState>().energyOf("P1"), ProjectEnergy{});
}

// No unit, price or hours changed, so there is nothing to convert. The leak must stay equal in
// every field, update_at included, while the project itself gets a new update_at.
void TestProjectDetail::saveWithoutChangesLeavesLeaks()
{
    seed(fixtures::project(), {fixtures::leak("L1")});
    MyProjectDetailPage page(fixtures::project());
    fakes->dialogs->pressNext("Ok");
    waitTask(page.saveProjectSettings());
    QCOMPARE(*stores::get<LeakState>().findLeakByID("L1"), fixtures::leak("L1"));
    const Project saved = *stores::get<ProjectState>().findProjectByID("P1");
    QCOMPARE(saved.create_at, QStringLiteral("P1"));
    QVERIFY(saved.update_at != fixtures::project().update_at);
    QCOMPARE(saved.flow_unit, QStringLiteral("l/min"));
}

void TestProjectDetail::failedSaveLeavesStoresAsInDatabase()
{
    seed(fixtures::project(), {fixtures::leak("L1"), fixtures::leak("L2")});
    // The trigger refuses L2 alone, so the update of L1 is acceptable to the database. That L1 is
    // unchanged afterwards shows that project and leaks are written together or not at all.
    QVERIFY(sql::run(env->dbPath(), "CREATE TRIGGER refuse BEFORE UPDATE ON leak WHEN NEW.id = 'L2' BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    MyProjectDetailPage page(fixtures::project());
    // A new flow unit makes the save rewrite both leaks; without it the trigger would not be
    // reached.
    page.settings()->chooseFlowUnit(FlowUnit::M3_PER_H);
    fakes->dialogs->pressNext("Ok");
    waitTask(page.saveProjectSettings());
    QCOMPARE(fakes->dialogs->lastMessage().title, QStringLiteral("Update Project Error"));
    QCOMPARE(fakes->dialogs->lastMessage().content, QStringLiteral("Error: disk full"));
    // The stores may take over the new values only after the database has accepted them. If they
    // did so earlier, the page would show m3/h while the rows still hold l/min.
    QCOMPARE(*stores::get<ProjectState>().findProjectByID("P1"), fixtures::project());
    QCOMPARE(*stores::get<LeakState>().findLeakByID("L1"), fixtures::leak("L1"));
    env->restart();
    waitTask(stores::get<ProjectState>().getAllProject());
    // After the restart the same values have to come from the database.
    waitTask(stores::get<LeakState>().getAllLeak());
    QCOMPARE(stores::get<ProjectState>().projectList().at(0), fixtures::project());
    QCOMPARE(*stores::get<LeakState>().findLeakByID("L1"), fixtures::leak("L1"));
}

void TestProjectDetail::customerSaveAndChecks()
{
    seed(fixtures::project(), {});
    MyProjectDetailPage page(fixtures::project());
    // The page has created the empty customer by now, so its creation time can be kept here and
    // compared after the saves.
    const QString createdAt = stores::get<CustomerState>().findCustomerByID("P1")->create_at;
    waitTask(page.saveCustomer());
    QCOMPARE(page.field("customer.name")->message(), QStringLiteral("Name is Required"));
    QCOMPARE(page.field("customer.address1")->message(), QStringLiteral("Address1 is Required"));
    // Both required fields report at the same time, and no dialog opens for a refused form.
    QVERIFY(fakes->dialogs->messages().isEmpty());

    page.field("customer.name")->setText("ACME");
    page.field("customer.address1")->setText(" ");
    page.field("customer.city")->setText("Lyon");
    // Two saves follow and each ends in a dialog, so two answers are queued.
    fakes->dialogs->pressNext("Ok");
    fakes->dialogs->pressNext("Ok");
    ConsoleCapture out;
    waitTask(page.saveCustomer());
    waitTask(page.saveCustomer());
    QCOMPARE(fakes->dialogs->lastMessage().title, QStringLiteral("Save Customer Info"));
    QCOMPARE(out.lines().mid(0, 8), (QStringList{"ACME", " ", "", "", "Lyon", "", "ACME", ""}));
    QVERIFY(out.has("Update customer"));
    const Customer saved = *stores::get<CustomerState>().findCustomerByID("P1");
    // Saving updates the customer that the page created; it does not replace it, so the creation
    // time stays.
    QCOMPARE(saved.create_at, createdAt);
    QCOMPARE(saved.update_at.size(), 10);
    QCOMPARE(saved.city, QStringLiteral("Lyon"));
}

void TestProjectDetail::printSelection()
{
    seed(fixtures::project(), {fixtures::leak("L1"), fixtures::leak("L2"), fixtures::leak("L3")});
    MyProjectDetailPage page(fixtures::project());
    QVERIFY(page.leakList()->printAllBox()->isChecked());
    for (LeakEditor *editor : page.editors())
        QVERIFY(editor->printBox()->isChecked());
    page.leakList()->printAllBox()->click();
    QVERIFY(!page.leakList()->values().all);
    // The selection is made from a list of leaks passed in, here those of the last snapshot, and
    // the ticks. With the all-box off and no leak ticked it is empty.
    QVERIFY(page.selectedLeaks(page.lastSnapshot()->leaks).empty());
    ConsoleCapture out;
    page.editor("L2")->printBox()->click();
    QCOMPARE(out.lines(), QStringList{"check value: true"});
    // Ticking one leak does not tick the all-box, which would stand for the whole list.
    QVERIFY(!page.leakList()->printAllBox()->isChecked());
    const auto selected = page.selectedLeaks(page.lastSnapshot()->leaks);
    QCOMPARE(selected.size(), size_t(1));
    QCOMPARE(selected[0].id, QStringLiteral("L2"));

    // A leak that arrives while the all-box is unticked starts unticked.
    waitTask(stores::get<LeakState>().createLeakNoNotify(fixtures::leak("L4")));
    // The new leak is not in the page until it is built again. It takes the state of the all-box,
    // while the tick already set on L2 has to survive the build, as the selection of two below
    // shows.
    page.build();
    QVERIFY(!page.editor("L4")->printBox()->isChecked());
    QCOMPARE(page.editors().size(), 4);

    // Assistive technology toggles without clicking: the selection follows too.
    out.clear();
    // toggle() emits toggled but not clicked, so this fails if the page listens to clicks alone.
    page.editor("L3")->printBox()->toggle();
    QCOMPARE(out.lines(), QStringList{"check value: true"});
    QCOMPARE(page.selectedLeaks(page.lastSnapshot()->leaks).size(), size_t(2));
    // The all-box is off at this point, so toggling it ticks all four leaks, whatever their own
    // ticks were.
    page.leakList()->printAllBox()->toggle();
    QCOMPARE(page.selectedLeaks(page.lastSnapshot()->leaks).size(), size_t(4));
    for (LeakEditor *editor : page.editors())
        QVERIFY(editor->printBox()->isChecked());
}

void TestProjectDetail::leakSaveWritesFieldsOnly()
{
    seed(fixtures::project(), {fixtures::leak("L1"), fixtures::leak("L2")});
    MyProjectDetailPage page(fixtures::project());
    LeakEditor *editor = page.editor("L1");
    editor->locationField()->setText("Hall C");
    editor->groupField()->setText("Line 9");
    editor->noteField()->setText("fixed");
    fakes->dialogs->pressNext("Ok");
    ConsoleCapture out;
    waitTask(page.saveLeak("L1"));
    QCOMPARE(out.lines().mid(0, 3), (QStringList{"Hall C", "Line 9", "fixed"}));
    QVERIFY(out.has("Save leak completed"));
    QCOMPARE(fakes->dialogs->lastMessage().title, QStringLiteral("Save Leak"));
    // The expected leak is the fixture with the three typed fields, so the comparison of whole
    // leaks finds any other field the save might touch. The new update_at cannot be known
    // beforehand and is taken from the saved leak; the check after it makes sure that it changed.
    Leak expected = fixtures::leak("L1");
    const Leak saved = *stores::get<LeakState>().findLeakByID("L1");
    expected.location = "Hall C";
    expected.grp = "Line 9";
    expected.note = "fixed";
    expected.update_at = saved.update_at;
    QCOMPARE(saved, expected);
    QVERIFY(saved.update_at != fixtures::leak("L1").update_at);
    // The other editor keeps its own text and is not rebuilt.
    LeakEditor *other = page.editor("L2");
    other->noteField()->setText("typed, not saved");
    page.build();
    // The same pointer means the same editor object. Making the editors again on a build would
    // lose text that is typed but not saved.
    QCOMPARE(page.editor("L2"), other);
    QCOMPARE(other->noteField()->text(), QStringLiteral("typed, not saved"));
}

void TestProjectDetail::leakChangedElsewhereIsNotOverwrittenUnseen_data()
{
    QTest::addColumn<QString>("answer"); // button text, or empty for a click beside
    QTest::addColumn<QString>("storedNote");
    QTest::addColumn<QString>("shownNote");
    QTest::newRow("reload") << "Reload" << "theirs" << "theirs";
    QTest::newRow("keep mine") << "Keep mine" << "mine" << "mine";
    // Closing the question without an answer is the careful middle way: the server keeps their
    // note, the editor keeps the typed one, and nothing is written.
    QTest::newRow("click beside") << "" << "theirs" << "mine";
}

// Two people save one leak on a team server: the second save learns of the
// first and chooses, nothing is overwritten unseen.
void TestProjectDetail::leakChangedElsewhereIsNotOverwrittenUnseen()
{
    QFETCH(QString, answer);
    QFETCH(QString, storedNote);
    QFETCH(QString, shownNote);
    const BackendChoice db(QStringLiteral("team server"));
    // init() has already started the environment, so after the backend is chosen it is restarted
    // to run on the server. The seeding has to come after that.
    env->restart();
    seed(fixtures::project(), {fixtures::leak("L1")});
    MyProjectDetailPage page(fixtures::project());
    LeakEditor *editor = page.editor("L1");
    editor->noteField()->setText("mine");
    // Another computer saved the leak after it was shown here.
    db.exec({}, "UPDATE leak SET note = 'theirs', tag = 'T-theirs' WHERE id = 'L1'");

    // The first answer is for the question about the conflict. The "Ok" queued after it is for the
    // closing "Save Leak" message, which comes only when "Keep mine" is chosen.
    if (answer.isEmpty())
        fakes->dialogs->dismissNext();
    else
        fakes->dialogs->pressNext(answer);
    fakes->dialogs->pressNext("Ok");
    waitTask(page.saveLeak("L1"));
    // The question is taken as the first message because with "Keep mine" the last one is already
    // "Done !".
    const auto asked = fakes->dialogs->messages().first();
    QCOMPARE(asked.title, QStringLiteral("Save leak"));
    QVERIFY2(asked.content.contains("changed on another computer"), qPrintable(asked.content));
    QCOMPARE(asked.buttons, (QStringList{"Reload", "Keep mine"}));
    QCOMPARE(db.query({}, "SELECT note FROM leak WHERE id = 'L1'"), QStringList{storedNote});
    // Their other changes stay whatever is chosen.
    QCOMPARE(db.query({}, "SELECT tag FROM leak WHERE id = 'L1'"), QStringList{"T-theirs"});
    // With "Reload" the editor takes the note from the server through a refresh, so its text is
    // waited for.
    QTRY_COMPARE(page.editor("L1")->noteField()->text(), shownNote);
    QCOMPARE(fakes->dialogs->messages().size(), answer == "Keep mine" ? 2 : 1); // "Save Leak" / "Done !"

    // Saving again after that asks nothing more.
    if (answer.isEmpty())
        return;
    // Clearing removes the recorded messages, so the count of 1 below covers the second save
    // alone. One message means "Done !" without a question: after either answer the page has to
    // compare with the row as it is now stored.
    fakes->dialogs->clear();
    page.editor("L1")->noteField()->setText("again");
    fakes->dialogs->pressNext("Ok");
    waitTask(page.saveLeak("L1"));
    QCOMPARE(fakes->dialogs->messages().size(), 1);
    QCOMPARE(db.query({}, "SELECT note FROM leak WHERE id = 'L1'"), QStringList{"again"});
}

// On a team server an editor shows another computer's change, unless
// something was typed into it.
void TestProjectDetail::leakEditorFollowsOtherComputersUntilTypedIn()
{
    const BackendChoice db(QStringLiteral("team server"));
    env->restart();
    seed(fixtures::project(), {fixtures::leak("L1"), fixtures::leak("L2")});
    // Started after the restart, so that it listens on the server chosen above.
    live_refresh::start();
    const auto stop = qScopeGuard([] { live_refresh::stop(); });
    MyProjectDetailPage page(fixtures::project());
    page.editor("L2")->noteField()->setText("typed here");
    // Both rows change in one go, and each notification names one leak. Update and notification
    // are sent by hand here, as the change does not come through the application.
    db.exec({}, "UPDATE leak SET note = 'theirs' WHERE id IN ('L1', 'L2'); "
                "SELECT pg_notify('vxr_changes', 'leak L1'); SELECT pg_notify('vxr_changes', 'leak L2')");
    QTRY_COMPARE_WITH_TIMEOUT(page.editor("L1")->noteField()->text(), QStringLiteral("theirs"), 1000);
    // The wait is on the store, to be sure that the change of L2 has arrived. Otherwise the last
    // check would also pass when the notification is merely late.
    QTRY_COMPARE(stores::get<LeakState>().findLeakByID("L2")->note, QStringLiteral("theirs"));
    QCOMPARE(page.editor("L2")->noteField()->text(), QStringLiteral("typed here"));
}

void TestProjectDetail::customerChangedElsewhereIsNotOverwrittenUnseen_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("stored");
    QTest::newRow("reload") << "Reload" << "Theirs Ltd";
    QTest::newRow("keep mine") << "Keep mine" << "Mine Ltd";
}

void TestProjectDetail::customerChangedElsewhereIsNotOverwrittenUnseen()
{
    QFETCH(QString, answer);
    QFETCH(QString, stored);
    const BackendChoice db(QStringLiteral("team server"));
    env->restart();
    seed(fixtures::project(), {});
    // Created before the page, so that the page finds this customer and does not add an empty one.
    // The SQL below then changes the row the page is showing.
    waitTask(stores::get<CustomerState>().createCustomer(fixtures::customer()));
    MyProjectDetailPage page(fixtures::project());
    page.field("customer.name")->setText("Mine Ltd");
    db.exec({}, "UPDATE customer SET name = 'Theirs Ltd' WHERE id = 'P1'");
    fakes->dialogs->pressNext(answer);
    fakes->dialogs->pressNext("Ok");
    waitTask(page.saveCustomer());
    const auto asked = fakes->dialogs->messages().first();
    QCOMPARE(asked.title, QStringLiteral("Save Customer Info"));
    QVERIFY2(asked.content.startsWith("This customer was changed on another computer"), qPrintable(asked.content));
    QCOMPARE(db.query({}, "SELECT name FROM customer WHERE id = 'P1'"), QStringList{stored});
    // After either answer the form and the server agree: "Theirs Ltd" when reloaded, "Mine Ltd"
    // when kept.
    QTRY_COMPARE(page.field("customer.name")->text(), stored);

    // Saving again asks nothing more.
    fakes->dialogs->clear();
    // Another field is typed this time, and the single message shows that the earlier conflict is
    // settled.
    page.field("customer.note")->setText("again");
    fakes->dialogs->pressNext("Ok");
    waitTask(page.saveCustomer());
    QCOMPARE(fakes->dialogs->messages().size(), 1);
    QCOMPARE(db.query({}, "SELECT note FROM customer WHERE id = 'P1'"), QStringList{"again"});
}

void TestProjectDetail::projectChangedElsewhereIsNotOverwrittenUnseen_data()
{
    QTest::addColumn<QString>("changed"); // what another computer wrote meanwhile
    QTest::addColumn<QString>("answer");
    // Name and note are changed but the test types only a name, so after "Reload" the note shows
    // whether the whole form was refreshed.
    const QString project = QStringLiteral("UPDATE project SET name = 'Theirs', note = 'their note' WHERE id = 'P1'");
    // A leak the save converts: the whole save is refused, not only that leak.
    const QString leak = QStringLiteral("UPDATE leak SET note = 'theirs', calculate_loss = 200 WHERE id = 'L2'");
    QTest::newRow("project, reload") << project << "Reload";
    QTest::newRow("project, keep mine") << project << "Keep mine";
    QTest::newRow("leak, reload") << leak << "Reload";
    QTest::newRow("leak, keep mine") << leak << "Keep mine";
}

// The settings save rewrites the project and every leak in one transaction:
// a row another computer changed since makes it ask, and write nothing.
void TestProjectDetail::projectChangedElsewhereIsNotOverwrittenUnseen()
{
    QFETCH(QString, changed);
    QFETCH(QString, answer);
    const BackendChoice db(QStringLiteral("team server"));
    env->restart();
    seed(fixtures::project(), {fixtures::leak("L1"), fixtures::leak("L2")});
    MyProjectDetailPage page(fixtures::project());
    page.field("project.name")->setText("Mine");
    // Without a unit change the leaks would not be part of the save, and the change to L2 would
    // cause no conflict.
    page.settings()->chooseFlowUnit(FlowUnit::M3_PER_H); // every leak is converted
    db.exec({}, changed);
    // Taken after the other computer's change, so later comparisons show what this save did and
    // not what that change did.
    const QStringList storedBefore = db.query({}, "SELECT name || ' ' || note FROM project");
    const QString leaksBefore = QStringLiteral("SELECT id || ' ' || flow_unit || ' ' || calculate_loss || ' ' || "
                                               "note FROM leak ORDER BY id");
    const QStringList leakRowsBefore = db.query({}, leaksBefore);

    // The task is held and not awaited, because it stops at the question. That pause is the moment
    // to check that nothing has been written yet; awaiting it here would wait for an answer nobody
    // gives.
    QCoro::Task<> saving = page.saveProjectSettings();
    QTRY_COMPARE(fakes->dialogs->openTitles(), QStringList{"Save Project Info"});
    const auto asked = fakes->dialogs->lastMessage();
    QVERIFY2(asked.content.startsWith("This project was changed on another computer"), qPrintable(asked.content));
    QCOMPARE(asked.buttons, (QStringList{"Reload", "Keep mine"}));
    // Refused whole: neither the project nor any leak was written.
    QCOMPARE(db.query({}, "SELECT name || ' ' || note FROM project"), storedBefore);
    QCOMPARE(db.query({}, leaksBefore), leakRowsBefore);
    QCOMPARE(stores::get<ProjectState>().findProjectByID("P1")->name, fixtures::project().name);
    QCOMPARE(stores::get<LeakState>().findLeakByID("L1")->flow_unit, QStringLiteral("l/min"));

    // The "Ok" has to be queued before the answer is pressed, since pressing lets the save run on
    // to its "Done !" message. press() answers the dialog that is open, pressNext() one still to
    // come.
    if (answer == "Keep mine")
        fakes->dialogs->pressNext("Ok");
    fakes->dialogs->press(answer);
    // The task is moved in because a coroutine task cannot be copied.
    waitTask(std::move(saving));
    // The leak another computer changed keeps their note either way; kept,
    // it is converted from what they stored (200 l/min).
    const bool changedLeak = changed.contains("leak");
    QCOMPARE(db.query({}, "SELECT note FROM leak WHERE id = 'L2'"),
             QStringList{changedLeak ? "theirs" : fixtures::leak().note});
    // Reload drops the save: one message, no further write, and the form goes back to the stored
    // values. Where only the leak was changed, that is the fixture's own project name.
    if (answer == "Reload") {
        QCOMPARE(fakes->dialogs->messages().size(), 1);
        QCOMPARE(db.query({}, "SELECT name || ' ' || note FROM project"), storedBefore);
        QCOMPARE(db.query({}, leaksBefore), leakRowsBefore);
        const QString stored = changedLeak ? fixtures::project().name : QStringLiteral("Theirs");
        QTRY_COMPARE(page.field("project.name")->text(), stored);
        QCOMPARE(page.field("project.note")->text(), changedLeak ? fixtures::project().note : "their note");
        // The flow unit chosen before the save is dropped as well, not just the typed text.
        QCOMPARE(page.settings()->flowUnitText(), QStringLiteral("Flow Unit: l/min"));
    } else {
        QCOMPARE(fakes->dialogs->lastMessage().content, QStringLiteral("Done !"));
        QCOMPARE(db.query({}, "SELECT name FROM project"), QStringList{"Mine"});
        QCOMPARE(db.query({}, "SELECT flow_unit FROM leak ORDER BY id"), (QStringList{"m3/h", "m3/h"}));
        const Leak l2 = *stores::get<LeakState>().findLeakByID("L2");
        // Kept, L2 is converted from the row now stored: 200 * 0.06 = 12 m3/h where the other
        // computer changed the loss, otherwise 100 * 0.06 = 6. Converting the older copy in the
        // page would undo their measurement.
        QCOMPARE(l2.calculate_loss, (changedLeak ? 200 : 100) * 0.06);
        QCOMPARE(l2.note, changedLeak ? "theirs" : fixtures::leak().note);
    }

    // Saving again asks nothing more.
    fakes->dialogs->clear();
    page.field("project.name")->setText("Again");
    fakes->dialogs->pressNext("Ok");
    waitTask(page.saveProjectSettings());
    QCOMPARE(fakes->dialogs->messages().size(), 1);
    QCOMPARE(db.query({}, "SELECT name FROM project"), QStringList{"Again"});
}

// The settings form shows another computer's change of the project until
// something is typed or chosen in it; then a save over that change asks.
void TestProjectDetail::settingsFollowOtherComputersUntilTypedIn()
{
    const BackendChoice db(QStringLiteral("team server"));
    env->restart();
    seed(fixtures::project(), {fixtures::leak("L1")});
    live_refresh::start();
    const auto stop = qScopeGuard([] { live_refresh::stop(); });
    MyProjectDetailPage page(fixtures::project());
    db.exec({}, "UPDATE project SET name = 'Theirs', flow_unit = 'm3/h', volume_unit = '1000m3' WHERE id = 'P1'; "
                "SELECT pg_notify('vxr_changes', 'project P1')");
    QTRY_COMPARE_WITH_TIMEOUT(page.field("project.name")->text(), QStringLiteral("Theirs"), 1000);
    // The chosen units are part of the form and follow along with the text fields.
    QCOMPARE(page.settings()->flowUnitText(), QStringLiteral("Flow Unit: m3/h"));

    // Choosing a unit counts as an edit just like typing. From here on the form no longer follows
    // the server.
    page.settings()->choosePressureUnit(PressureUnit::MPA);
    db.exec({}, "UPDATE project SET name = 'Theirs again' WHERE id = 'P1'; "
                "SELECT pg_notify('vxr_changes', 'project P1')");
    QTRY_COMPARE_WITH_TIMEOUT(stores::get<ProjectState>().findProjectByID("P1")->name, QStringLiteral("Theirs again"),
                              1000);
    // The store already has the new name. An explicit build has to leave the form alone all the
    // same, or the chosen pressure unit would be lost.
    page.build();
    QCOMPARE(page.field("project.name")->text(), QStringLiteral("Theirs"));
    QCOMPARE(page.settings()->pressureUnitText(), QStringLiteral("Pressure Unit: MPa"));
    fakes->dialogs->dismissNext();
    waitTask(page.saveProjectSettings());
    QCOMPARE(fakes->dialogs->lastMessage().buttons, (QStringList{"Reload", "Keep mine"}));
    // The question was closed without an answer, so their name stays and the pressure unit is
    // still bar, not the MPa chosen here.
    QCOMPARE(db.query({}, "SELECT name || ' ' || pressure_unit FROM project"), QStringList{"Theirs again bar"});
}

void TestProjectDetail::projectDeletedElsewhereClosesItsPage()
{
    const BackendChoice db(QStringLiteral("team server"));
    env->restart();
    seed(fixtures::project(), {fixtures::leak("L1")});
    live_refresh::start();
    const auto stop = qScopeGuard([] { live_refresh::stop(); });
    Navigator navigator;
    // A page underneath is needed, so that closing the project page leaves something to return to
    // and the depth can go from 2 to 1.
    navigator.push(new QLabel(QStringLiteral("projects")));
    auto *page = new MyProjectDetailPage(fixtures::project());
    navigator.push(page);
    QCOMPARE(navigator.depth(), 2);

    // Two notifications are sent, one for the project's leaks and one for the project. Just one
    // dialog may come of them, as the list of open titles shows.
    db.exec({}, "DELETE FROM leak WHERE project_id = 'P1'; DELETE FROM project WHERE id = 'P1'; "
                "SELECT pg_notify('vxr_changes', 'leaks-of-project P1'); SELECT pg_notify('vxr_changes', 'project P1')");
    QTRY_COMPARE_WITH_TIMEOUT(fakes->dialogs->openTitles(), QStringList{"Project deleted"}, 1000);
    QCOMPARE(fakes->dialogs->lastMessage().content,
             QStringLiteral("This project was deleted on another computer, so its page closes."));
    // The page closes after the message is answered, not before, so the user learns why it went.
    fakes->dialogs->press("Ok");
    QTRY_COMPARE(navigator.depth(), 1);
}

void TestProjectDetail::leakDeleteAnswers_data()
{
    QTest::addColumn<QString>("answer"); // button text, or empty for a click beside
    QTest::addColumn<QString>("printed");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("yes") << "yes" << "confirm" << true;
    QTest::newRow("cancel") << "cancel" << "cancel" << false;
    QTest::newRow("click beside") << "" << "null" << false;
}

void TestProjectDetail::leakDeleteAnswers()
{
    QFETCH(QString, answer);
    QFETCH(QString, printed);
    QFETCH(bool, deleted);
    seed(fixtures::project(), {fixtures::leak("L1"), fixtures::leak("L2")});
    MyProjectDetailPage page(fixtures::project());
    if (answer.isEmpty())
        fakes->dialogs->dismissNext();
    else
        fakes->dialogs->pressNext(answer);
    // The closing "Delete leak" message appears only after a deletion, so only then is a second
    // answer queued.
    if (deleted)
        fakes->dialogs->pressNext("Ok");
    ConsoleCapture out;
    waitTask(page.deleteLeak("L1"));
    QCOMPARE(fakes->dialogs->messages().first().title, QStringLiteral("Delete leak: TAG-L1"));
    QCOMPARE(fakes->dialogs->messages().first().content, QStringLiteral("Are you sure to delete ?"));
    // The answer is the third line printed. value() gives an empty string when there are fewer
    // lines, so the comparison fails in the normal way instead of reading past the end.
    QCOMPARE(out.lines().value(2), printed);
    QCOMPARE(stores::get<LeakState>().findLeakByID("L1").has_value(), !deleted);
    if (deleted) {
        QCOMPARE(fakes->dialogs->lastMessage().title, QStringLiteral("Delete leak"));
        // The editor goes when the page refreshes after the deletion, hence the wait. For a leak
        // that is gone, editor() gives null.
        QTRY_VERIFY(!page.editor("L1"));
        QCOMPARE(page.summaryValue("Total Number of Leaks:"), QStringLiteral("1"));
    }
}

void TestProjectDetail::failingLeakSaveShowsError()
{
    seed(fixtures::project(), {fixtures::leak("L1")});
    QVERIFY(sql::run(env->dbPath(), "CREATE TRIGGER refuse BEFORE UPDATE ON leak BEGIN SELECT RAISE(ABORT, 'read-only disk'); END"));
    MyProjectDetailPage page(fixtures::project());
    page.editor("L1")->noteField()->setText("lost?");
    fakes->dialogs->pressNext("Ok");
    waitTask(page.saveLeak("L1"));
    QCOMPARE(fakes->dialogs->lastMessage().title, QStringLiteral("Save leak error"));
    // The text from the trigger is shown as it is, without the "Error: " that the settings save
    // puts before it. The store keeps the old leak, since the database refused the new one.
    QCOMPARE(fakes->dialogs->lastMessage().content, QStringLiteral("read-only disk"));
    QCOMPARE(*stores::get<LeakState>().findLeakByID("L1"), fixtures::leak("L1"));
}

void TestProjectDetail::valuesInProjectUnits()
{
    Leak leak = fixtures::leak("L1");
    // Both numbers lie exactly halfway and can be held exactly in binary: 6.25 shows as 6.3 with
    // one decimal and 234.5 as 235 with none.
    leak.pressure = 6.25;
    leak.calculate_costs = 234.5;
    leak.sound_level = 42;
    leak.tag = "ABC0042";
    seed(fixtures::project(), {leak});
    MyProjectDetailPage page(fixtures::project());
    LeakEditor *editor = page.editor("L1");
    QCOMPARE(editor->value("Pressure:"), QStringLiteral("6.3 bar"));
    QCOMPARE(editor->value("Calculate Costs:"), QStringLiteral("235 EUR/year"));
    QCOMPARE(editor->value("Sound Level:"), QStringLiteral("42.0 dB"));
    QCOMPARE(editor->value("Distance:"), QStringLiteral("150 cm"));
    QCOMPARE(editor->value("Calculate Loss:"), QStringLiteral("100.00 l/min"));
    QCOMPARE(editor->value("Leak Created Time:"), QStringLiteral("2021-05-03 00:01:40"));
    QCOMPARE(editor->tagText(), QStringLiteral("Tag: ABC0042"));
    // The expected picture is the default one, as no image file has been put in this project's
    // storage folder.
    QVERIFY(editor->picture(1)->showsDefault());
}

void TestProjectDetail::memoButtonsAndPlayback()
{
    Leak leak = fixtures::leak("L1");
    leak.voice1_url = "voices/a.wav";
    leak.voice2_url = "";
    seed(fixtures::project(), {leak});
    // A memo's url is relative to the project's storage folder, so voices/a.wav has to lie under
    // storage/P1. It is written before the page is made, because the button finds out on a build
    // whether it can be played.
    const QString folder = env->appPath() + "/storage/P1/voices";
    QDir().mkpath(folder);
    QFile wav(folder + "/a.wav");
    QVERIFY(wav.open(QIODevice::WriteOnly));
    wav.write("RIFF");
    wav.close();

    MyProjectDetailPage page(fixtures::project());
    MemoButton *memo1 = page.editor("L1")->memo(1);
    MemoButton *memo2 = page.editor("L1")->memo(2);
    QVERIFY(memo1->isPlayable());
    QVERIFY(!memo2->isPlayable());

    ConsoleCapture out;
    // A click on a button without a memo does nothing: no output and no playback.
    memo2->click();
    QVERIFY(out.lines().isEmpty());
    QCOMPARE(fakes->audio->playbacks.size(), 0);

    // Held playbacks do not finish until finishAll(), so the two clicks overlap. Both have to
    // start, and neither may report its end before then.
    fakes->audio->holdPlayback = true;
    memo1->click();
    memo1->click();
    QTRY_COMPARE(fakes->audio->playbacks.size(), 2);
    QTRY_COMPARE(out.lines().filter(" get asset ready").size(), 2);
    QCOMPARE(out.lines().filter(" begin2").size(), 2);
    QVERIFY(out.has("path: " + env->appPath() + "/storage/P1/voices/a.wav"));
    QCOMPARE(out.lines().filter(" end2").size(), 0);
    fakes->audio->finishAll();
    QTRY_COMPARE(out.lines().filter(" end2").size(), 2);
    // The last line is a time with three or six digits after the seconds, followed by the end
    // mark.
    QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}(\\d{3})? end2$")
                .match(out.lines().last())
                .hasMatch());

    // The memo is removed while the page is open; the next build, here after
    // saving the customer, leaves nothing to play.
    QVERIFY(QFile::remove(folder + "/a.wav"));
    page.field("customer.name")->setText("ACME");
    page.field("customer.address1")->setText("1 Main St");
    fakes->dialogs->pressNext("Ok");
    waitTask(page.saveCustomer());
    QCOMPARE(fakes->dialogs->lastMessage().title, QStringLiteral("Save Customer Info"));
    // The pointer to the button is used again after the save, so the refresh has to update the
    // button in place and not make a new one.
    QTRY_VERIFY(!memo1->isPlayable());
    out.clear();
    memo1->click();
    // A playback begins through the event loop, so events are processed before the count is
    // checked; it stays at the 2 from before.
    QCoreApplication::processEvents();
    QCOMPARE(fakes->audio->playbacks.size(), 2);
    QVERIFY(out.lines().isEmpty());
}

QTEST_MAIN(TestProjectDetail)
#include "test_project_detail.moc"

void TestProjectDetail::bigListMakesEditorsInViewOnly()
{
    std::vector<Leak> leaks;
    // The number is padded to three digits, so 7 gives L007 and the ids run from L000 to L299 in
    // the same order as text and as numbers.
    for (int i = 0; i < 300; ++i)
        leaks.push_back(fixtures::leak(QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0'))));
    seed(fixtures::project(), leaks);
    // In the frame, as "Open Project" pushes it.
    MyScaffold page(new MyProjectDetailPage(fixtures::project()), routes::leak);
    // A fixed size limits how many editors fit in view, which the bounds of 20 and 40 below depend
    // on.
    page.resize(1200, 900);
    page.show();
    auto &detail = *qobject_cast<MyProjectDetailPage *>(page.content());
    QTRY_VERIFY(detail.leakList()->editorCount() > 0);
    QCoreApplication::processEvents();
    // Kept as the starting count. Making an editor for each of the 300 leaks would make a long
    // list slow to open.
    const int shown = detail.leakList()->editorCount();
    QVERIFY2(shown < 20, qPrintable(QString::number(shown)));

    // Scrolling to the end brings the last leaks' editors, not the ones between.
    auto *scroll = page.findChild<QScrollArea *>();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    // The count grows but stays under 40: the editors at the top may remain, while the roughly 280
    // leaks scrolled past get none.
    QTRY_VERIFY(detail.leakList()->editorCount() > shown);
    QCoreApplication::processEvents();
    QVERIFY(detail.leakList()->editorCount() < 40);
    QVERIFY(detail.editor("L299")->isVisible());

    // A save of one leak changes only that leak's editor.
    LeakEditor *last = detail.editor("L299");
    // Kept before the save and used twice: the time shown for L299 has to move away from it, and
    // that of L298 has to stay.
    const QString before = detail.editor("L298")->value("Last Updated Time:");
    last->noteField()->setText("new seal");
    fakes->dialogs->pressNext("Ok");
    waitTask(detail.saveLeak("L299"));
    QTRY_VERIFY(last->value("Last Updated Time:") != before);
    QCOMPARE(detail.editor("L298")->value("Last Updated Time:"), before);
    QVERIFY(detail.leakList()->editorCount() < 40);

    // A deleted leak's slot goes; the list order stays.
    fakes->dialogs->pressNext("yes");
    fakes->dialogs->pressNext("Ok");
    waitTask(detail.deleteLeak("L000"));
    QTRY_VERIFY(!detail.editor("L000"));
    // editors() gives one entry for each of the 299 leaks left, where editorCount() was below 40,
    // so the two cannot stand in for each other.
    QCOMPARE(detail.editors().size(), 299);
    QCOMPARE(detail.editors().first()->leakId(), QStringLiteral("L001"));
}

void TestProjectDetail::picturesDecodedWhenShown()
{
    Leak leak = fixtures::leak("L1");
    // The first url names a real picture and the second a file that exists but cannot be decoded,
    // so the two views go through success and failure.
    leak.image1_url = "images/a.jpg";
    leak.image2_url = "images/not_a_picture.jpg";
    seed(fixtures::project(), {leak});
    const QString folder = env->appPath() + "/storage/P1/images";
    QDir().mkpath(folder);
    QImage photo(1600, 1200, QImage::Format_RGB32);
    photo.fill(Qt::red);
    QVERIFY(photo.save(folder + "/a.jpg"));
    QFile bad(folder + "/not_a_picture.jpg");
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("no picture here");
    bad.close();

    MyScaffold page(new MyProjectDetailPage(fixtures::project()), routes::leak);
    page.resize(1200, 900);
    page.show();
    // Painting needs an exposed window. The picture lies below the visible part of the page at
    // first, so it must not be drawn yet.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    LeakEditor *editor = qobject_cast<MyProjectDetailPage *>(page.content())->editor("L1");
    QVERIFY(!editor->picture(1)->pictureDrawn());
    // Scrolled into view (again while the layout settles), it is decoded and drawn.
    auto *scroll = page.findChild<QScrollArea *>();
    // The comma expression scrolls again at each try and takes its result from pictureDrawn(). A
    // single scroll could miss, because the layout still moves the picture afterwards.
    QTRY_VERIFY((scroll->ensureWidgetVisible(editor->picture(1)), editor->picture(1)->pictureDrawn()));
    QVERIFY(!editor->picture(1)->showsDefault());
    // Decoded at the size it is shown at, not at the file's.
    const QSize bounds = editor->picture(1)->size() * editor->picture(1)->devicePixelRatioF();
    // The bounds are in device pixels: a view of 300 x 200 on a screen with ratio 2 asks for 600 x
    // 400. The 1600 x 1200 of the file would take more memory than the view can show.
    QCOMPARE(fakes->pictures->cached(folder + "/a.jpg", bounds).size(), bounds);
    const QImage drawn = editor->picture(1)->grab().toImage();
    // JPEG is lossy and the picture is scaled, so the centre is only required to be clearly red
    // and not exactly 255.
    QCOMPARE(QColor(drawn.pixel(drawn.rect().center())).red() > 200, true);
    // A file that is no picture shows the default picture instead.
    QTRY_VERIFY(editor->picture(2)->pictureDrawn());
    QVERIFY(fakes->pictures->failed(folder + "/not_a_picture.jpg", bounds));
}
