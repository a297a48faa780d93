// The project table page: routes, the table read from the stores, its geometry,
// the search and the sort (kept between runs), row diagnostics, the leak-detail hint, pull to refresh, opening a project (with
// the mouse and from the keyboard), and the deletion of a project with its files, leaks and customer.

#include "fake_services.h"
#include "page_test.h"
#include "sql.h"
#include "fixtures.h"
#include "pg_cluster.h"
#include "test_env.h"
#include "wait_task.h"

#include "data/db_manager.h"
#include "my_app/navigator.h"
#include "my_app/routes.h"
#include "my_scaffold/my_scaffold.h"
#include "pages/project/my_project_page.h"
#include "pages/project_detail/project_detail_page.h"
#include "pages/help/help_page.h"
#include "pages/service_company/my_service_company_page.h"
#include "pages/project/project_table.h"
#include "pages/project/project_table_model.h"
#include "state/stores.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>


#include <ctime>
#include <memory>

namespace {

// The ids in the leak table, in row order.
QStringList storedLeakIds(const QString &dbPath)
{
    // Reads the database file itself instead of the store, so a test can tell what was really
    // written from what the store only holds in memory. With rowid as the order, the result can be
    // compared directly with the store's list, which grows in order of creation.
    return sql::column(dbPath, QStringLiteral("SELECT id FROM leak ORDER BY rowid"));
}

// Only the two stamps differ from the fixture. They are plain text and taken as given, so callers
// can pass unreadable or empty ones. cellsFollowTheStores deletes "P1" through a project with
// empty stamps, which works because the stamps take no part in finding it.
Project projectWith(const QString &id, const QString &createAt, const QString &updateAt)
{
    Project p = fixtures::project(id);
    p.create_at = createAt;
    p.update_at = updateAt;
    return p;
}

// Reads the display text through the model, so it needs no shown window and ignores scrolling. A
// cell without a value and a cell with an empty text both come back as an empty string.
QString cell(const MyProjectPage &page, int row, int column)
{
    return page.state()->model()->index(row, column).data().toString();
}

// The page shown in a window of a fixed size, as the user sees it.
struct ShownPage
{
    // The size is set before the page is shown, so the first layout already has it. Waiting for
    // exposure and then handling the pending events matters for the tests that measure columns or
    // click at computed points. A failed wait only warns; the test then goes on and its own checks
    // decide.
    explicit ShownPage(bool leakDetailMode = false) : page(new MyProjectPage(leakDetailMode))
    {
        page->resize(1000, 700);
        page->show();
        if (!QTest::qWaitForWindowExposed(page.get()))
            qWarning("page not exposed");
        QApplication::processEvents();
    }
    // The reference belongs to the page and is good only as long as this struct lives.
    MyProjectPageState &state() const { return *page->state(); }
    QTableView *main() const { return state().table()->mainView(); }
    QTableView *frozen() const { return state().table()->frozenView(); }

    // Deletes the page at the end of the scope. headerClickSortsAndTheOrderIsKept relies on this
    // to get rid of the first page before it restarts the environment.
    std::unique_ptr<MyProjectPage> page;
};

// The project table as the program shows it: the route "/Project" pushed
// (without the fade) on a navigator of its own, in a shown window.
struct RoutedTable
{
    // The transition time is static and stays 0 for the tests that run later in the same process.
    // Without the fade a click can be followed at once by checks of depth() and topPage(), with no
    // waiting.
    RoutedTable()
    {
        Navigator::setTransitionDuration(0);
        navigator.resize(1100, 700);
        page = routes::resolve(RouteSettings{routes::project});
        navigator.push(page);
        navigator.show();
        if (!QTest::qWaitForWindowExposed(&navigator))
            qWarning("navigator not exposed");
    }
    // The table page sits inside the scaffold, so it is looked up as a child. The result is used
    // unchecked: the constructor must have resolved a route that holds a MyProjectPage, which
    // routesShowTheTableInBothModes checks for routes::project.
    MyProjectPageState &state() const { return *page->findChild<MyProjectPage *>()->state(); }
    // The detail page in the frame on top; nullptr when there is none.
    MyProjectDetailPage *detailOnTop() const
    {
        // Both casts give nullptr for another type, so a table page on top leads to nullptr as
        // well: it does have a frame, but the frame's content is no detail page.
        const auto *frame = qobject_cast<MyScaffold *>(navigator.topPage());
        return frame ? qobject_cast<MyProjectDetailPage *>(frame->content()) : nullptr;
    }

    Navigator navigator;
    // The frame made by the route, not the table inside it. The pointer is kept for comparison
    // with topPage() and is not deleted here.
    QWidget *page = nullptr;
};

// A timezone for the duration of a test.
struct TimeZone
{
    // The old value is read in the initializer list, before the body overwrites it.
    explicit TimeZone(const QByteArray &zone) : before(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // The C library keeps the zone it has read; tzset() makes it read TZ again. Without the
        // call a changed variable might not reach the conversion under test.
        tzset();
    }
    ~TimeZone()
    {
        qputenv("TZ", before);
        tzset();
    }
    // The value of TZ from before the test, put back by the destructor.
    QByteArray before;
};

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot ending in _data fills a table
// first, and the slot of the same name then runs once for each row. The tests that use stores
// build their own environment and fakes as local objects, so a failed check, which returns early,
// still cleans up.
class TestProjectPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void routesShowTheTableInBothModes();
    void emptyTableShowsHeaderOnly();
    void cellsFollowTheStores();
    void dateCells_data();
    void dateCells();
    void tableFillsThePageAndScrollsAlone_data();
    void tableFillsThePageAndScrollsAlone();
    void searchFiltersByNameCustomerAndPlace_data();
    void searchFiltersByNameCustomerAndPlace();
    void searchedRowsOpenAndFollowTheStores();
    void headerClickSortsAndTheOrderIsKept();
    void rowDiagnosticsOnlyForShownRows();
    void leakDetailHintShowsAfterEveryProjectChange();
    void pullToRefreshReloadsNothing();
    void openProjectPushesTheDetailPage();
    void keyboardReachesTheMainActions_data();
    void keyboardReachesTheMainActions();

    void deletion_notConfirmed_data();
    void deletion_notConfirmed();
    void deletion_removesEverythingOfTheProjectOnly();
    void deletion_failuresAreShownAndTheRestGoesOn_data();
    void deletion_failuresAreShownAndTheRestGoesOn();
    void deletion_onATeamServerNeedsNoFilesHere();
    void deletion_neverLeavesTheStorageRoot_data();
    void deletion_neverLeavesTheStorageRoot();
};

// Both routes build the same page class and differ only in leakDetailMode. Going through
// routes::resolve checks the wiring of frame, content and highlighted menu entry together with the
// page.
void TestProjectPage::routesShowTheTableInBothModes()
{
    TestEnv env;
    FakePlatform fakes;
    for (const auto &[route, leakMode] : {std::pair{routes::project, false}, {routes::leak, true}}) {
        // The resolved page has no navigator here, so the test owns it and deletes it at the end
        // of each pass.
        std::unique_ptr<QWidget> page(routes::resolve(RouteSettings{route}));
        auto *table = page->findChild<MyProjectPage *>();
        QVERIFY(table);
        QCOMPARE(table->leakDetailMode, leakMode);
        auto *frame = qobject_cast<MyScaffold *>(page.get());
        QVERIFY(frame);
        QCOMPARE(frame->content(), table);
        // The expected entry is routes::project in both passes, also for the page opened as
        // routes::leak. The leak entry is highlighted only by the detail page, as
        // openProjectPushesTheDetailPage checks.
        QCOMPARE(frame->selectedRoute(), routes::project);
        QCOMPARE(table->state()->titleLabel()->text(), QStringLiteral("Project"));
        QVERIFY(table->state()->titleLabel()->font().bold());
        QCOMPARE(table->state()->importButton()->accessibleName(), QStringLiteral("Import Project"));
    }
    // The other pages of the table stand in the frame with their own entry highlighted.
    std::unique_ptr<QWidget> company(routes::resolve(RouteSettings{routes::serviceCompany}));
    auto *companyFrame = qobject_cast<MyScaffold *>(company.get());
    QVERIFY(companyFrame && qobject_cast<MyServiceCompanyPage *>(companyFrame->content()));
    QCOMPARE(companyFrame->selectedRoute(), routes::serviceCompany);
    std::unique_ptr<QWidget> help(routes::resolve(RouteSettings{routes::help}));
    auto *helpFrame = qobject_cast<MyScaffold *>(help.get());
    QVERIFY(helpFrame && qobject_cast<HelpPage *>(helpFrame->content()));
    QCOMPARE(helpFrame->selectedRoute(), routes::help);
}

