// The settings page: choosing this computer's database or a team server,
// checking and saving the choice in vxr.ini, testing a server, and the
// environment variable that takes the choice out of the user's hands.

#include "data/database_location.h"
#include "data/db_manager.h"
#include "data/pg_connection.h"
#include "data/leak_manager.h"
#include "data/project_manager.h"
#include "fixtures.h"
#include "fake_services.h"
#include "my_app/routes.h"
#include "page_test.h"
#include "pages/settings/settings_page.h"
#include "pg_cluster.h"
#include "state/stores.h"
#include "wait_task.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// Sets an environment variable for as long as it lives, then puts back what was there.
class EnvGuard
{
public:
    EnvGuard(const char *name, const QByteArray &value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_previous = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }
    EnvGuard(const EnvGuard &) = delete;
    EnvGuard &operator=(const EnvGuard &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_previous;
};

void enterServer(SettingsPage &page, const QString &host, const QString &port, const QString &database,
                 const QString &user = {}, const QString &sslMode = QStringLiteral("prefer"))
{
    page.teamServerButton()->setChecked(true);
    page.hostField()->setText(host);
    page.portField()->setText(port);
    page.databaseField()->setText(database);
    page.userField()->setText(user);
    page.sslModeBox()->setCurrentText(sslMode);
}

} // namespace

class TestSettings : public QObject, protected PageTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsOnThisComputerWithServerFieldsOff();
    void saveWritesTheChoiceWithoutPasswordAndReloads();
    void wrongEntriesSaveNothing_data();
    void wrongEntriesSaveNothing();
    void environmentVariableDecides();
    void testConnection_data();
    void testConnection();
    void controlsAreNamedAndTabFollowsTheEye();
    void copyToTeamServer_data();
    void copyToTeamServer();

private:
    QString iniPath() const { return env->appPath() + QStringLiteral("/vxr.ini"); }
    std::unique_ptr<EnvGuard> noUrl;
    std::unique_ptr<EnvGuard> noPasswordFile;
};

void TestSettings::init()
{
    noUrl = std::make_unique<EnvGuard>("VXR_DATABASE_URL", QByteArray());
    noPasswordFile = std::make_unique<EnvGuard>("PGPASSFILE", QByteArray("/nonexistent/pgpass"));
    startPage();
}

void TestSettings::cleanup()
{
    finishPage();
    noPasswordFile.reset();
    noUrl.reset();
}

void TestSettings::startsOnThisComputerWithServerFieldsOff()
{
    SettingsPage page;
    QVERIFY(page.thisComputerButton()->isChecked());
    QVERIFY(page.thisComputerButton()->isEnabled());
    for (QWidget *field : QList<QWidget *>{page.hostField(), page.portField(), page.databaseField(), page.userField(),
                                          page.sslModeBox(), page.testButton()})
        QVERIFY2(!field->isEnabled(), qPrintable(field->accessibleName()));
    QVERIFY(page.saveButton()->isEnabled());
    // Nothing to copy to while the run uses this computer's database.
    QVERIFY(!page.copyButton()->isEnabled());
    QCOMPARE(page.sslModeBox()->currentText(), QStringLiteral("prefer"));
    QCOMPARE(page.sslModeBox()->count(), database_location::sslModes().size());
    QCOMPARE(page.portField()->text(), QStringLiteral("5432"));
    QCOMPARE(page.inUseLabel()->text(), QStringLiteral("This run uses this computer's database ") + env->dbPath());
    QVERIFY(named<QLabel>(&page, env->dbPath()));

    page.teamServerButton()->setChecked(true);
    for (QWidget *field : QList<QWidget *>{page.hostField(), page.portField(), page.databaseField(), page.userField(),
                                          page.sslModeBox(), page.testButton()})
        QVERIFY2(field->isEnabled(), qPrintable(field->accessibleName()));
}

