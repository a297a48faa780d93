// The application shell: route table, navigation stack, the page frame with
// its side menu, the help page, and the root's start-up.

#include "data/db_manager.h"
#include "data/project_manager.h"
#include "fake_services.h"
#include "fixtures.h"
#include "pg_cluster.h"
#include "test_env.h"
#include "wait_task.h"

#include "my_app/init.h"
#include "my_app/my_app.h"
#include "my_app/navigator.h"
#include "my_app/routes.h"
#include "my_app/theme.h"
#include "my_scaffold/my_scaffold.h"
#include "pages/help/help_page.h"
#include "state/stores.h"
#include "utils/assets.h"
#include "vxr_version.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QRawFont>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <optional>

using Name = std::optional<QString>;

namespace {

QAbstractButton *buttonNamed(const QWidget *root, const QString &name)
{
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if (b->accessibleName() == name && b->isVisibleTo(root->window()))
            return b;
    return nullptr;
}

QStringList labelTexts(const QWidget *root)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

// Pages that stand in for the real ones: the route as a heading in the frame,
// named after their route.
QWidget *namedPlaceholder(const QString &route, const QString &selected)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->addWidget(new QLabel(route, content));
    column->addStretch();
    auto *page = new MyScaffold(content, selected);
    page->setObjectName(QStringLiteral("page ") + route);
    return page;
}

// The faces a line of `text` is drawn with, in lower case; "none" where a
// character has no glyph in any of them.
QStringList facesOf(const QFont &font, const QString &text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList faces;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        faces << run.rawFont().familyName().toLower();
        if (run.glyphIndexes().contains(0))
            faces << QStringLiteral("none");
    }
    faces.removeDuplicates();
    faces.sort();
    return faces;
}

QWidget *contentArea(const MyScaffold &scaffold)
{
    return scaffold.content()->parentWidget();
}

} // namespace

class TestShell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void routeTable_data();
    void routeTable();

    void navigator_pushesAndNeverReplaces();
    void navigator_fadesPushedPagesIn();
    void navigator_backGoesOnePageNeverPastTheFirst_data();
    void navigator_backGoesOnePageNeverPastTheFirst();
    void navigator_backWaitsWhileADialogIsOpen();
    void navigator_escapeInATextFieldStaysOnThePage();

    void menu_tapPushesUnlessSelected_data();
    void menu_tapPushesUnlessSelected();
    void menu_secondTapHappensInTheNewFrame();
    void menu_entriesTopToBottom();

    void scaffold_widthRules_data();
    void scaffold_widthRules();
    void scaffold_wideMenuButtonAnimatesTheWidth();
    void scaffold_narrowMenuSlidesOverDarkenedContent();
    void scaffold_edgeDragOpensAndTapsReachTheContent();
    void scaffold_resizeResetsTheMenu();

    void helpPage_opensTheHelpAddressOnEveryPress();
    void helpPage_couldNotLaunchGoesToTheConsoleOnly();

    void myApp_chineseTextFallsBackToTheShippedFont();
    void myApp_startsUpAndRebuildsAfterTheDelay();
    void myApp_teamServerAsksForThePasswordOrOffersThisComputer();

private:
    std::unique_ptr<FakePlatform> m_fakes;
};

void TestShell::initTestCase()
{
    assets::setRoot(QStringLiteral(VXR_TEST_ASSETS_DIR));
    routes::setPage(routes::project, [] { return namedPlaceholder(routes::project, routes::project); });
    routes::setPage(routes::leak, [] { return namedPlaceholder(routes::leak, routes::project); });
    routes::setPage(routes::serviceCompany,
                    [] { return namedPlaceholder(routes::serviceCompany, routes::serviceCompany); });
    routes::setPage(routes::settings, [] { return namedPlaceholder(routes::settings, routes::settings); });
    routes::setPage(routes::help, [] {
        auto *page = new MyScaffold(new HelpPage, routes::help);
        page->setObjectName(QStringLiteral("page /Help"));
        return page;
    });
}

void TestShell::init()
{
    Navigator::setTransitionDuration(0);
    m_fakes = std::make_unique<FakePlatform>();
}