// With no projects there are no rows to influence the widths, so this is the place where the bare
// column layout of the two views is pinned down.
void TestProjectPage::emptyTableShowsHeaderOnly()
{
    TestEnv env;
    FakePlatform fakes;
    // Has to exist before the page, because the counted line is printed while the page is being
    // built.
    ConsoleCapture out;
    ShownPage shown;
    MyProjectPageState &state = shown.state();
    QCOMPARE(state.counterLabel()->text(), QStringLiteral("Total Projects: 0"));
    QCOMPARE(out.count("====get project num ===="), 1);
    QCOMPARE(state.model()->rowCount(), 0);

    QStringList headers;
    // Walks all columns by number, so the expected list also fixes their order. A new or moved
    // column must be entered at the same place in that list.
    for (int c = 0; c < ProjectTableModel::ColumnCount; ++c)
        headers << state.model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"No", "Project Name", "Total Leaks", "Start Date", "End Date", "Repairs", "Actions"}));
    // Compares the whole alignment value: Qt::AlignCenter is horizontal and vertical centring
    // together, so a header centred in only one direction does not count.
    const auto centred = [&](int c) {
        return state.model()->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>()
               == Qt::AlignCenter;
    };
    QVERIFY(centred(0) && centred(ProjectTableModel::ActionsColumn) && !centred(1));

    // Fixed first column 100 wide; the scrolling part's columns as given, but
    // for "Project Name", which takes the width they leave; header 36, rows 32.
    QTableView *main = shown.main();
    QTableView *frozen = shown.frozen();
    QCOMPARE(frozen->width(), 100);
    QCOMPARE(frozen->columnWidth(0), 100);
    // The two views split one set of columns: the frozen one shows only column 0, the main one
    // hides exactly that. A column shown in both, or in neither, would break the picture of a
    // single table.
    for (int c = 1; c < ProjectTableModel::ColumnCount; ++c)
        QVERIFY(frozen->isColumnHidden(c));
    QVERIFY(main->isColumnHidden(0));
    // Starts at LeaksColumn because "Project Name" has no fixed width to compare with.
    for (int c = ProjectTableModel::LeaksColumn; c < ProjectTableModel::ColumnCount; ++c)
        QCOMPARE(main->columnWidth(c), ProjectTableModel::columnWidth(c));
    QCOMPARE(main->horizontalHeader()->height(), 36);
    QCOMPARE(frozen->horizontalHeader()->height(), 36);
    QCOMPARE(main->verticalHeader()->defaultSectionSize(), 32);
    // With both bars always on, the viewport keeps its size whether or not there is something to
    // scroll, so even the empty table must show them.
    QCOMPARE(main->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(main->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(main->verticalScrollBar()->isVisible());
    QVERIFY(main->horizontalScrollBar()->isVisible());
}

// The sizes are those of the page, not the window: 1280 - 240 leaves 1040 in width and 720 - 56
// leaves 664 in height for the first row.
void TestProjectPage::tableFillsThePageAndScrollsAlone_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("sideways"); // narrower than the columns: the table scrolls sideways
    // The page beside the side menu in a window of 1280 x 720 (at any scale:
    // sizes are logical), one wider, and one narrower than the columns.
    QTest::newRow("1280 x 720 window") << 1280 - 240 << 720 - 56 << false;
    QTest::newRow("wide") << 1700 << 900 << false;
    QTest::newRow("narrow") << 700 << 500 << true;
}

// One vertical scroll bar (the table's), the table as wide as the page, and the
// row's delete button whole, at the right edge of the scrolled table.
void TestProjectPage::tableFillsThePageAndScrollsAlone()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, sideways);
    TestEnv env;
    FakePlatform fakes;
    // Forty rows of 32 make 1280, more than the tallest page tried here (900), so the table's own
    // vertical bar has a range in all three cases.
    for (int i = 0; i < 40; ++i)
        waitTask(stores::get<ProjectState>().createProject(fixtures::project(QStringLiteral("P%1").arg(i))));
    ShownPage shown;
    // Resized after it was shown, so the layout must also follow a change and not only get its
    // first size right. The events are handled before anything is measured.
    shown.page->resize(width, height);
    QApplication::processEvents();
    MyProjectPageState &state = shown.state();
    QTableView *main = shown.main();

    // A maximum of 0 means that the outer scroll area has nothing to scroll; the rows must be
    // reached through the table's bar alone. Two working bars would send the wheel to one or the
    // other depending on the position.
    QCOMPARE(state.scrollController()->verticalScrollBar()->maximum(), 0);
    QVERIFY(main->verticalScrollBar()->maximum() > 0);
    const QRect page = state.scrollController()->viewport()->rect();
    // The table's rectangle is moved into the coordinates of the viewport first; only then can it
    // be compared with the viewport's own rectangle.
    const QRect table(state.table()->mapTo(state.scrollController()->viewport(), QPoint(0, 0)), state.table()->size());
    QVERIFY2(page.contains(table), "the table reaches beyond the page");
    QVERIFY(table.bottom() > page.bottom() - 40); // it fills the page's height

    // Checked in both directions: the narrow page must have a sideways range, and the other two
    // must have none.
    QCOMPARE(main->horizontalScrollBar()->maximum() > 0, sideways);
    QVERIFY(main->columnWidth(ProjectTableModel::NameColumn) >= ProjectTable::minimumNameWidth);
    // In the narrow case this brings the last column into view. In the others the maximum is 0 and
    // the call changes nothing, so the same check of the button serves all rows.
    main->horizontalScrollBar()->setValue(main->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    const QRect remove = state.table()->deleteButtonRect(0);
    QVERIFY2(main->viewport()->rect().contains(remove),
             qPrintable(QStringLiteral("delete button %1,%2 %3x%4 outside %5 wide viewport")
                            .arg(remove.x()).arg(remove.y()).arg(remove.width()).arg(remove.height())
                            .arg(main->viewport()->width())));
    // Without sideways scrolling the name column takes up what the others leave, so the widths
    // must add up to the viewport exactly, with no gap or overhang. The sum begins at NameColumn
    // because column 0 is shown by the frozen view.
    if (!sideways) {
        int columns = 0;
        for (int c = ProjectTableModel::NameColumn; c < ProjectTableModel::ColumnCount; ++c)
            columns += main->columnWidth(c);
        QCOMPARE(columns, main->viewport()->width());
    }
}