void TestSettings::saveWritesTheChoiceWithoutPasswordAndReloads()
{
    {
        SettingsPage page;
        enterServer(page, " db.example.com ", "6543", "surveys", "anna", "verify-full");
        fakes->dialogs->pressNext("Ok");
        waitTask(page.save());
        const auto saved = fakes->dialogs->lastMessage();
        QCOMPARE(saved.title, QStringLiteral("Settings saved"));
        QVERIFY2(saved.content.contains("postgresql://anna@db.example.com:6543/surveys?sslmode=verify-full")
                     && saved.content.contains("next start"),
                 qPrintable(saved.content));
    }
    QSettings ini(iniPath(), QSettings::IniFormat);
    QCOMPARE(ini.value("database/location").toString(), QStringLiteral("team"));
    QCOMPARE(ini.value("database/host").toString(), QStringLiteral("db.example.com"));
    QCOMPARE(ini.value("database/port").toInt(), 6543);
    QCOMPARE(ini.value("database/name").toString(), QStringLiteral("surveys"));
    QCOMPARE(ini.value("database/user").toString(), QStringLiteral("anna"));
    QCOMPARE(ini.value("database/sslmode").toString(), QStringLiteral("verify-full"));
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().toLower().contains("password"));

    // A new page reads it back; choosing this computer keeps the server's values.
    SettingsPage again;
    QVERIFY(again.teamServerButton()->isChecked());
    QCOMPARE(again.hostField()->text(), QStringLiteral("db.example.com"));
    QCOMPARE(again.portField()->text(), QStringLiteral("6543"));
    QCOMPARE(again.databaseField()->text(), QStringLiteral("surveys"));
    QCOMPARE(again.userField()->text(), QStringLiteral("anna"));
    QCOMPARE(again.sslModeBox()->currentText(), QStringLiteral("verify-full"));
    // The choice counts from the next start: this run stays where it is.
    QCOMPARE(again.inUseLabel()->text(), QStringLiteral("This run uses this computer's database ") + env->dbPath());

    again.thisComputerButton()->setChecked(true);
    again.portField()->setText("");
    fakes->dialogs->pressNext("Ok");
    waitTask(again.save());
    QCOMPARE(fakes->dialogs->lastMessage().title, QStringLiteral("Settings saved"));
    const database_location::Choice local = database_location::saved();
    QVERIFY(!local.team);
    QCOMPARE(local.server.host, QStringLiteral("db.example.com"));
    QCOMPARE(local.server.port, 6543);
    QVERIFY(database_location::conninfo().empty());
}

void TestSettings::wrongEntriesSaveNothing_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QStringList>("problems"); // parts of the dialog's lines; none: saved

    const QString host = QStringLiteral("Enter the server's host name or address under \"Host\".");
    const QString port = QStringLiteral("Enter a port from 1 to 65535 under \"Port\"");
    const QString database = QStringLiteral("Enter the name of the database on the server under \"Database\".");
    QTest::newRow("no host") << "" << "5432" << "vxr" << QStringList{host};
    QTest::newRow("blank host") << "   " << "5432" << "vxr" << QStringList{host};
    QTest::newRow("port 0") << "db" << "0" << "vxr" << QStringList{port};
    QTest::newRow("port 65536") << "db" << "65536" << "vxr" << QStringList{port};
    QTest::newRow("port not a number") << "db" << "54x2" << "vxr" << QStringList{port};
    QTest::newRow("no port") << "db" << "" << "vxr" << QStringList{port};
    QTest::newRow("no database") << "db" << "5432" << "" << QStringList{database};
    QTest::newRow("all three") << "" << "-1" << "" << QStringList{host, port, database};
    QTest::newRow("port 1") << "db" << "1" << "vxr" << QStringList{};
    QTest::newRow("port 65535") << "db" << "65535" << "vxr" << QStringList{};
}