void TestShell::cleanup()
{
    m_fakes.reset();
}

void TestShell::routeTable_data()
{
    QTest::addColumn<Name>("name");
    QTest::addColumn<QString>("shown"); // page object name, or the only text of a text page
    QTest::addColumn<QString>("settingLine");

    const QString noMatch = QStringLiteral("no match route , No route");
    auto row = [](const char *tag, Name name, const QString &shown, const QString &line) {
        QTest::newRow(tag) << name << shown << QStringLiteral("Setting: ") + line;
    };
    row("project", "/Project", "page /Project", R"(RouteSettings("/Project", null))");
    row("leak detail", "/Leak", "page /Leak", R"(RouteSettings("/Leak", null))");
    row("service company", "/ServiceCompany", "page /ServiceCompany", R"(RouteSettings("/ServiceCompany", null))");
    row("help", "/Help", "page /Help", R"(RouteSettings("/Help", null))");
    row("settings", "/Settings", "page /Settings", R"(RouteSettings("/Settings", null))");
    row("initial route", "/", "page /Project", R"(RouteSettings("/", null))");
    row("help with a query", "/Help?lang=en&x=1", "page /Help", R"(RouteSettings("/Help?lang=en&x=1", null))");
    row("project with a fragment", "/Project#top", "page /Project", R"(RouteSettings("/Project#top", null))");
    row("leak with query and fragment", "/Leak?id=3#list", "page /Leak", R"(RouteSettings("/Leak?id=3#list", null))");
    row("paths are case-sensitive", "/help", noMatch, R"(RouteSettings("/help", null))");
    row("relative path", "Help", noMatch, R"(RouteSettings("Help", null))");
    row("deeper path", "/Project/P1", noMatch, R"(RouteSettings("/Project/P1", null))");
    row("empty name", "", noMatch, R"(RouteSettings("", null))");
    row("no name", std::nullopt, "name == null , No route", "RouteSettings(null, null)");
}

void TestShell::routeTable()
{
    QFETCH(Name, name);
    QFETCH(QString, shown);
    QFETCH(QString, settingLine);

    ConsoleCapture console;
    std::unique_ptr<QWidget> page(routes::resolve(RouteSettings{name}));
    QVERIFY(page);
    if (shown.startsWith(QStringLiteral("page ")))
        QCOMPARE(page->objectName(), shown);
    else
        QCOMPARE(labelTexts(page.get()), QStringList{shown});
    QCOMPARE(console.lines(), QStringList({settingLine, QStringLiteral("Page not null")}));
}

void TestShell::navigator_pushesAndNeverReplaces()
{
    Navigator navigator;
    navigator.resize(900, 600);
    navigator.show();
    navigator.pushNamed(QStringLiteral("/"));
    navigator.pushNamed(routes::help);
    QPointer<QWidget> first = navigator.page(0);
    QPointer<QWidget> second = navigator.page(1);
    auto *detail = new QLabel(QStringLiteral("detail"));
    navigator.push(detail);
    navigator.pushNamed(routes::help);

    QCOMPARE(navigator.depth(), 4);
    QVERIFY(first && second);
    QCOMPARE(navigator.page(2), detail);
    QCOMPARE(navigator.settings(0).name, Name("/"));
    QCOMPARE(navigator.settings(2).name, Name());
    QCOMPARE(navigator.topPage()->objectName(), QStringLiteral("page /Help"));
    QVERIFY(navigator.topPage()->isVisible());
    QVERIFY(!first->isVisible() && !second->isVisible() && !detail->isVisible());
    QCOMPARE(navigator.topPage()->geometry(), navigator.rect());

    QVERIFY(navigator.pop());
    QCOMPARE(navigator.topPage(), detail);
    QVERIFY(detail->isVisible());
}

void TestShell::navigator_fadesPushedPagesIn()
{
    Navigator::setTransitionDuration(200);
    Navigator navigator;
    navigator.resize(900, 600);
    navigator.show();
    navigator.pushNamed(QStringLiteral("/"));
    QWidget *below = navigator.topPage();
    QVERIFY(!below->graphicsEffect());

    navigator.pushNamed(routes::serviceCompany);
    QWidget *top = navigator.topPage();
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(top->graphicsEffect());
    QVERIFY(effect);
    QVERIFY(effect->opacity() < 1.0);
    QVERIFY(below->isVisible()); // shows through while the new page fades in
    QTRY_VERIFY(!top->graphicsEffect());
    QVERIFY(!below->isVisible());
}

void TestShell::navigator_backGoesOnePageNeverPastTheFirst_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("Alt+Left") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("mouse back button") << 2;
}

void TestShell::navigator_backGoesOnePageNeverPastTheFirst()
{
    QFETCH(int, how);
    QWidget window;
    auto *navigator = new Navigator(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigator);
    window.resize(900, 600);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    navigator->pushNamed(QStringLiteral("/"));
    navigator->pushNamed(routes::help);
    navigator->pushNamed(routes::serviceCompany);

    auto back = [&] {
        QWidget *target = navigator->topPage();
        if (how == 0)
            QTest::keyClick(target, Qt::Key_Left, Qt::AltModifier);
        else if (how == 1)
            QTest::keyClick(target, Qt::Key_Escape);
        else
            QTest::mouseClick(target, Qt::BackButton, {}, QPoint(400, 300));
        QCoreApplication::processEvents();
    };
    back();
    QCOMPARE(navigator->depth(), 2);
    QCOMPARE(navigator->topPage()->objectName(), QStringLiteral("page /Help"));
    back();
    back();
    QCOMPARE(navigator->depth(), 1);
    QCOMPARE(navigator->topPage()->objectName(), QStringLiteral("page /Project"));
    QVERIFY(navigator->topPage()->isVisible());
}

void TestShell::navigator_backWaitsWhileADialogIsOpen()
{
    Navigator navigator;
    navigator.resize(900, 600);
    navigator.show();
    navigator.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&navigator));
    navigator.pushNamed(QStringLiteral("/"));
    navigator.pushNamed(routes::help);

    platform::showProgress(QStringLiteral("Import project ..."));
    QTest::keyClick(navigator.topPage(), Qt::Key_Escape);
    QCOMPARE(navigator.depth(), 2);
    platform::closeTopMostDialog();
    QTest::keyClick(navigator.topPage(), Qt::Key_Escape);
    QCOMPARE(navigator.depth(), 1);
}