// The expected names stand in the order of creation, which a search must keep. The rows cover the
// project's name and the customer's name, zip, city and second address line.
void TestProjectPage::searchFiltersByNameCustomerAndPlace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("nothing typed") << QString() << QStringList{"Plant P1", "Plant P2", "Plant P3", "北京工厂"};
    QTest::newRow("name, other case") << "plant p" << QStringList{"Plant P1", "Plant P2", "Plant P3"};
    QTest::newRow("name, blanks around") << "  P2 " << QStringList{"Plant P2"};
    // Lower case "müller" must find "Müller GmbH", and the next row tries it the other way round.
    // Both need case folding that knows letters beyond ASCII.
    QTest::newRow("customer") << "müller" << QStringList{"Plant P2"};
    QTest::newRow("customer, upper case") << "MÜLLER GMBH" << QStringList{"Plant P2"};
    // P2 is left out because its customer gets another city, and P4 has no customer at all. P3
    // stays in: only its second address line is changed, not its city.
    QTest::newRow("city") << "springfield" << QStringList{"Plant P1", "Plant P3"};
    QTest::newRow("zip") << "8040" << QStringList{"Plant P2"};
    QTest::newRow("Chinese name") << "北京" << QStringList{"北京工厂"};
    QTest::newRow("Chinese city") << "上海" << QStringList{"Plant P3"};
    // "Müller GmbH" and "Zürich" belong to one customer, yet the typed text must match within a
    // single field. Fields joined without a separator could give a false hit here.
    QTest::newRow("not across fields") << "gmbhzürich" << QStringList{};
    QTest::newRow("nothing matches") << "Nowhere" << QStringList{};
}

void TestProjectPage::searchFiltersByNameCustomerAndPlace()
{
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    TestEnv env;
    FakePlatform fakes;
    // P4 never gets a customer, so each search also passes over a project whose customer cannot be
    // found.
    Project chinese = fixtures::project("P4");
    chinese.name = QStringLiteral("北京工厂");
    for (const Project &p : {fixtures::project("P1"), fixtures::project("P2"), fixtures::project("P3"), chinese})
        waitTask(stores::get<ProjectState>().createProject(p));
    Customer acme = fixtures::customer("P1");
    Customer mueller = fixtures::customer("P2");
    mueller.name = QStringLiteral("Müller GmbH");
    mueller.zip = QStringLiteral("8040");
    mueller.city = QStringLiteral("Zürich");
    Customer east = fixtures::customer("P3");
    east.address2 = QStringLiteral("上海");
    for (const Customer &c : {acme, mueller, east})
        waitTask(stores::get<CustomerState>().createCustomer(c));

    ConsoleCapture out;
    // The page is never shown. Events are sent straight to the search field and results are read
    // from the model, so no window is needed.
    MyProjectPage page(false);
    MyProjectPageState &state = *page.state();
    // Typed one character at a time, as the keyboard (or an input method) gives them.
    for (const QChar ch : text) {
        // The line edit inserts the text of the event, not the key code, so Qt::Key_unknown will
        // do for characters such as "北" that have no key. sendEvent delivers at once, and the
        // filter has run for each character before the next one comes.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(state.searchField(), &press);
    }
    // The field keeps the text as typed, blanks included; "  P2 " must not be shortened under the
    // user's hands although the search ignores the blanks.
    QCOMPARE(state.searchField()->text(), text);
    QStringList names;
    for (int row = 0; row < state.model()->rowCount(); ++row) {
        names << cell(page, row, ProjectTableModel::NameColumn);
        // "No" counts the shown rows, not the places in the store: "müller" finds only the second
        // project, and its row still has number 1.
        QCOMPARE(cell(page, row, ProjectTableModel::NumberColumn), QString::number(row + 1));
    }
    QCOMPARE(names, shown);
    // Text made only of blanks counts as no search, and the counter then keeps its short form
    // without "of".
    const bool filtering = !text.trimmed().isEmpty();
    QCOMPARE(state.counterLabel()->text(),
             filtering ? QStringLiteral("Total Projects: %1 of 4").arg(shown.size()) : QStringLiteral("Total Projects: 4"));

    // Escape empties the field and shows every project again.
    state.searchField()->setFocus();
    QTest::keyClick(state.searchField(), Qt::Key_Escape);
    QCOMPARE(state.searchField()->text(), QString());
    QCOMPARE(state.model()->rowCount(), 4);
    QCOMPARE(state.counterLabel()->text(), QStringLiteral("Total Projects: 4"));
}

// A shown row opens and deletes its own project, not the one at that place in
// the list; the search holds while the stores change.
void TestProjectPage::searchedRowsOpenAndFollowTheStores()
{
    // After a filter the row number and the place in the store's list differ. Each click below
    // uses a row where the two lead to different projects, so mixing them up cannot pass
    // unnoticed.
    TestEnv env;
    FakePlatform fakes;
    for (const char *id : {"P1", "P2", "P3"})
        waitTask(stores::get<ProjectState>().createProject(fixtures::project(id)));
    RoutedTable shown;
    MyProjectPageState &state = shown.state();
    state.searchField()->setText(QStringLiteral("P3"));
    QCOMPARE(state.model()->rowCount(), 1);

    // A new project that matches comes in; one that does not stays out.
    waitTask(stores::get<ProjectState>().createProject(fixtures::project("P30")));
    // "P3" is part of "Plant P30" but not of "Plant P4". Both projects count in the total, so the
    // counter reads 2 of 5.
    waitTask(stores::get<ProjectState>().createProject(fixtures::project("P4")));
    QCOMPARE(state.model()->rowCount(), 2);
    QCOMPARE(state.counterLabel()->text(), QStringLiteral("Total Projects: 2 of 5"));
    // A customer's name found once it is written.
    Customer customer = fixtures::customer("P1");
    // P1 does not match by its own name; only its customer's name now brings it in. That makes
    // three rows in list order: P1, P3, P30.
    customer.name = QStringLiteral("P3 Holding");
    waitTask(stores::get<CustomerState>().createCustomer(customer));
    QCOMPARE(state.model()->rowCount(), 3);
    QCOMPARE(state.model()->projectAt(0)->id, QStringLiteral("P1"));

    ProjectTable *table = state.table();
    // Row 1 of the filtered table is P3. Row 1 of the whole list would be P2, so opening by list
    // position would show the wrong project.
    QTest::mouseClick(table->mainView()->viewport(), Qt::LeftButton, {}, table->openButtonRect(1).center());
    QCOMPARE(shown.navigator.depth(), 2);
    MyProjectDetailPage *detail = shown.detailOnTop();
    QVERIFY(detail);
    // build() is called directly so that lastSnapshot() can be read without waiting for the page
    // to be drawn.
    detail->build();
    QCOMPARE(detail->lastSnapshot()->project.id, QStringLiteral("P3"));
    shown.navigator.pop();

    // The deletion reports a missing storage folder in an extra dialog. Creating the folder keeps
    // the single queued "yes" enough.
    QDir().mkpath(env.appPath() + QStringLiteral("/storage/P30"));
    // The answer must be queued before the click, because the click starts the deletion that asks
    // the question.
    fakes.dialogs->pressNext(QStringLiteral("yes"));
    // Row 2 is P30 here, while place 2 in the whole list is P3. The checks after it make sure that
    // P30 goes and P4 stays.
    QTest::mouseClick(table->mainView()->viewport(), Qt::LeftButton, {}, table->deleteButtonRect(2).center());
    // The click returns before the deletion has finished, so the test polls for the result.
    QTRY_VERIFY(!stores::get<ProjectState>().findProjectByID(QStringLiteral("P30")));
    QVERIFY(stores::get<ProjectState>().findProjectByID(QStringLiteral("P4")));
    // P1 (through its customer) and P3 still match among the four left: P1, P2, P3 and P4.
    QTRY_COMPARE(state.counterLabel()->text(), QStringLiteral("Total Projects: 2 of 4"));
}

