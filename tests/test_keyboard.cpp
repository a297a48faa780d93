// The pages without the mouse: the Tab order of each page, the focus kept in
// view and drawn, the shortcuts, and Return, Enter and Space on the controls
// that paint themselves.

#include "fake_services.h"
#include "page_test.h"
#include "fixtures.h"
#include "test_env.h"
#include "wait_task.h"

#include "my_app/navigator.h"
#include "my_app/routes.h"
#include "my_scaffold/my_scaffold.h"
#include "pages/project_detail/customer_section.h"
#include "pages/project_detail/leak_editor.h"
#include "pages/project_detail/memo_button.h"
#include "pages/project_detail/project_detail_page.h"
#include "pages/project_detail/project_settings_section.h"
#include "pages/service_company/my_service_company_page.h"
#include "state/stores.h"
#include "utils/assets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

const QString kProject = QStringLiteral("P1");

QAbstractButton *buttonNamed(const QWidget *root, const QString &name)
{
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if (b->accessibleName() == name && b->isVisibleTo(root->window()))
            return b;
    return nullptr;
}

// Where the focus is, or what the test failed on when it is out of sight: the
// focused control and its whole rectangle lie inside the viewport of every
// scroll area around it.
QString outOfSight(const QWidget *focus)
{
    if (!focus->isVisible())
        return QStringLiteral("%1 is hidden").arg(focus->accessibleName());
    for (const QWidget *parent = focus->parentWidget(); parent; parent = parent->parentWidget()) {
        const auto *area = qobject_cast<const QScrollArea *>(parent);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(focus))
            continue;
        const QRect shown(focus->mapTo(area->viewport(), QPoint(0, 0)), focus->size());
        if (!area->viewport()->rect().contains(shown))
            return QStringLiteral("%1 at %2,%3 %4x%5 is outside the viewport %6x%7")
                .arg(focus->accessibleName())
                .arg(shown.x())
                .arg(shown.y())
                .arg(shown.width())
                .arg(shown.height())
                .arg(area->viewport()->width())
                .arg(area->viewport()->height());
    }
    return QString();
}

// The spies of buttons whose action is tested elsewhere: here only that they are pressed.
struct Presses
{
    void watch(const QString &name, QAbstractButton *button)
    {
        QVERIFY2(button, qPrintable(name));
        QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
        spies.emplace_back(name, std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked));
    }
    QStringList pressed() const
    {
        QStringList names;
        for (const auto &[name, spy] : spies)
            for (int i = 0; i < spy->count(); ++i)
                names << name;
        return names;
    }
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> spies;
};

} // namespace

class TestKeyboard : public QObject, protected PageTest
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void tabOrder_data();
    void tabOrder();
    void shortcutsPressTheirButton_data();
    void shortcutsPressTheirButton();
    void returnEnterAndSpacePressPaintedButtons_data();
    void returnEnterAndSpacePressPaintedButtons();
    void narrowMenuEscapeClosesItAndStaysOnThePage();
    void focusIsDrawn_data();
    void focusIsDrawn();

private:
    // The page in a shown and active window: "detail" (project P1 with two
    // leaks, the first with a memo to play) or a route of the menu.
    QWidget *open(const QString &page, int width, int height = 600);
    MyProjectDetailPage *detailPage() const;
    MyScaffold *frame() const { return qobject_cast<MyScaffold *>(m_navigator->topPage()); }

    std::unique_ptr<Navigator> m_navigator;
};

void TestKeyboard::initTestCase()
{
    assets::setRoot(QStringLiteral(VXR_TEST_ASSETS_DIR));
    Navigator::setTransitionDuration(0);
}

void TestKeyboard::init()
{
    startPage();
}

void TestKeyboard::cleanup()
{
    m_navigator.reset();
    finishPage();
}

QWidget *TestKeyboard::open(const QString &page, int width, int height)
{
    m_navigator = std::make_unique<Navigator>();
    m_navigator->resize(width, height);
    if (page == QLatin1String("detail")) {
        waitTask(stores::get<ProjectState>().createProject(fixtures::project(kProject)));
        Leak first = fixtures::leak(QStringLiteral("L1"), kProject);
        first.voice1_url = QStringLiteral("voices/a.wav");
        for (const Leak &leak : {first, fixtures::leak(QStringLiteral("L2"), kProject)})
            waitTask(stores::get<LeakState>().createLeakNoNotify(leak));
        const QString folder = env->appPath() + QStringLiteral("/storage/P1/voices");
        QDir().mkpath(folder);
        QFile wav(folder + QStringLiteral("/a.wav"));
        if (wav.open(QIODevice::WriteOnly))
            wav.write("RIFF");
        wav.close();
        m_navigator->push(new MyScaffold(new MyProjectDetailPage(fixtures::project(kProject)), routes::leak));
    } else {
        m_navigator->pushNamed(page);
    }
    m_navigator->show();
    QApplication::setActiveWindow(m_navigator.get());
    if (!QTest::qWaitForWindowActive(m_navigator.get()))
        return nullptr;
    QCoreApplication::processEvents();
    return m_navigator->topPage();
}