void TestShell::navigator_escapeInATextFieldStaysOnThePage()
{
    Navigator navigator;
    navigator.resize(900, 600);
    navigator.show();
    navigator.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&navigator));
    navigator.pushNamed(QStringLiteral("/"));
    navigator.pushNamed(routes::serviceCompany);
    auto *field = new QLineEdit(navigator.topPage());
    field->show();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("ACME"));

    QTest::keyClick(field, Qt::Key_Escape);
    QCoreApplication::processEvents();
    QCOMPARE(navigator.depth(), 2);
    QVERIFY(field->text().endsWith(QStringLiteral("ACME")));

    // Alt+Left still goes back from a field, and Escape from elsewhere on the page.
    QTest::keyClick(field, Qt::Key_Left, Qt::AltModifier);
    QCoreApplication::processEvents();
    QCOMPARE(navigator.depth(), 1);
    navigator.pushNamed(routes::help);
    navigator.topPage()->setFocus();
    QTest::keyClick(navigator.topPage(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    QCOMPARE(navigator.depth(), 1);
}

void TestShell::menu_tapPushesUnlessSelected_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("tapped");
    QTest::addColumn<QString>("pushed"); // empty: nothing is pushed

    QTest::newRow("Project on /Project") << "/Project" << "Project" << "";
    QTest::newRow("Leak Detail on /Project") << "/Project" << "Leak Detail" << "/Leak";
    QTest::newRow("Leak Detail on /Leak") << "/Leak" << "Leak Detail" << "";
    QTest::newRow("Project on /Leak") << "/Leak" << "Project" << "/Project";
    QTest::newRow("Service Company on /Help") << "/Help" << "Service Company" << "/ServiceCompany";
    QTest::newRow("Help on /ServiceCompany") << "/ServiceCompany" << "Help" << "/Help";
    QTest::newRow("Settings on /Help") << "/Help" << "Settings" << "/Settings";
    QTest::newRow("Settings on /Settings") << "/Settings" << "Settings" << "";
}