// A click on a header sorts by its column (leaks as numbers, names as people
// read them), a second click reverses; the order is the next run's too, and
// "No" goes back to the list's order.
void TestProjectPage::headerClickSortsAndTheOrderIsKept()
{
    TestEnv env;
    FakePlatform fakes;
    auto &projects = stores::get<ProjectState>();
    auto &leaks = stores::get<LeakState>();
    // The values are chosen so that a naive sort fails: as text "10" comes before "9" and "Plant
    // 10" before "plant 2", and D's start is no time at all. C has no leaks, so it has no repaired
    // share either.
    const struct {
        const char *id;
        const char *name;
        int leaks;
        int fixed;
        const char *created;
    } rows[] = {{"A", "Plant 10", 9, 0, "1651622400"},
                {"B", "plant 2", 10, 5, "1651536000"},
                {"C", "Plant 1", 0, 0, "1651708800"},
                {"D", "Plant 3", 2, 2, "not a time"}};
    // Counts on across the projects, so the 21 leaks (9 + 10 + 0 + 2) get the distinct ids L0 to
    // L20.
    int n = 0;
    for (const auto &row : rows) {
        Project p = projectWith(row.id, row.created, row.created);
        p.name = QString::fromUtf8(row.name);
        waitTask(projects.createProject(p));
        for (int i = 0; i < row.leaks; ++i)
            waitTask(leaks.createLeakNoNotify(fixtures::leak(QStringLiteral("L%1").arg(n++), row.id)));
    }
    // The leaks were created silently; this single notice tells listeners about all of them.
    leaks.nofity();
    // A second pass, because setRepairs needs the ids of leaks that already exist. In each row
    // `fixed` is at most `leaks`, so ids[i] stays in range.
    for (const auto &row : rows) {
        std::vector<std::pair<QString, LeakRepair>> repairs;
        const QStringList ids = [&] {
            QStringList out;
            for (const Leak &leak : leaks.leakList())
                if (leak.project_id == QLatin1String(row.id))
                    out << leak.id;
            return out;
        }();
        for (int i = 0; i < row.fixed; ++i)
            repairs.emplace_back(ids[i], LeakRepair{LeakRepair::State::Repaired, QDate(2024, 1, 2), {}});
        if (!repairs.empty())
            waitTask(leaks.setRepairs(repairs));
    }

    // The ids are single letters, so the joined text shows the order without separators.
    auto order = [](const MyProjectPage &page) {
        QString ids;
        for (int row = 0; row < page.state()->model()->rowCount(); ++row)
            ids += page.state()->model()->projectAt(row)->id;
        return ids;
    };
    // The position comes from the header itself and so includes any sideways scrolling. The middle
    // of the section is clicked, as presses near its edges may start a resize.
    auto clickHeader = [](QTableView *view, int column) {
        QHeaderView *header = view->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    // The settings file in the environment's own folder; it is read back below to see what the
    // page has stored.
    const QString ini = env.appPath() + QStringLiteral("/vxr.ini");
    {
        // Nothing is stored yet, so the rows stand in the store's order and the main header shows
        // no arrow.
        ShownPage shown;
        QCOMPARE(order(*shown.page), QStringLiteral("ABCD"));
        QVERIFY(!shown.main()->horizontalHeader()->isSortIndicatorShown());
        // By name: Plant 1, plant 2, Plant 3, Plant 10 gives CBDA. By leaks: 0, 2, 9, 10 gives
        // CDAB. By start, the unreadable stamp of D comes first. By repairs the share decides, not
        // the number: C has none, A 0 of 9, B 5 of 10, D 2 of 2, so CABD. "Actions" changes
        // nothing and does not end the repairs sort either, as the last click reverses it to DBAC.
        const struct {
            int column;
            const char *expected;
        } clicks[] = {{ProjectTableModel::NameColumn, "CBDA"},    {ProjectTableModel::NameColumn, "ADBC"},
                      {ProjectTableModel::LeaksColumn, "CDAB"},   {ProjectTableModel::StartColumn, "DBAC"},
                      {ProjectTableModel::RepairsColumn, "CABD"}, {ProjectTableModel::ActionsColumn, "CABD"},
                      {ProjectTableModel::RepairsColumn, "DBAC"}};
        for (const auto &click : clicks) {
            clickHeader(shown.main(), click.column);
            QCOMPARE(order(*shown.page), QString::fromLatin1(click.expected));
            // The number belongs to the place in the table, so the first row is 1 in any order.
            QCOMPARE(cell(*shown.page, 0, ProjectTableModel::NumberColumn), QStringLiteral("1"));
        }
        QHeaderView *header = shown.main()->horizontalHeader();
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(header->sortIndicatorSection(), int(ProjectTableModel::RepairsColumn));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    }
    // The column is stored by a name and not by its number, so the entry does not depend on where
    // the column stands.
    QCOMPARE(QSettings(ini, QSettings::IniFormat).value("projectTable/sortColumn").toString(), QStringLiteral("repairs"));

    // The next start of the program sorts as the user left it.
    env.restart();
    // The stores are asked for anew after the restart instead of using the references from above,
    // and both are loaded: the repairs order needs the leaks as well as the projects.
    waitTask(stores::get<ProjectState>().getAllProject());
    waitTask(stores::get<LeakState>().getAllLeak());
    ShownPage again;
    // DBAC before any click: column and direction both come from the settings file.
    QCOMPARE(order(*again.page), QStringLiteral("DBAC"));
    // "No" is shown by the frozen view only, so its header is the one to click. The sort arrow
    // must move there and vanish from the main header, or two columns would seem to be sorted at
    // once.
    clickHeader(again.frozen(), ProjectTableModel::NumberColumn);
    QCOMPARE(order(*again.page), QStringLiteral("ABCD"));
    QVERIFY(again.frozen()->horizontalHeader()->isSortIndicatorShown());
    QVERIFY(!again.main()->horizontalHeader()->isSortIndicatorShown());
    clickHeader(again.frozen(), ProjectTableModel::NumberColumn);
    // The list's order can be reversed like the other columns; a second click on "No" does not
    // merely repeat the first.
    QCOMPARE(order(*again.page), QStringLiteral("DCBA"));
}

void TestProjectPage::cellsFollowTheStores()
{
    TestEnv env;
    FakePlatform fakes;
    auto &projects = stores::get<ProjectState>();
    auto &leaks = stores::get<LeakState>();
    // The two stamps are midnight UTC on 4 and 5 May 2022, exactly 86400 seconds apart.
    waitTask(projects.createProject(projectWith("P1", "1651622400", "1651708800")));
    // Z9 is created before A0, so the rows show the order of creation and not that of the ids.
    waitTask(projects.createProject(projectWith("Z9", "1651622400", "1651622400")));
    // Neither stamp is a whole number: one is text, the other has a fraction. Both cells must stay
    // empty instead of showing a wrong date.
    waitTask(projects.createProject(projectWith("A0", "not a time", "1651622400.5")));
    waitTask(leaks.createLeakNoNotify(fixtures::leak("L1", "P1")));
    waitTask(leaks.createLeakNoNotify(fixtures::leak("L2", "P1")));
    // createLeakNoNotify leaves telling the listeners to the caller; one call covers both leaks.
    leaks.nofity();

    MyProjectPage page(false);
    QCOMPARE(page.state()->counterLabel()->text(), QStringLiteral("Total Projects: 3"));
    QCOMPARE(cell(page, 0, 0), QStringLiteral("1"));
    QCOMPARE(cell(page, 2, 0), QStringLiteral("3"));
    QCOMPARE(cell(page, 0, ProjectTableModel::NameColumn), QStringLiteral("Plant P1"));
    QCOMPARE(cell(page, 0, ProjectTableModel::LeaksColumn), QStringLiteral("2"));
    // A project without leaks shows "0", not an empty cell.
    QCOMPARE(cell(page, 1, ProjectTableModel::LeaksColumn), QStringLiteral("0"));
    QCOMPARE(cell(page, 0, ProjectTableModel::StartColumn), QStringLiteral("2022-05-04"));
    QCOMPARE(cell(page, 0, ProjectTableModel::EndColumn), QStringLiteral("2022-05-05"));
    QCOMPARE(cell(page, 2, ProjectTableModel::StartColumn), QString());
    QCOMPARE(cell(page, 2, ProjectTableModel::EndColumn), QString());

    // Leak counts change when the leak store notifies.
    QSignalSpy cells(page.state()->model(), &QAbstractItemModel::dataChanged);
    // The spy is already listening, so the silent creation and the notice are counted together;
    // one dataChanged in all shows that only the notice refreshes the cells, and does so once.
    waitTask(leaks.createLeakNoNotify(fixtures::leak("L3", "Z9")));
    leaks.nofity();
    QCOMPARE(cells.count(), 1);
    QCOMPARE(cell(page, 1, ProjectTableModel::LeaksColumn), QStringLiteral("1"));

    // A removed project: the rows behind it move up and are renumbered.
    waitTask(projects.deleteProject(projectWith("P1", "", "")));
    QCOMPARE(page.state()->counterLabel()->text(), QStringLiteral("Total Projects: 2"));
    // Z9 moves from row 1 to row 0 and A0 from row 2 to row 1, and the number in the first column
    // is worked out afresh for both.
    QCOMPARE(cell(page, 0, ProjectTableModel::NameColumn), QStringLiteral("Plant Z9"));
    QCOMPARE(cell(page, 1, 0), QStringLiteral("2"));
    QCOMPARE(page.state()->model()->rowCount(), 2);
}

// A stamp is seconds since 1970 in UTC, shown as a local date. 1651624200 is 00:30 UTC on 4 May,
// which is 20:30 on 3 May in New York (UTC-4 in May). 1651618800 is 23:00 UTC on 3 May, which is
// 08:00 on 4 May in Tokyo (UTC+9).
void TestProjectPage::dateCells_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<QString>("shown");
    QTest::newRow("UTC") << QByteArray("UTC") << "1651622400" << "2022-05-04";
    QTest::newRow("first hour, west of UTC") << QByteArray("America/New_York") << "1651624200" << "2022-05-03";
    QTest::newRow("east of UTC") << QByteArray("Asia/Tokyo") << "1651618800" << "2022-05-04";
    // A fraction is refused even when it is zero, so only whole seconds give a date.
    QTest::newRow("fraction") << QByteArray("UTC") << "1651622400.0" << "";
    QTest::newRow("text") << QByteArray("UTC") << "yesterday" << "";
    QTest::newRow("empty") << QByteArray("UTC") << "" << "";
}