MyProjectDetailPage *TestKeyboard::detailPage() const
{
    return qobject_cast<MyProjectDetailPage *>(frame()->content());
}

void TestKeyboard::tabOrder_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("menuOpened"); // by Return on the menu button before the walk
    QTest::addColumn<QStringList>("names"); // of the controls Tab goes to, from the first, once round

    const QStringList menu = {"Menu", "Project", "Leak Detail", "Service Company", "Help", "Settings"};
    const QStringList leak = {"Select to print", "Generate PDF", "Location:", "Group:", "Note:", "Repair state",
                              "Repair date", "Repair comment:", "Save", "Delete", "Memo 1", "Memo 2"};
    QTest::newRow("detail page")
        << "detail" << 1000 << false
        << menu + QStringList{"Generate PDF", "Summary and repair priorities", "Export work list", "Import work list",
                              // Project Info: the left column, then the right one.
                              "Project name *", "Cost/1000m3 :*", "Currency *", "Operating hours/year :*",
                              "Specific power (kW per m³/min) *", "CO2 factor (kg/kWh) *", "l/min m3/h", "MPa bar",
                              "Note/Additional survey info", "Save", "Compare with…",
                              // Customer Info.
                              "Customer name *", "Address1 *", "Address2", "Zip", "City", "Country",
                              "Note/Additional customer info", "Save", "Select to print(all leaks)"}
               + leak + leak;
    QTest::newRow("service company page")
        << routes::serviceCompany << 1000 << false
        << menu + QStringList{"Company name *", "Address1 *", "Address2", "Zip", "City", "Country", "Contact Email",
                              "Contact Phone", "Contact Name", "Save", "Delete", "Upload"};
    QTest::newRow("help page") << routes::help << 1000 << false
                               << menu + QStringList{"Open help page in browser"};
    // This computer chosen: the server's fields and its test are off, the other choice is one arrow away.
    QTest::newRow("settings page") << routes::settings << 1000 << false
                                   << menu + QStringList{"This computer", "Save"};
    QTest::newRow("narrow: the hidden menu is left out")
        << routes::help << 600 << false << QStringList{"Menu", "Open help page in browser"};
    QTest::newRow("narrow: the menu opened over the page keeps Tab")
        << routes::help << 600 << true
        << QStringList{"Leak Detail", "Service Company", "Help", "Settings", "Menu", "Project"};
}

// Tab from the first control goes round the page once in the order of the
// table; each control it reaches is shown, scrolled into view if need be.
void TestKeyboard::tabOrder()
{
    QFETCH(QString, page);
    QFETCH(int, width);
    QFETCH(bool, menuOpened);
    QFETCH(QStringList, names);
    QVERIFY(open(page, width));
    if (menuOpened) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("Menu"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("Project"));
        QTRY_COMPARE(frame()->menuProgress(), 1.0);
    }

    QStringList reached;
    QWidget *first = nullptr;
    for (int tabs = 0; tabs <= names.size(); ++tabs) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        if (focus == first)
            break;
        if (!first)
            first = focus;
        reached << focus->accessibleName();
        const QString hidden = outOfSight(focus);
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
    }
    QCOMPARE(reached.join(QStringLiteral(" | ")), names.join(QStringLiteral(" | ")));
    QCOMPARE(m_navigator->depth(), 1);
}