void TestShell::menu_tapPushesUnlessSelected()
{
    QFETCH(QString, selected);
    QFETCH(QString, tapped);
    QFETCH(QString, pushed);

    Navigator navigator;
    navigator.resize(1000, 700);
    navigator.show();
    auto *frame = new MyScaffold(new QWidget, selected);
    navigator.push(frame);

    const auto &entries = MyScaffold::menuEntries();
    const auto entry = std::find_if(entries.begin(), entries.end(), [&](const MenuEntry &e) { return e.title == tapped; });
    QVERIFY(entry != entries.end());

    ConsoleCapture console;
    QAbstractButton *button = buttonNamed(frame, tapped);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);

    QCOMPARE(console.lines().value(0),
             QStringLiteral("sideBar: onTap(): title = %1, route = %2").arg(tapped, entry->route));
    if (pushed.isEmpty()) {
        QCOMPARE(navigator.depth(), 1);
        QCOMPARE(console.lines().size(), 1);
    } else {
        QCOMPARE(navigator.depth(), 2);
        QCOMPARE(navigator.settings(1).name, Name(pushed));
        QCOMPARE(navigator.topPage()->objectName(), QStringLiteral("page ") + pushed);
    }
}

void TestShell::menu_secondTapHappensInTheNewFrame()
{
    Navigator navigator;
    navigator.resize(1000, 700);
    navigator.show();
    navigator.pushNamed(QStringLiteral("/"));

    QTest::mouseClick(buttonNamed(navigator.topPage(), QStringLiteral("Service Company")), Qt::LeftButton);
    QTest::mouseClick(buttonNamed(navigator.topPage(), QStringLiteral("Service Company")), Qt::LeftButton);
    QCOMPARE(navigator.depth(), 2);
    QCOMPARE(navigator.topPage()->objectName(), QStringLiteral("page /ServiceCompany"));
}

void TestShell::menu_entriesTopToBottom()
{
    MyScaffold frame(new QWidget, routes::project);
    frame.resize(1000, 700);
    frame.show();
    QStringList titles;
    int lastY = -1;
    for (const QString &title : {"Project", "Leak Detail", "Service Company", "Help", "Settings"}) {
        QAbstractButton *entry = buttonNamed(&frame, title);
        QVERIFY2(entry, qPrintable(title));
        const int y = entry->mapTo(&frame, QPoint()).y();
        QVERIFY2(y > lastY, qPrintable(title));
        lastY = y;
        titles << title;
    }
    QStringList listed;
    for (const MenuEntry &entry : MyScaffold::menuEntries())
        listed << entry.title;
    QCOMPARE(listed, titles);
    QCOMPARE(MyScaffold::menuEntries().last().route, QStringLiteral("/Settings"));
}

void TestShell::scaffold_widthRules_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<int>("menuWidth");
    QTest::newRow("767: narrow, menu hidden") << 767 << false << 240;
    QTest::newRow("768: wide, menu shown") << 768 << true << 240;
    QTest::newRow("300: 70 per cent") << 300 << false << 210;
    QTest::newRow("340: 70 per cent exactly") << 340 << false << 238;
    QTest::newRow("341: 70 per cent rounded") << 341 << false << 239;
    QTest::newRow("342: 70 per cent just under 240") << 342 << false << 239;
    QTest::newRow("1280: 240") << 1280 << true << 240;
}

void TestShell::scaffold_widthRules()
{
    QFETCH(int, width);
    QFETCH(bool, wide);
    QFETCH(int, menuWidth);

    MyScaffold frame(new QWidget, routes::project);
    frame.resize(width, 600);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCOMPARE(frame.isWideLayout(), wide);
    QCOMPARE(frame.isMenuShown(), wide);
    QCOMPARE(frame.menuProgress(), wide ? 1.0 : 0.0);
    QCOMPARE(frame.menuWidth(), menuWidth);
    QCOMPARE(contentArea(frame)->x(), wide ? menuWidth : 0);
    QCOMPARE(contentArea(frame)->y(), MyScaffold::appBarHeight);
    QCOMPARE(frame.scrimAlpha(), 0);
}