void TestProjectPage::dateCells()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, stamp);
    QFETCH(QString, shown);
    // Must be in place before dateText runs. It puts the old zone back at the end of the test,
    // also when the comparison fails.
    TimeZone tz(zone);
    QCOMPARE(ProjectTableModel::dateText(stamp), shown);
}

void TestProjectPage::rowDiagnosticsOnlyForShownRows()
{
    TestEnv env;
    FakePlatform fakes;
    // Waits for the database to be opened first, since the SQL below needs the project table to
    // exist.
    QVERIFY(waitTask(DBManager::getDB()));
    // The recursive query counts from 0 to 9999 and writes all 10000 projects in one statement,
    // far quicker than one createProject for each. The INSERT names no columns, so its values must
    // follow the table's column order; a changed schema has to be matched here.
    QVERIFY(sql::run(env.dbPath(), "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
                         "INSERT INTO project SELECT 'P' || i, '1651622400', '1651622400', 'Plant ' || i, '', 'cm', "
                         "'EUR', 'l/min', 'bar', '1000m3', 0.12, 8000 FROM n"));
    // The rows went past the store, which knows nothing of them until it reads the table.
    waitTask(stores::get<ProjectState>().getAllProject());
    QCOMPARE(stores::get<ProjectState>().projectList().size(), size_t(10000));

    ConsoleCapture out;
    ShownPage shown;
    // Rows are built when they are painted, and that may come a little after the window is
    // exposed, hence the polling.
    QTRY_VERIFY(out.has("index : 0"));
    QCOMPARE(out.count("====get project num ===="), 1);
    QCOMPARE(shown.state().counterLabel()->text(), QStringLiteral("Total Projects: 10000"));
    const QStringList lines = out.lines();
    // Two similar lines are told apart by one blank: "index: 0" belongs to the leak count block,
    // "index : 0" to the building of a row.
    const qsizetype block = lines.indexOf("----- get project Leak Num -------");
    QVERIFY(block >= 0);
    QCOMPARE(lines.mid(block, 4), (QStringList{"----- get project Leak Num -------", "index: 0",
                                              "project list length: 10000", "-----------------------------------"}));
    // Only the rows on screen are built, each once however often it is painted.
    const int visibleRows = shown.main()->viewport()->height() / 32 + 2;
    const int built = int(lines.filter(QRegularExpression("^index : ")).size());
    QVERIFY2(built > 5 && built <= visibleRows, qPrintable(QString::number(built)));
    // repaint() draws at once, so the counts can be checked straight after. Still one line each
    // means that painting again uses the rows already built.
    shown.main()->viewport()->repaint();
    shown.frozen()->viewport()->repaint();
    QCOMPARE(out.count("index : 0"), 1);
    QCOMPARE(out.count("index: 0"), 1);

    // Scrolling to the end (the page, then the table) builds the last rows; the
    // frozen column follows.
    QScrollBar *page = shown.state().scrollController()->verticalScrollBar();
    // The outer area may have no range, and then this call does nothing; the table's own scrolling
    // does the work.
    page->setValue(page->maximum());
    shown.main()->scrollToBottom();
    QTRY_VERIFY(out.has("index : 9999"));
    QVERIFY(out.has("index: 9999"));
    // The two views scroll as one only if their bars hold the same value; otherwise number and
    // name would come from different rows.
    QCOMPARE(shown.frozen()->verticalScrollBar()->value(), shown.main()->verticalScrollBar()->value());
    // A jump to the end must not build the rows it passes over.
    QVERIFY(out.count("index : 5000") == 0);

    // A change of the project list builds the shown rows again.
    out.clear();
    // The console was cleared just before, so the count covers this one change: one new reading of
    // the project number, then the shown rows as they are painted again.
    waitTask(stores::get<ProjectState>().createProject(fixtures::project("new")));
    QCOMPARE(out.count("====get project num ===="), 1);
    QTRY_VERIFY(!out.lines().filter(QRegularExpression("^index : ")).isEmpty());
}

void TestProjectPage::leakDetailHintShowsAfterEveryProjectChange()
{
    TestEnv env;
    FakePlatform fakes;
    // Set before the pages are created, because the hint starts its time as soon as the page is
    // there. The value is static.
    MyProjectPageState::setHintDurationForTesting(150);
    // The guard also runs when a failed check returns early, so later tests do not inherit the
    // short time.
    const auto restore = qScopeGuard([] { MyProjectPageState::setHintDurationForTesting(5000); });

    // The page in normal mode stays open beside the other and sees the same store changes, so the
    // last check can show that only leakDetailMode brings up the hint.
    ShownPage plain(false);
    QVERIFY(!plain.state().hintLabel()->isVisible());

    ShownPage leakMode(true);
    QLabel *hint = leakMode.state().hintLabel();
    QCOMPARE(hint->text(), QStringLiteral("Please select Project to see leak details"));
    QVERIFY(hint->font().bold());
    QVERIFY(hint->isVisible());
    QTRY_VERIFY(!hint->isVisible());

    // The hint had already gone; a change of the projects brings it back at once.
    waitTask(stores::get<ProjectState>().createProject(fixtures::project()));
    QVERIFY(hint->isVisible());
    QTest::qWait(100);
    // A second change restarts the time: the first future does not hide it.
    waitTask(stores::get<ProjectState>().createProject(fixtures::project("P2")));
    // The first change is now at least 180 ms old, past the 150 ms of its own timer, while the
    // second is about 80 ms old. The hint is still visible only if the second change cancelled or
    // outdated the first timer.
    QTest::qWait(80);
    QVERIFY(hint->isVisible());
    QTRY_VERIFY(!hint->isVisible());
    QVERIFY(!plain.state().hintLabel()->isVisible());
}