void TestKeyboard::shortcutsPressTheirButton_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("focus");  // the accessible name of the control with the focus, "key/n" for the n-th
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("pressed"); // empty: no button

    const QKeySequence save(QKeySequence::Save);
    QTest::newRow("Alt+G") << "detail" << "City" << QKeySequence("Alt+G") << "Generate PDF";
    QTest::newRow("Alt+E") << "detail" << "City" << QKeySequence("Alt+E") << "Export work list";
    QTest::newRow("Alt+I") << "detail" << "Zip" << QKeySequence("Alt+I") << "Import work list";
    QTest::newRow("Ctrl+S in Project Info") << "detail" << "Project name *" << save << "project.save";
    QTest::newRow("Ctrl+S on a unit menu") << "detail" << "MPa bar" << save << "project.save";
    QTest::newRow("Ctrl+S in Customer Info") << "detail" << "City" << save << "customer.save";
    QTest::newRow("Ctrl+S in the second leak") << "detail" << "Location:/2" << save << "L2";
    QTest::newRow("Ctrl+S outside the forms") << "detail" << "Export work list" << save << "";
    QTest::newRow("Ctrl+S in the company form") << routes::serviceCompany << "City" << save << "Save";
    QTest::newRow("Ctrl+S on the menu") << routes::serviceCompany << "Menu" << save << "Save";
}

// The page's main actions have a key each; Ctrl+S saves the form that holds
// the focus, and on the detail page nothing when none does.
void TestKeyboard::shortcutsPressTheirButton()
{
    QFETCH(QString, page);
    QFETCH(QString, focus);
    QFETCH(QKeySequence, keys);
    QFETCH(QString, pressed);
    QVERIFY(open(page, 1000));

    Presses presses;
    if (page == QLatin1String("detail")) {
        MyProjectDetailPage *detail = detailPage();
        for (const char *name : {"Generate PDF", "Export work list", "Import work list", "Compare with…"})
            presses.watch(QString::fromUtf8(name), named<QPushButton>(detail, QString::fromUtf8(name)));
        presses.watch(QStringLiteral("project.save"),
                      named<QPushButton>(detail->findChild<ProjectSettingsSection *>(), QStringLiteral("Save")));
        presses.watch(QStringLiteral("customer.save"),
                      named<QPushButton>(detail->findChild<CustomerSection *>(), QStringLiteral("Save")));
        for (LeakEditor *editor : detail->editors()) {
            presses.watch(editor->leakId(), editor->saveButton());
            presses.watch(editor->leakId() + QStringLiteral(" Generate PDF"), editor->generateButton());
        }
    } else {
        auto *company = qobject_cast<MyServiceCompanyPage *>(frame()->content());
        QVERIFY(company);
        for (const char *name : {"Save", "Delete", "Upload"})
            presses.watch(QString::fromLatin1(name), named<QPushButton>(company, QString::fromLatin1(name)));
    }

    // The n-th control of that name, counted in the page.
    const QString name = focus.section(QLatin1Char('/'), 0, 0);
    const int nth = focus.contains(QLatin1Char('/')) ? focus.section(QLatin1Char('/'), 1).toInt() : 1;
    QList<QWidget *> named;
    for (QWidget *w : frame()->findChildren<QWidget *>())
        if (w->accessibleName() == name && (w->focusPolicy() & Qt::TabFocus) && w->isVisible())
            named << w;
    QVERIFY2(named.size() >= nth, qPrintable(focus));
    named[nth - 1]->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), named[nth - 1]);

    QTest::keySequence(QApplication::focusWidget(), keys);
    const QStringList want = pressed.isEmpty() ? QStringList() : QStringList{pressed};
    QTRY_COMPARE(presses.pressed(), want);
    QTest::qWait(150); // a mnemonic presses after a short animation: nothing else follows
    QCOMPARE(presses.pressed(), want);
    QCOMPARE(fakes->dialogs->shown().size(), 0);
}

void TestKeyboard::returnEnterAndSpacePressPaintedButtons_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

    const struct
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Return", Qt::Key_Return, {}}, {"Enter", Qt::Key_Enter, Qt::KeypadModifier}, {"Space", Qt::Key_Space, {}}};
    for (const char *control : {"menu entry", "menu button", "memo", "unit menu"})
        for (const auto &k : keys)
            QTest::addRow("%s, %s", control, k.name) << QString::fromLatin1(control) << k.key << k.modifiers;
}