void TestShell::scaffold_wideMenuButtonAnimatesTheWidth()
{
    MyScaffold frame(new QWidget, routes::project);
    frame.resize(1000, 600);
    frame.show();
    QAbstractButton *menuButton = buttonNamed(&frame, QStringLiteral("Menu"));
    QVERIFY(menuButton);

    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(menuButton, Qt::LeftButton);
    QVERIFY(!frame.isMenuShown());
    QVERIFY(frame.menuProgress() > 0.0); // moving, not jumping
    QTRY_COMPARE(frame.menuProgress(), 0.0);
    QVERIFY(clock.elapsed() >= MyScaffold::animationMs - 20);
    QCOMPARE(contentArea(frame)->x(), 0);
    QCOMPARE(contentArea(frame)->width(), 1000);
    QCOMPARE(frame.scrimAlpha(), 0);

    QTest::mouseClick(menuButton, Qt::LeftButton);
    QTRY_COMPARE(frame.menuProgress(), 1.0);
    QCOMPARE(contentArea(frame)->x(), 240);
}

void TestShell::scaffold_narrowMenuSlidesOverDarkenedContent()
{
    MyScaffold frame(new QWidget, routes::project);
    frame.resize(500, 600);
    frame.show();
    QTest::mouseClick(buttonNamed(&frame, QStringLiteral("Menu")), Qt::LeftButton);
    QVERIFY(frame.isMenuShown());
    QTRY_COMPARE(frame.menuProgress(), 1.0);
    QCOMPARE(frame.scrimAlpha(), MyScaffold::maxScrimAlpha);
    QCOMPARE(contentArea(frame)->geometry(), QRect(0, MyScaffold::appBarHeight, 500, 600 - MyScaffold::appBarHeight));
    QAbstractButton *entry = buttonNamed(&frame, QStringLiteral("Help"));
    QVERIFY(entry);
    QCOMPARE(entry->mapTo(&frame, QPoint(0, 0)).x(), 0);
    QCOMPARE(entry->width(), 240);

    // A tap on the darkened content closes the menu.
    const QPoint beside(400, 300);
    QWidget *scrim = frame.childAt(beside);
    QVERIFY(scrim && scrim != contentArea(frame));
    QTest::mouseClick(scrim, Qt::LeftButton, {}, scrim->mapFrom(&frame, beside));
    QVERIFY(!frame.isMenuShown());
    QTRY_COMPARE(frame.menuProgress(), 0.0);
    QCOMPARE(frame.scrimAlpha(), 0);

    // A sideways drag on the darkened content moves the menu out.
    QTest::mouseClick(buttonNamed(&frame, QStringLiteral("Menu")), Qt::LeftButton);
    QTRY_COMPARE(frame.menuProgress(), 1.0);
    scrim = frame.childAt(beside);
    const QPoint start = scrim->mapFrom(&frame, beside);
    QTest::mousePress(scrim, Qt::LeftButton, {}, start);
    QTest::mouseMove(scrim, start - QPoint(60, 0));
    QTest::mouseMove(scrim, start - QPoint(180, 0));
    QCOMPARE(frame.menuProgress(), 0.25);
    QVERIFY(frame.scrimAlpha() > 0 && frame.scrimAlpha() < MyScaffold::maxScrimAlpha);
    QTest::mouseRelease(scrim, Qt::LeftButton, {}, start - QPoint(180, 0));
    QTRY_COMPARE(frame.menuProgress(), 0.0);
    QVERIFY(!frame.isMenuShown());
}