void TestProjectPage::pullToRefreshReloadsNothing()
{
    TestEnv env;
    FakePlatform fakes;
    waitTask(stores::get<ProjectState>().createProject(fixtures::project()));
    ShownPage shown;
    // Listens from after the page is built, so a reset during construction is not counted.
    QSignalSpy resets(shown.state().model(), &QAbstractItemModel::modelReset);
    QWidget *indicator = shown.state().table()->refreshIndicator();
    QVERIFY(!indicator->isVisible());

    QWidget *viewport = shown.main()->viewport();
    const QPointF at(50, 20);
    // 120 is one notch of a wheel, and the positive sign means upwards. The table is already at
    // its top, so turning further up counts as a pull.
    QWheelEvent pull(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    // Delivered at once, so the indicator can be checked on the next line without waiting.
    QApplication::sendEvent(viewport, &pull);
    QVERIFY(indicator->isVisible());
    QCOMPARE(indicator->height(), 60);
    QVERIFY(shown.state().refreshController()->isRefreshing());
    // The indicator goes away by itself; nobody has to end the refresh. No model reset up to this
    // point means that the pull reloaded nothing.
    QTRY_VERIFY(!indicator->isVisible());
    QCOMPARE(resets.count(), 0);
    QCOMPARE(shown.state().model()->rowCount(), 1);
}

void TestProjectPage::openProjectPushesTheDetailPage()
{
    TestEnv env;
    FakePlatform fakes;
    waitTask(stores::get<ProjectState>().createProject(fixtures::project("P1")));
    waitTask(stores::get<ProjectState>().createProject(fixtures::project("P2")));
    RoutedTable shown;
    Navigator &navigator = shown.navigator;
    QWidget *page = shown.page;
    ProjectTable *table = shown.state().table();

    // openButtonRect gives viewport coordinates, so the click has to go to the view's viewport and
    // not to the view.
    QTest::mouseClick(table->mainView()->viewport(), Qt::LeftButton, {}, table->openButtonRect(1).center());
    QCOMPARE(navigator.depth(), 2);
    QVERIFY(navigator.topPage() != page);
    // Index 1 is the page just pushed; 0 is the table below it.
    QVERIFY(!navigator.settings(1).name); // no route name
    auto *frame = qobject_cast<MyScaffold *>(navigator.topPage());
    QVERIFY(frame);
    // The detail page belongs to the leak entry of the menu, although it was opened from the
    // project table.
    QCOMPARE(frame->selectedRoute(), routes::leak);
    auto *detail = qobject_cast<MyProjectDetailPage *>(frame->content());
    QVERIFY(detail);
    detail->build();
    QVERIFY(detail->projectFound());
    QCOMPARE(detail->lastSnapshot()->project.id, QStringLiteral("P2"));
    QCOMPARE(fakes.dialogs->shown().size(), 0);
    navigator.pop();
    // The same object as before, so going back keeps the table's search and scroll position
    // instead of building a new page.
    QCOMPARE(navigator.topPage(), page);
}

// The last row starts with an empty table and fills it while "Import Project" has been pressed but
// the table has no focus yet. The first row must become current in that case too.
void TestProjectPage::keyboardReachesTheMainActions_data()
{
    QTest::addColumn<Qt::Key>("openKey");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("importedLater"); // the projects come after the page is shown
    QTest::newRow("Return") << Qt::Key_Return << Qt::KeyboardModifiers() << false;
    QTest::newRow("Space") << Qt::Key_Space << Qt::KeyboardModifiers() << false;
    QTest::newRow("keypad Enter, projects imported later")
        << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier) << true;
}

// Without the mouse: Alt+I presses "Import Project", Tab reaches the table,
// the arrows choose a row and Return or Enter opens its project; on the detail
// page Alt+G and Alt+E press "Generate PDF" and "Export work list".
void TestProjectPage::keyboardReachesTheMainActions()
{
    QFETCH(Qt::Key, openKey);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, importedLater);
    TestEnv env;
    FakePlatform fakes;
    auto createProjects = [] {
        waitTask(stores::get<ProjectState>().createProject(fixtures::project("P1")));
        waitTask(stores::get<ProjectState>().createProject(fixtures::project("P2")));
    };
    if (!importedLater)
        createProjects();
    RoutedTable shown;
    Navigator &navigator = shown.navigator;
    // Keyboard focus and shortcuts work only in the active window; being exposed is not enough for
    // that.
    QVERIFY(QTest::qWaitForWindowActive(&navigator));
    MyProjectPageState *state = &shown.state();

    // What the buttons start is tested elsewhere: here only that they are pressed.
    auto pressesOf = [](QPushButton *button) {
        QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
        return std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked);
    };
    QPushButton *import = state->importButton();
    QCOMPARE(import->accessibleName(), QStringLiteral("Import Project"));
    auto imports = pressesOf(import);
    // Sent to the window and not to the button: the shortcut must work wherever the focus is.
    QTest::keyClick(&navigator, Qt::Key_I, Qt::AltModifier);
    QTRY_COMPARE(imports->count(), 1);
    if (importedLater)
        createProjects();

    // Tab reaches the table after "Import Project" and the search, with its
    // first row current.
    QTableView *view = state->table()->mainView();
    QList<QWidget *> path;
    // Stops after 10 steps, so a table that Tab cannot reach fails the check below instead of
    // looping for ever.
    for (int tabs = 0; tabs < 10 && QApplication::focusWidget() != view; ++tabs) {
        path << QApplication::focusWidget();
        QTest::keyClick(path.back(), Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), view);
    // Guards the next check, which takes the last two entries and needs at least that many.
    // Widgets before them, such as those of the menu, may differ.
    QVERIFY(path.size() >= 2);
    QCOMPARE(path.mid(path.size() - 2), (QList<QWidget *>{import, state->searchField()}));
    QCOMPARE(view->currentIndex().row(), 0);
    // One step down from row 0 leads to P2, so opening the first project by default would be
    // noticed.
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, openKey, modifiers);
    QCOMPARE(navigator.depth(), 2);
    MyProjectDetailPage *detail = shown.detailOnTop();
    QVERIFY(detail);
    detail->build();
    QCOMPARE(detail->lastSnapshot()->project.id, QStringLiteral("P2"));

    for (const auto &[key, name] : {std::pair{Qt::Key_G, "Generate PDF"}, {Qt::Key_E, "Export work list"}}) {
        // The buttons are looked up by name within the detail page, so a button of the same name
        // on the table page below cannot be taken for them.
        QPushButton *button = named<QPushButton>(detail, QString::fromLatin1(name));
        QCOMPARE(button->accessibleName(), QString::fromLatin1(name));
        auto presses = pressesOf(button);
        QTest::keyClick(&navigator, key, Qt::AltModifier);
        QTRY_COMPARE(presses->count(), 1);
    }
    // No dialog came up: the presses were counted, but what the buttons normally start did not
    // run.
    QCOMPARE(fakes.dialogs->shown().size(), 0);
}