void TestSettings::wrongEntriesSaveNothing()
{
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, database);
    QFETCH(QStringList, problems);

    SettingsPage page;
    enterServer(page, host, port, database);
    fakes->dialogs->pressNext("Ok");
    waitTask(page.save());
    const auto shown = fakes->dialogs->lastMessage();
    if (problems.isEmpty()) {
        QCOMPARE(shown.title, QStringLiteral("Settings saved"));
        QCOMPARE(database_location::saved().server.port, port.toInt());
        return;
    }
    QCOMPARE(shown.title, QStringLiteral("Check the team server"));
    const QStringList lines = shown.content.split('\n');
    QCOMPARE(lines.size(), problems.size() + 2);
    for (qsizetype i = 0; i < problems.size(); ++i)
        QVERIFY2(lines[i].startsWith(problems[i]), qPrintable(shown.content));
    QCOMPARE(lines.last(), QStringLiteral("Nothing was saved."));
    QVERIFY(!QFile::exists(iniPath()));

    // "Test connection" refuses the same entries before trying anything.
    fakes->dialogs->clear();
    fakes->dialogs->pressNext("Ok");
    waitTask(page.testConnection());
    QCOMPARE(fakes->dialogs->shown().size(), 1);
    QCOMPARE(fakes->dialogs->lastMessage().title, QStringLiteral("Check the team server"));
}

void TestSettings::environmentVariableDecides()
{
    // A saved choice that the variable overrides.
    database_location::save({true, {QStringLiteral("saved.example.com"), 5432, QStringLiteral("vxr"), {}, {}}});
    const QString before = [&] {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    const EnvGuard url("VXR_DATABASE_URL", "postgresql://anna:secret@db.example.com:5433/vxr?sslmode=require");

    std::unique_ptr<QWidget> framed(routes::resolve(RouteSettings{routes::settings}));
    auto *page = framed->findChild<SettingsPage *>();
    QVERIFY(page);
    const QString uri = QStringLiteral("postgresql://anna@db.example.com:5433/vxr?sslmode=require");
    QCOMPARE(page->inUseLabel()->text(), QStringLiteral("This run uses the team server ") + uri);
    bool toldWhy = false;
    for (const QLabel *label : page->findChildren<QLabel *>()) {
        QVERIFY2(!label->text().contains("secret"), qPrintable(label->text()));
        toldWhy = toldWhy || (label->text().contains("VXR_DATABASE_URL") && label->text().contains(uri));
    }
    QVERIFY(toldWhy);
    for (QWidget *control : QList<QWidget *>{page->thisComputerButton(), page->teamServerButton(), page->hostField(),
                                            page->portField(), page->databaseField(), page->userField(),
                                            page->sslModeBox(), page->testButton(), page->saveButton()})
        QVERIFY2(!control->isEnabled(), qPrintable(control->accessibleName()));

    // Even a save that reaches the page (Ctrl+S) writes nothing.
    waitTask(page->save());
    QCOMPARE(fakes->dialogs->shown().size(), 0);
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), before);
}

void TestSettings::testConnection_data()
{
    QTest::addColumn<QString>("host");  // "socket": the cluster's socket folder
    QTest::addColumn<int>("port");      // 0: the cluster's port
    QTest::addColumn<QString>("answer"); // to the password dialog: the text typed, or "Cancel"; empty: not asked
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("says");

    QTest::newRow("trusted socket, no password") << "socket" << 0 << "" << "Connection works" << "VXR reached the team server";
    QTest::newRow("password asked, right") << "127.0.0.1" << 0 << "admin" << "Connection works" << "VXR reached the team server";
    QTest::newRow("password asked, wrong") << "127.0.0.1" << 0 << "wrong" << "Connection failed"
                                           << "password authentication failed";
    QTest::newRow("password asked, cancelled") << "127.0.0.1" << 0 << "Cancel" << "Connection not tested"
                                               << "needs a password";
    QTest::newRow("port refused") << "127.0.0.1" << 1 << "" << "Connection failed" << "Connection refused";
    QTest::newRow("unknown host") << "no-such-host.invalid" << 0 << "" << "Connection failed"
                                  << "no-such-host.invalid";
}