void TestShell::scaffold_edgeDragOpensAndTapsReachTheContent()
{
    auto *content = new QWidget;
    auto *button = new QPushButton(QStringLiteral("Import Project"), content);
    button->setGeometry(0, 0, 150, 40);
    auto *scroll = new QScrollArea(content);
    auto *tall = new QWidget;
    tall->setFixedSize(300, 2000);
    scroll->setWidget(tall);
    scroll->setGeometry(0, 60, 300, 200);
    MyScaffold frame(content, routes::project);
    frame.resize(500, 600);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QSignalSpy clicked(button, &QPushButton::clicked);

    // Nothing covers the left edge: what lies there gets the mouse itself.
    const QPoint edgePoint(5, MyScaffold::appBarHeight + 20);
    QCOMPARE(frame.childAt(edgePoint), button);
    const QPoint local = button->mapFrom(&frame, edgePoint);
    QTest::mouseClick(button, Qt::LeftButton, {}, local);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(frame.menuProgress(), 0.0);
    const QPoint wheelAt = scroll->viewport()->mapFrom(&frame, QPoint(5, MyScaffold::appBarHeight + 120));
    QCOMPARE(frame.childAt(QPoint(5, MyScaffold::appBarHeight + 120)), tall);
    QWheelEvent wheel(wheelAt, scroll->viewport()->mapToGlobal(wheelAt), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(scroll->viewport(), &wheel);
    QVERIFY(scroll->verticalScrollBar()->value() > 0);

    // A sideways drag from the edge pulls the menu out; the press it began
    // with clicks nothing and leaves no button held down.
    QTest::mousePress(button, Qt::LeftButton, {}, local);
    QVERIFY(button->isDown());
    QTest::mouseMove(button, local + QPoint(40, 2));
    QVERIFY(!button->isDown());
    QTest::mouseMove(button, local + QPoint(180, 4));
    QCOMPARE(frame.menuProgress(), 0.75);
    QTest::mouseRelease(button, Qt::LeftButton, {}, local + QPoint(180, 4));
    QVERIFY(frame.isMenuShown());
    QTRY_COMPARE(frame.menuProgress(), 1.0);
    QCOMPARE(clicked.count(), 1);

    // Further in, a drag is the content's own.
    frame.setMenuShown(false, false);
    const QPoint inside(60, 20);
    QTest::mousePress(button, Qt::LeftButton, {}, inside);
    QTest::mouseMove(button, inside + QPoint(60, 0));
    QTest::mouseRelease(button, Qt::LeftButton, {}, inside + QPoint(60, 0));
    QCOMPARE(frame.menuProgress(), 0.0);
}

void TestShell::scaffold_resizeResetsTheMenu()
{
    MyScaffold frame(new QWidget, routes::project);
    frame.resize(1000, 600);
    frame.show();
    frame.setMenuShown(false, false);
    frame.resize(1100, 600);
    QTRY_COMPARE(frame.menuProgress(), 1.0);
    QVERIFY(frame.isMenuShown());

    frame.resize(700, 600);
    QTRY_VERIFY(!frame.isWideLayout());
    QCOMPARE(frame.menuProgress(), 0.0);
    frame.setMenuShown(true, false);
    frame.resize(650, 600);
    QTRY_COMPARE(frame.menuProgress(), 0.0);
    QVERIFY(!frame.isMenuShown());
    QCOMPARE(frame.menuWidth(), 240);
}

void TestShell::helpPage_opensTheHelpAddressOnEveryPress()
{
    const QUrl address(HelpPage::helpAddress);
    QCOMPARE(address.scheme(), QStringLiteral("https"));
    QCOMPARE(address.path(), QStringLiteral("/en/products/tavelmor-vxr-for-compressed-air-systems"));

    ConsoleCapture console;
    HelpPage page;
    page.resize(1000, 700);
    page.show();
    QVERIFY(labelTexts(&page).contains(QStringLiteral("Help")));
    // The version of project(VXR) in the top CMakeLists.txt, under the heading.
    const QString version = QStringLiteral("Version ") + QStringLiteral(VXR_VERSION);
    QVERIFY(QRegularExpression(QStringLiteral("^Version \\d+\\.\\d+\\.\\d+$")).match(version).hasMatch());
    const auto labels = page.findChildren<QLabel *>();
    const auto shown = std::find_if(labels.begin(), labels.end(), [&](QLabel *l) { return l->text() == version; });
    QVERIFY2(shown != labels.end(), qPrintable(labelTexts(&page).join(", ")));
    QCOMPARE((*shown)->accessibleName(), version);
    const auto heading = std::find_if(labels.begin(), labels.end(), [](QLabel *l) { return l->text() == "Help"; });
    QVERIFY((*shown)->y() >= (*heading)->geometry().bottom());

    QAbstractButton *open = buttonNamed(&page, QStringLiteral("Open help page in browser"));
    QVERIFY(open);
    QTest::mouseClick(open, Qt::LeftButton);
    QTest::mouseClick(open, Qt::LeftButton);
    QTRY_COMPARE(m_fakes->urls->launched, QStringList({HelpPage::helpAddress, HelpPage::helpAddress}));
    QCOMPARE(m_fakes->urls->asked.size(), 2);
    QVERIFY(m_fakes->dialogs->shown().isEmpty());
    QVERIFY(console.lines().filter(QStringLiteral("Unhandled")).isEmpty());
}

void TestShell::helpPage_couldNotLaunchGoesToTheConsoleOnly()
{
    m_fakes->urls->launchable = false;
    ConsoleCapture console;
    HelpPage page;
    page.resize(1000, 700);
    page.show();
    QAbstractButton *open = buttonNamed(&page, QStringLiteral("Open help page in browser"));
    QTest::mouseClick(open, Qt::LeftButton);

    const QString line = QStringLiteral("Unhandled exception: Could not launch ") + HelpPage::helpAddress;
    QTRY_COMPARE(console.count(line), 1);
    QVERIFY(m_fakes->urls->launched.isEmpty());
    QVERIFY(m_fakes->dialogs->shown().isEmpty());
    QVERIFY(open->isEnabled());

    // A later press tries again.
    m_fakes->urls->launchable = true;
    QTest::mouseClick(open, Qt::LeftButton);
    QTRY_COMPARE(m_fakes->urls->launched, QStringList{HelpPage::helpAddress});
}

// The widgets draw Chinese with the report's Noto Sans SC, whatever fonts the
// system has (the test machine has none with Chinese), and Latin text with the
// face it had before.
void TestShell::myApp_chineseTextFallsBackToTheShippedFont()
{
    TestEnv env;
    Init::setDelayForTesting(std::chrono::milliseconds(50));
    const QString latin = QStringLiteral("Plant 7 Hall A");
    const QString chinese = QStringLiteral("上海压缩空气");
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QStringList latinFaces = facesOf(QApplication::font(), latin);
    const QStringList boldLatinFaces = facesOf(bold, latin);

    MyApp app;
    const QStringList noto{QStringLiteral("noto sans sc")};
    QCOMPARE(facesOf(QApplication::font(), chinese), noto);
    QCOMPARE(facesOf(bold, chinese), noto);
    QFont large = QApplication::font();
    large.setPointSize(20);
    QCOMPARE(facesOf(large, chinese), noto);
    // Bold Chinese takes the bold face.
    QCOMPARE(QRawFont::fromFont(bold, QFontDatabase::SimplifiedChinese).styleName(), QStringLiteral("Bold"));

    QCOMPARE(facesOf(QApplication::font(), latin), latinFaces);
    QCOMPARE(facesOf(bold, latin), boldLatinFaces);
    QVERIFY(!latinFaces.contains(noto.first()));
    QVERIFY(!latinFaces.contains(QStringLiteral("none")));
    // A name that mixes both keeps its Latin face.
    QStringList mixed = latinFaces + noto;
    mixed.sort();
    QCOMPARE(facesOf(QApplication::font(), latin + chinese), mixed);
    // Installed once, at start-up.
    QCOMPARE(theme::installCjkFallback(), QStringLiteral("Noto Sans SC"));
}

void TestShell::myApp_startsUpAndRebuildsAfterTheDelay()
{
    TestEnv env;
    ConsoleCapture console;
    Init::setDelayForTesting(std::chrono::milliseconds(50));
    QSignalSpy unitSystemLoaded(&stores::get<UnitSystemState>(), &UnitSystemState::changed);

    MyApp app;
    app.resize(1280, 720);
    app.show();
    const QStringList order = {
        QStringLiteral("init data start in myapp"),
        QStringLiteral("init data end in myapp"),
        QStringLiteral("my_app build......"),
        QStringLiteral("Setting: RouteSettings(\"/\", null)"),
        QStringLiteral("Page not null"),
    };
    qsizetype at = -1;
    for (const QString &line : order) {
        const qsizetype next = console.lines().indexOf(line, at + 1);
        QVERIFY2(next > at, qPrintable(line));
        at = next;
    }
    QCOMPARE(app.navigator()->depth(), 1);
    QCOMPARE(app.navigator()->topPage()->objectName(), QStringLiteral("page /Project"));
    QCOMPARE(app.frameBuilds(), 1);
    QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("VXR"));
    QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
    QCOMPARE(app.palette().color(QPalette::WindowText), QColor(0x22, 0x22, 0x22));

    // The delayed rebuild keeps what is shown.
    QWidget *shown = app.navigator()->topPage();
    QTRY_COMPARE(app.frameBuilds(), 2);
    QCOMPARE(app.navigator()->depth(), 1);
    QCOMPARE(app.navigator()->topPage(), shown);
    QCOMPARE(console.count(QStringLiteral("my_app build......")), 1);
    QTRY_VERIFY(unitSystemLoaded.count() >= 1);
    Init::setDelayForTesting(std::chrono::milliseconds(3000));
}