namespace {

// Two projects whose ids begin alike, their leaks, a customer and stored files.
struct DeletionWorld
{
    // The members env and fakes are complete before this body runs, so the stores can already be
    // used here, although the two are declared at the end.
    DeletionWorld()
    {
        auto &projects = stores::get<ProjectState>();
        auto &leaks = stores::get<LeakState>();
        waitTask(projects.createProject(fixtures::project("P1")));
        // "P1" is the beginning of "P10", and "1_P1" of "1_P10". A deletion that compared only the
        // beginning of an id or a path would take the other project with it.
        waitTask(projects.createProject(fixtures::project("P10")));
        for (const char *id : {"1_P1", "2_P1", "3_P1"})
            waitTask(leaks.createLeakNoNotify(fixtures::leak(id, "P1")));
        waitTask(leaks.createLeakNoNotify(fixtures::leak("1_P10", "P10")));
        waitTask(stores::get<CustomerState>().createCustomer(fixtures::customer("P1")));
        waitTask(stores::get<CustomerState>().createCustomer(fixtures::customer("P10")));
        for (const QString &file : {storage("P1") + "/images/a.jpg", storage("P1") + "/voices/a.wav",
                                    storage("P10") + "/images/b.jpg"}) {
            // The folders must exist first, because opening a file for writing does not create
            // them.
            QDir().mkpath(QFileInfo(file).absolutePath());
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly))
                qFatal("cannot write fixture");
            out.write("x");
        }
    }

    QString storage(const QString &id) const { return env.appPath() + "/storage/" + id; }

    // The ids as the store holds them in memory, in list order; storedLeakIds gives the same from
    // the database.
    QStringList leakIds() const
    {
        QStringList ids;
        for (const Leak &leak : stores::get<LeakState>().leakList())
            ids << leak.id;
        return ids;
    }

    // Members are built in this order and destroyed in reverse, so the fakes never outlive the
    // environment.
    TestEnv env;
    FakePlatform fakes;
};

} // namespace

// A project imported on another computer has no files on this one: its
// deletion from the team server asks nothing more than the question.
void TestProjectPage::deletion_onATeamServerNeedsNoFilesHere()
{
    // Chosen before DeletionWorld is built, so that its projects, leaks and customers are written
    // to this backend.
    const BackendChoice db(QStringLiteral("team server"));
    DeletionWorld w;
    QVERIFY(QDir(w.storage("P1")).removeRecursively());
    MyProjectPage page(false);
    ConsoleCapture out;
    // Only one answer is queued. With local storage a missing folder would call for an "Ok" too;
    // here exactly one message may appear.
    w.fakes.dialogs->pressNext("yes");
    waitTask(page.state()->deleteProjectPressed(fixtures::project("P1")));
    QCOMPARE(w.fakes.dialogs->messages().size(), 1);
    QVERIFY(out.has("Delete project return: Done"));
    // Asks the server itself, so the result does not rest on what the stores hold in memory.
    QCOMPARE(db.query({}, "SELECT id FROM project ORDER BY id"), QStringList{"P10"});
    QCOMPARE(db.query({}, "SELECT count(*) FROM leak WHERE project_id = 'P1'"), QStringList{"0"});
}

// The two ways to refuse print different words, since a click beside the dialog gives no button
// name, but both must end as "Cancel".
void TestProjectPage::deletion_notConfirmed_data()
{
    QTest::addColumn<bool>("clickBeside");
    QTest::addColumn<QString>("printed");
    QTest::newRow("cancel") << false << "cancel";
    QTest::newRow("click beside") << true << "null";
}

void TestProjectPage::deletion_notConfirmed()
{
    QFETCH(bool, clickBeside);
    QFETCH(QString, printed);
    DeletionWorld w;
    MyProjectPage page(false);
    ConsoleCapture out;
    if (clickBeside)
        w.fakes.dialogs->dismissNext();
    else
        w.fakes.dialogs->pressNext("cancel");

    // Calls the state directly and waits for it to end, so the checks need no polling and "nothing
    // deleted" is not just "not yet deleted".
    waitTask(page.state()->deleteProjectPressed(fixtures::project("P1")));

    // Compares all lines printed, so a single line from the real deletion would already fail here.
    QCOMPARE(out.lines(), (QStringList{"ask customer to confirm deleting project", printed,
                                       "Delete project return: Cancel"}));
    QCOMPARE(w.fakes.dialogs->openCount(), 0);
    // The progress dialog and the question. The second progress dialog comes only after "yes".
    QCOMPARE(w.fakes.dialogs->shown().size(), 2);
    QCOMPARE(w.leakIds().size(), 4);
    QCOMPARE(stores::get<ProjectState>().projectList().size(), size_t(2));
    QVERIFY(stores::get<CustomerState>().findCustomerByID("P1"));
    QVERIFY(QFileInfo::exists(w.storage("P1") + "/images/a.jpg"));
}

void TestProjectPage::deletion_removesEverythingOfTheProjectOnly()
{
    DeletionWorld w;
    RoutedTable routed;
    MyProjectPageState *state = &routed.state();
    // Set up before the click, so that it counts all notices the deletion sends.
    QSignalSpy leakNotices(&stores::get<LeakState>(), &Store::changed);
    ConsoleCapture out;
    w.fakes.dialogs->pressNext("yes");

    // The delete icon of the first row.
    ProjectTable *table = state->table();
    QTest::mouseClick(table->mainView()->viewport(), Qt::LeftButton, {}, table->deleteButtonRect(0).center());
    // This line is the last one the deletion prints, so after it the stores, files and dialogs can
    // be checked without further waiting.
    QTRY_VERIFY(out.has("Delete project return: Done"));

    QCOMPARE(w.leakIds(), QStringList{"1_P10"});
    // Three leaks go, but the listeners are told once; a notice for each leak would refresh the
    // table three times.
    QCOMPARE(leakNotices.count(), 1);
    QCOMPARE(stores::get<LeakState>().leakCount("P1"), 0);
    QCOMPARE(stores::get<LeakState>().leakCount("P10"), 1);
    QVERIFY(!stores::get<CustomerState>().findCustomerByID("P1"));
    QVERIFY(stores::get<CustomerState>().findCustomerByID("P10"));
    QVERIFY(!stores::get<ProjectState>().findProjectByID("P1"));
    QVERIFY(stores::get<ProjectState>().findProjectByID("P10"));
    QVERIFY(!QFileInfo::exists(w.storage("P1")));
    QVERIFY(QFileInfo::exists(w.storage("P10") + "/images/b.jpg"));

    // The table lost the row; the next one moved up.
    QCOMPARE(state->counterLabel()->text(), QStringLiteral("Total Projects: 1"));
    QCOMPARE(cell(*state->widget(), 0, 0), QStringLiteral("1"));
    QCOMPARE(cell(*state->widget(), 0, ProjectTableModel::NameColumn), QStringLiteral("Plant P10"));

    const QList<FakeDialogs::Shown> shown = w.fakes.dialogs->shown();
    // Progress, question, progress. depth is the number of dialogs already open below: the
    // question stands over the first progress dialog, and it has closed again before the second
    // progress dialog opens, so that one has depth 1 too.
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown[0].kind, FakeDialogs::Kind::Progress);
    QCOMPARE(shown[0].title, QStringLiteral("Delete project ..."));
    QCOMPARE(shown[1].title, QStringLiteral("Delete Project: Plant P1"));
    QCOMPARE(shown[1].content, QStringLiteral("Are you sure to delete ?"));
    QCOMPARE(shown[1].buttons, (QStringList{"yes", "cancel"}));
    QCOMPARE(shown[1].depth, 1);
    QCOMPARE(shown[2].kind, FakeDialogs::Kind::Progress);
    QCOMPARE(shown[2].title, QStringLiteral("Delete project ..."));
    QCOMPARE(shown[2].depth, 1);
    QCOMPARE(w.fakes.dialogs->openCount(), 0);

    // The filter drops the lines printed by the table's own rebuilding, whose number depends on
    // painting, and keeps the order of the deletion steps.
    QCOMPARE(out.lines().filter(QRegularExpression("^(ask|confirm|perform|Delete|pop)")),
             (QStringList{"ask customer to confirm deleting project", "confirm", "perform the real delete here",
                          "Delete dir : " + w.storage("P1"), "Delete project completed", "pop the delete... dialog",
                          "Delete project return: Done"}));
}