void TestSettings::testConnection()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, answer);
    QFETCH(QString, title);
    QFETCH(QString, says);

    const PgCluster &cluster = PgCluster::shared();
    if (host == "socket")
        host = cluster.socketFolder();
    if (port == 0)
        port = cluster.port();

    SettingsPage page;
    enterServer(page, host, QString::number(port), "vxr_test", "postgres");
    FakeDialogs &dialogs = *fakes->dialogs;
    if (answer == "Cancel") {
        dialogs.pressNext("Cancel");
    } else if (!answer.isEmpty()) {
        dialogs.typePassword(answer);
        dialogs.pressNext("Connect");
    }
    dialogs.pressNext("Ok");
    waitTask(page.testConnection());

    QCOMPARE(dialogs.openTitles(), QStringList());
    QList<FakeDialogs::Kind> kinds;
    for (const FakeDialogs::Shown &shown : dialogs.shown())
        kinds << shown.kind;
    using K = FakeDialogs::Kind;
    const QList<FakeDialogs::Kind> expected = answer.isEmpty() ? QList<K>{K::Progress, K::Message}
                                              : answer == "Cancel"
                                                  ? QList<K>{K::Progress, K::Password, K::Message}
                                                  : QList<K>{K::Progress, K::Password, K::Progress, K::Message};
    QCOMPARE(kinds, expected);
    const QString server = QString::fromStdString(pg::withoutPassword(database_location::conninfoOf(
        {host, port, QStringLiteral("vxr_test"), QStringLiteral("postgres"), QStringLiteral("prefer")})));
    QCOMPARE(dialogs.shown().first().title, QStringLiteral("Connecting to %1 ...").arg(server));
    if (!answer.isEmpty())
        QCOMPARE(dialogs.shown()[1].title, QStringLiteral("Team server password"));
    const auto result = dialogs.lastMessage();
    QCOMPARE(result.title, title);
    QVERIFY2(result.content.contains(server) && result.content.contains(says), qPrintable(result.content));
    if (title == "Connection failed")
        QVERIFY2(result.content.contains("Check the host, port"), qPrintable(result.content));
    QVERIFY(!result.content.contains("admin"));
    // Testing neither saves nor changes the connection of the run.
    QVERIFY(!QFile::exists(iniPath()));
    QVERIFY(!DBManager::isTeamServer());
    QVERIFY(page.testButton()->isEnabled());
}

void TestSettings::controlsAreNamedAndTabFollowsTheEye()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *page = new SettingsPage(&window);
    layout->addWidget(page);
    window.resize(900, 700);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    page->teamServerButton()->setChecked(true);
    const QStringList order{"Team server", "Host", "Port", "Database", "User", "TLS mode", "Test connection", "Save"};
    for (const QString &name : order + QStringList{"This computer"}) {
        QWidget *control = named<QWidget>(page, name);
        QVERIFY2(control, qPrintable(name));
        if (auto *field = qobject_cast<QLineEdit *>(control)) {
            // Its label stands beside it and is its buddy.
            bool labelled = false;
            for (const QLabel *label : page->findChildren<QLabel *>())
                labelled = labelled || (label->buddy() == field && label->text() == name);
            QVERIFY2(labelled, qPrintable(name));
        }
    }

    page->teamServerButton()->setFocus(Qt::TabFocusReason);
    QStringList reached{QApplication::focusWidget()->accessibleName()};
    for (qsizetype i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget()->accessibleName();
    }
    QCOMPARE(reached, order);
}