void TestShell::myApp_teamServerAsksForThePasswordOrOffersThisComputer()
{
    const BackendChoice db(QStringLiteral("team server"));
    TestEnv env;
    waitTask(ProjectManager::createProject(fixtures::project("TEAM")));
    env.restart();
    qputenv("VXR_DATABASE_URL", "");
    waitTask(ProjectManager::createProject(fixtures::project("LOCAL")));
    env.restart();
    qputenv("PGPASSFILE", QByteArray("/nonexistent/pgpass"));
    const auto noPasswordFile = qScopeGuard([] { qunsetenv("PGPASSFILE"); });
    FakeDialogs &dialogs = *m_fakes->dialogs;

    // The server wants a password: asked for, then the team's projects load.
    const std::string uri = PgCluster::shared().tcpUri("vxr_test", "postgres");
    qputenv("VXR_DATABASE_URL", QByteArray::fromStdString(uri));
    {
        MyApp app;
        app.show();
        QTRY_COMPARE(dialogs.openTitles(), QStringList{"Team server password"});
        QCOMPARE(dialogs.shown().last().content,
                 QStringLiteral("The team server %1 needs your password. It is kept only until the program ends.")
                     .arg(QString::fromStdString(uri)));
        dialogs.typePassword(QStringLiteral("admin"));
        dialogs.press(QStringLiteral("Connect"));
        auto &projects = stores::get<ProjectState>();
        QTRY_COMPARE(projects.projectList().size(), size_t(1));
        QCOMPARE(projects.projectList().front().id, QStringLiteral("TEAM"));
        QCOMPARE(dialogs.shown().size(), 1);
    }

    // Out of reach: the reason is shown; this computer's database on request.
    env.restart();
    dialogs.clear();
    qputenv("VXR_DATABASE_URL", "postgresql://someone@127.0.0.1:1/vxr");
    MyApp app;
    app.show();
    QTRY_COMPARE(dialogs.openTitles(), QStringList{"Team server unreachable"});
    const QString content = dialogs.shown().last().content;
    QVERIFY2(content.startsWith("The team server postgresql://someone@127.0.0.1:1/vxr cannot be used: "),
             qPrintable(content));
    QVERIFY2(content.contains("Connection refused"), qPrintable(content));
    QCOMPARE(dialogs.shown().last().buttons, (QStringList{"Try again", "Work on this computer"}));
    dialogs.press(QStringLiteral("Try again"));
    QTRY_COMPARE(dialogs.openTitles(), QStringList{"Team server unreachable"});
    dialogs.press(QStringLiteral("Work on this computer"));
    auto &projects = stores::get<ProjectState>();
    QTRY_COMPARE(projects.projectList().size(), size_t(1));
    QCOMPARE(projects.projectList().front().id, QStringLiteral("LOCAL"));
    QCOMPARE(DBManager::location(), env.dbPath());
}

QTEST_MAIN(TestShell)
#include "test_shell.moc"