// Each row makes one step fail: files, leaks, customer or project. The last three columns then
// show that the failed step keeps its own data and the other steps still run.
void TestProjectPage::deletion_failuresAreShownAndTheRestGoesOn_data()
{
    QTest::addColumn<QString>("sql"); // run on the database before the deletion
    QTest::addColumn<bool>("removeFolder");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("leaksLeft");
    QTest::addColumn<bool>("customerLeft");
    QTest::addColumn<bool>("projectLeft");

    // What is left when the leaks of P1 are gone.
    const QStringList otherLeak{"1_P10"};
    QTest::newRow("missing storage folder") << "" << true << "Delete files error" << "Delete files exception:"
                                            << otherLeak << false << false;
    // The leaks go in one transaction: one refused leak keeps all of them.
    QTest::newRow("second leak") << "CREATE TRIGGER refuse BEFORE DELETE ON leak WHEN OLD.id = '2_P1' "
                                    "BEGIN SELECT RAISE(ABORT, 'leak locked'); END"
                                 << false << "Delete leaks error" << "Delete leaks exception:"
                                 << QStringList{"1_P1", "2_P1", "3_P1", "1_P10"} << false << false;
    // The trigger makes the database refuse the delete with a chosen text, which must reach the
    // dialog unchanged at its end. The printed line begins as in the project case, so only the
    // title tells the two apart.
    QTest::newRow("customer") << "CREATE TRIGGER refuse BEFORE DELETE ON customer "
                                 "BEGIN SELECT RAISE(ABORT, 'customer locked'); END"
                              << false << "Delete project relate customer error" << "Delete project exception:"
                              << otherLeak << true << false;
    QTest::newRow("project") << "CREATE TRIGGER refuse BEFORE DELETE ON project "
                                "BEGIN SELECT RAISE(ABORT, 'project locked'); END"
                             << false << "Delete project error" << "Delete project exception:" << otherLeak << false
                             << true;
}

void TestProjectPage::deletion_failuresAreShownAndTheRestGoesOn()
{
    QFETCH(QString, sql);
    QFETCH(bool, removeFolder);
    QFETCH(QString, title);
    QFETCH(QString, line);
    QFETCH(QStringList, leaksLeft);
    QFETCH(bool, customerLeft);
    QFETCH(bool, projectLeft);

    DeletionWorld w;
    // Installed after the world is filled. The triggers act only on DELETE, so they come into play
    // with the deletion under test.
    if (!sql.isEmpty())
        QVERIFY(sql::run(w.env.dbPath(), sql));
    if (removeFolder)
        QVERIFY(QDir(w.storage("P1")).removeRecursively());
    MyProjectPage page(false);
    QSignalSpy leakNotices(&stores::get<LeakState>(), &Store::changed);
    ConsoleCapture out;
    // Answers are used in the order they are queued: "yes" for the question, "Ok" for the error
    // message.
    w.fakes.dialogs->pressNext("yes");
    w.fakes.dialogs->pressNext("Ok");

    waitTask(page.state()->deleteProjectPressed(fixtures::project("P1")));

    const FakeDialogs::Shown error = w.fakes.dialogs->lastMessage();
    QCOMPARE(error.title, title);
    QCOMPARE(error.buttons, QStringList{"Ok"});
    QCOMPARE(error.depth, 2); // over both progress dialogs
    QCOMPARE(w.fakes.dialogs->messages().size(), 2);
    // The printed line is the prefix followed directly by the text shown in the dialog, so console
    // and user get the same reason.
    QVERIFY(out.has(line + error.content));
    if (removeFolder)
        QVERIFY2(error.content.contains(w.storage("P1")), qPrintable(error.content));
    else
        QVERIFY2(error.content.endsWith("locked"), qPrintable(error.content));
    // "Done" means that the deletion ran to its end, not that each step succeeded.
    QVERIFY(out.has("Delete project return: Done"));
    QCOMPARE(w.fakes.dialogs->openCount(), 0);

    QCOMPARE(w.leakIds(), leaksLeft);
    // Store and database must agree after a refused delete as well; leaks dropped only from memory
    // would come back at the next start.
    QCOMPARE(storedLeakIds(w.env.dbPath()), leaksLeft);
    // One id left means that the three leaks of P1 are gone; four left means that the refused
    // transaction kept all three.
    QCOMPARE(stores::get<LeakState>().leakCount("P1"), leaksLeft.size() == 1 ? 0 : 3);
    // A refused deletion changes nothing in the store, so it must not send a notice either.
    QCOMPARE(leakNotices.count(), leaksLeft.size() == 1 ? 1 : 0);
    QCOMPARE(bool(stores::get<CustomerState>().findCustomerByID("P1")), customerLeft);
    QCOMPARE(bool(stores::get<ProjectState>().findProjectByID("P1")), projectLeft);
    // Gone in all four rows: either the row removed it beforehand or the file step did, which does
    // not depend on the leaks, the customer or the project being deletable.
    QCOMPARE(QFileInfo::exists(w.storage("P1")), false);
}

// Appended to the storage folder, ".." leads to its parent, an empty id to the folder of all
// projects, and "P10/images" into another project's files.
void TestProjectPage::deletion_neverLeavesTheStorageRoot_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("two dots") << "..";
    QTest::newRow("empty") << "";
    QTest::newRow("nested") << "P10/images";
}

// Projects that did not come through the import (an older database) may carry
// an id that is no folder name; their deletion must not remove other folders.
void TestProjectPage::deletion_neverLeavesTheStorageRoot()
{
    QFETCH(QString, id);
    DeletionWorld w;
    Project odd = fixtures::project(id);
    // Created through the store, so an id that is no folder name does get into the list; the guard
    // has to be in the deletion.
    waitTask(stores::get<ProjectState>().createProject(odd));
    MyProjectPage page(false);
    w.fakes.dialogs->pressNext("yes");
    w.fakes.dialogs->pressNext("Ok");

    waitTask(page.state()->deleteProjectPressed(odd));

    const FakeDialogs::Shown error = w.fakes.dialogs->lastMessage();
    QCOMPARE(error.title, QStringLiteral("Delete files error"));
    // An empty id could not be seen between quotes, so the message has to say "empty"; other ids
    // are quoted as they stand.
    QVERIFY2(error.content.contains(id.isEmpty() ? "empty" : "\"" + id + "\""), qPrintable(error.content));
    // The database and the files of both other projects are still there, so none of the three ids
    // reached beyond a folder of its own.
    QVERIFY(QFileInfo::exists(w.env.dbPath()));
    QVERIFY(QFileInfo::exists(w.storage("P1") + "/images/a.jpg"));
    QVERIFY(QFileInfo::exists(w.storage("P10") + "/images/b.jpg"));
    // The refused file step does not hold up the rest: the odd project leaves the list, so the
    // user can get rid of it.
    QVERIFY(!stores::get<ProjectState>().findProjectByID(id));
    QCOMPARE(w.fakes.dialogs->openCount(), 0);
}

// Supplies main() with the application object that the widgets need. The .moc file must be
// included after it because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestProjectPage)
#include "test_project_page.moc"