void TestSettings::copyToTeamServer_data()
{
    QTest::addColumn<QString>("answer"); // to the confirmation
    QTest::addColumn<bool>("refused");   // the server refuses P2's leak
    QTest::addColumn<QString>("title");  // of the closing dialog; empty: none
    QTest::addColumn<QString>("says");
    QTest::addColumn<QStringList>("onServer");

    QTest::newRow("copied") << "Copy" << false << "Copied to the team server"
                            << "Copied to the team server: 2 projects and 2 leaks" << QStringList{"P1", "P2"};
    QTest::newRow("cancelled") << "Cancel" << false << "" << "" << QStringList{};
    QTest::newRow("refused") << "Copy" << true << "Copy to team server failed"
                             << "The project before it is on the team server" << QStringList{"P1"};
}

void TestSettings::copyToTeamServer()
{
    QFETCH(QString, answer);
    QFETCH(bool, refused);
    QFETCH(QString, title);
    QFETCH(QString, says);
    QFETCH(QStringList, onServer);

    // Two projects kept on this computer before the team server came.
    for (const QString id : {"P1", "P2"}) {
        waitTask(ProjectManager::createProject(fixtures::project(id)));
        waitTask(LeakManager::createLeak(fixtures::leak("L" + id, id)));
    }
    const BackendChoice db(QStringLiteral("team server"));
    env->restart();
    QVERIFY(waitTask(DBManager::getDB()));
    if (refused)
        db.exec({}, "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                    "$$ BEGIN RAISE EXCEPTION 'no room'; END $$; "
                    "CREATE TRIGGER refuse BEFORE INSERT ON leak FOR EACH ROW WHEN (NEW.project_id = 'P2') "
                    "EXECUTE FUNCTION refuse()");

    SettingsPage page;
    QVERIFY(page.copyButton()->isEnabled());
    QVERIFY(named<QLabel>(&page, QStringLiteral("This computer's database %1 holds 2 projects. \"Copy to team "
                                                "server\" copies them with their leaks, customers, repairs, "
                                                "pictures and memos onto the team server this run uses; the file "
                                                "stays as it is.")
                                     .arg(env->dbPath())));
    FakeDialogs &dialogs = *fakes->dialogs;
    dialogs.pressNext(answer);
    if (!title.isEmpty())
        dialogs.pressNext("Ok");
    waitTask(page.copyToServer());

    QCOMPARE(dialogs.openTitles(), QStringList());
    QList<FakeDialogs::Kind> kinds;
    for (const FakeDialogs::Shown &shown : dialogs.shown())
        kinds << shown.kind;
    using K = FakeDialogs::Kind;
    QCOMPARE(kinds, title.isEmpty() ? QList<K>{K::Message} : (QList<K>{K::Message, K::Progress, K::Message}));
    const FakeDialogs::Shown confirm = dialogs.shown().first();
    QCOMPARE(confirm.title, QStringLiteral("Copy to team server"));
    QCOMPARE(confirm.buttons, (QStringList{"Copy", "Cancel"}));
    QVERIFY2(confirm.content.startsWith("Copy the 2 projects of this computer's database " + env->dbPath()),
             qPrintable(confirm.content));
    if (!title.isEmpty()) {
        QCOMPARE(dialogs.shown()[1].title, QStringLiteral("Copying 2 projects to the team server ..."));
        QCOMPARE(dialogs.lastMessage().title, title);
        QVERIFY2(dialogs.lastMessage().content.contains(says), qPrintable(dialogs.lastMessage().content));
        QVERIFY(page.copyButton()->isEnabled());
    }
    if (!onServer.isEmpty())
        QCOMPARE(db.query({}, "SELECT id FROM project ORDER BY id"), onServer);
    else
        QCOMPARE(db.query({}, "SELECT count(*) FROM project"), QStringList{"0"});
    // The project table's store shows what came.
    QCOMPARE(stores::get<ProjectState>().projectList().size(), size_t(onServer.size()));
}

QTEST_MAIN(TestSettings)
#include "test_settings.moc"