// Each painted control does on Return, Enter and Space what a click does.
void TestKeyboard::returnEnterAndSpacePressPaintedButtons()
{
    QFETCH(QString, control);
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    const bool onDetail = control == QLatin1String("memo") || control == QLatin1String("unit menu");
    QVERIFY(open(onDetail ? QStringLiteral("detail") : routes::help, 1000));
    ConsoleCapture console;

    if (control == QLatin1String("menu entry")) {
        QAbstractButton *entry = buttonNamed(frame(), QStringLiteral("Service Company"));
        entry->setFocus(Qt::TabFocusReason);
        QTest::keyClick(entry, key, modifiers);
        QCOMPARE(console.lines().value(0),
                 QStringLiteral("sideBar: onTap(): title = Service Company, route = /ServiceCompany"));
        QCOMPARE(m_navigator->depth(), 2);
        QCOMPARE(m_navigator->settings(1).name, std::optional<QString>(routes::serviceCompany));
    } else if (control == QLatin1String("menu button")) {
        QAbstractButton *menu = buttonNamed(frame(), QStringLiteral("Menu"));
        menu->setFocus(Qt::TabFocusReason);
        QVERIFY(frame()->isMenuShown());
        QTest::keyClick(menu, key, modifiers);
        QVERIFY(!frame()->isMenuShown());
    } else if (control == QLatin1String("memo")) {
        MemoButton *memo = detailPage()->editor(QStringLiteral("L1"))->memo(1);
        QVERIFY(memo->isPlayable());
        memo->setFocus(Qt::TabFocusReason);
        QTest::keyClick(memo, key, modifiers);
        QTRY_COMPARE(fakes->audio->playbacks.size(), 1);
    } else {
        auto *units = qobject_cast<QToolButton *>(buttonNamed(frame(), QStringLiteral("MPa bar")));
        QVERIFY(units && units->menu());
        units->setFocus(Qt::TabFocusReason);
        bool popped = false;
        // The menu runs its own event loop while it is open.
        QTimer::singleShot(0, units, [&] {
            popped = QApplication::activePopupWidget() == units->menu();
            units->menu()->close();
        });
        QTest::keyClick(units, key, modifiers);
        QTRY_VERIFY(popped);
    }
}

// Over the content, Escape closes the menu opened from the keyboard and gives
// the focus back to the menu button; the page stays (Escape elsewhere goes back).
void TestKeyboard::narrowMenuEscapeClosesItAndStaysOnThePage()
{
    QVERIFY(open(routes::help, 600));
    m_navigator->pushNamed(routes::serviceCompany);
    QAbstractButton *menu = buttonNamed(frame(), QStringLiteral("Menu"));
    menu->setFocus(Qt::TabFocusReason);
    QTest::keyClick(menu, Qt::Key_Space);
    QTRY_COMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("Project"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!frame()->isMenuShown());
    QCOMPARE(QApplication::focusWidget(), menu);
    QCOMPARE(m_navigator->depth(), 2);
    QTRY_COMPARE(frame()->menuProgress(), 0.0);

    QTest::keyClick(menu, Qt::Key_Escape); // the menu is closed: back a page
    QCOMPARE(m_navigator->depth(), 1);
}

void TestKeyboard::focusIsDrawn_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("nth"); // of the controls of that name

    QTest::newRow("menu button") << routes::help << "Menu" << 1;
    QTest::newRow("menu entry") << routes::help << "Service Company" << 1;
    QTest::newRow("selected menu entry") << routes::help << "Help" << 1;
    QTest::newRow("accent button") << routes::help << "Open help page in browser" << 1;
    QTest::newRow("company form's Save") << routes::serviceCompany << "Save" << 1;
    QTest::newRow("memo to play") << "detail" << "Memo 1" << 1;
    QTest::newRow("memo, nothing to play") << "detail" << "Memo 2" << 1;
    QTest::newRow("unit menu") << "detail" << "l/min m3/h" << 1;
    QTest::newRow("push button") << "detail" << "Generate PDF" << 1;
}

// A control with the focus looks different from the same control without it.
void TestKeyboard::focusIsDrawn()
{
    QFETCH(QString, page);
    QFETCH(QString, name);
    QFETCH(int, nth);
    QVERIFY(open(page, 1000, 900));

    QList<QWidget *> named;
    for (QWidget *w : frame()->findChildren<QWidget *>())
        if (w->accessibleName() == name && (w->focusPolicy() & Qt::TabFocus) && w->isVisible())
            named << w;
    QVERIFY(named.size() >= nth);
    QWidget *control = named[nth - 1];
    // Come to it by Tab, as a user does: styles draw the focus only then.
    control->setFocus(Qt::TabFocusReason);
    QTest::keyClick(control, Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(control->hasFocus());
    const QImage focused = control->grab().toImage();
    control->clearFocus();
    QVERIFY(!control->hasFocus());
    const QImage unfocused = control->grab().toImage();
    QVERIFY(!unfocused.isNull());
    QVERIFY2(focused != unfocused, "the focus does not show");
}

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
