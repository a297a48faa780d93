/*
 * Builds the database section of the settings, fills it from the saved choice and runs three
 * coroutine flows: trying a server, saving the choice and copying local projects to the server of
 * the run. The controls hold what was entered; enteredChoice() reads them and problems() checks
 * them, and both the test and the save start from these two. updateEnabled() turns the state of
 * the page into enabled and disabled controls, so it has to run after a change to the running
 * flags or the project count. Flows can outlive the page while a dialog is open, so those that
 * write members after a co_await look at a QPointer first.
 */
#include "pages/settings/settings_page.h"

#include "data/database.h"
#include "data/db_manager.h"
#include "data/pg_connection.h"
#include "data/storage_manager.h"
#include "my_app/keyboard.h"
#include "my_app/theme.h"
#include "pages/widgets/section_widgets.h"
#include "platform/platform.h"
#include "state/server_copy.h"
#include "utils/detach.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <optional>

namespace {

// A text named for screen readers by itself; long ones wrap.
QLabel *namedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Texts here carry paths, host names and server addresses; as plain text, a "<" or "&" in them
    // is shown and not read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // This is a copy of the text, so a later setText() has to set the accessible name as well, as
    // updateCopy() does.
    label->setAccessibleName(text);
    return label;
}

// The text of an edit field is its content, not its caption, so the caption is given as the
// accessible name.
QLineEdit *namedField(const QString &name, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setAccessibleName(name);
    return field;
}

QPushButton *accentButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    theme::styleAccentButton(button);
    return button;
}

// How one attempt to reach the server ended.
struct Attempt
{
    // PasswordNeeded stands apart from Failed because testConnection() answers it with a question
    // and a second try.
    enum class Outcome { Connected, PasswordNeeded, Failed };
    Outcome outcome = Outcome::Failed;
    // The exception's text; stays empty when the attempt connected.
    QString reason;
};

// Connects and disconnects at once, on a worker thread: a server that does not
// answer keeps the window responsive until libpq gives up.
QFuture<Attempt> tryServer(const std::string &conninfo, const std::string &password)
{
    // Both strings are captured by value: the worker has its own copies and does not depend on how
    // long the caller's live.
    return QtConcurrent::run([conninfo, password] {
        Attempt attempt;
        try {
            // Constructing the object is the whole test. It is destroyed at the end of the try
            // block, before the attempt is returned.
            const Database db(Database::Server{conninfo, password});
            attempt.outcome = Attempt::Outcome::Connected;
        } catch (const DbPasswordNeeded &error) {
            attempt.outcome = Attempt::Outcome::PasswordNeeded;
            attempt.reason = QString::fromUtf8(error.what());
        } catch (const std::exception &error) {
            // The outcome keeps its initial Failed here. Catching on the worker makes a refused
            // connection an ordinary result for the awaiting flow, not an exception.
            attempt.reason = QString::fromUtf8(error.what());
        }
        return attempt;
    });
}

// The server as a URI without password, for the dialogs.
QString shown(const database_location::TeamServer &server)
{
    const std::string uri = pg::withoutPassword(database_location::conninfoOf(server));
    // With no URI to show, the bare host still gives the dialogs something to name.
    return uri.empty() ? server.host : QString::fromStdString(uri);
}

// What this run uses, as the line at the top of the page says it. A save
// changes what vxr.ini says (and so DBManager's view of the choice) while the
// run keeps its connection: the first save of a run keeps the line as it was,
// per application folder.
QHash<QString, QString> &runLocations()
{
    // Static, so the kept lines last as long as the process and a page built later still finds
    // them.
    static QHash<QString, QString> lines;
    return lines;
}

// A kept line wins over DBManager's present view. Example: a run on the local database saves a
// team server and the page is opened again; the line still names the local database, which the run
// goes on using.
QString runLocation()
{
    const auto kept = runLocations().constFind(StorageManager::appPath());
    if (kept != runLocations().constEnd())
        return *kept;
    return DBManager::isTeamServer() ? QStringLiteral("This run uses the team server %1").arg(DBManager::location())
                                     : QStringLiteral("This run uses this computer's database %1")
                                           .arg(DBManager::location());
}

} // namespace

SettingsPage::SettingsPage(QWidget *parent) : QWidget(parent)
{
    // The widgets come first: load() writes into them through the member pointers.
    makeWidgets();
    load();
}

void SettingsPage::makeWidgets()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // The content follows the width of the view, so long labels wrap; that is what lets the page
    // do without a horizontal scroll bar.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    column->addWidget(widgets::heading(QStringLiteral("Settings"), 20, widgets::FontUnit::Pixels, content));
    column->addWidget(widgets::divider(content));
    column->addWidget(widgets::heading(QStringLiteral("Database"), 16, widgets::FontUnit::Pixels, content));

    // The text is set once, here. A save does not touch this label, and a page built afterwards
    // gets the same line from runLocation().
    m_inUse = namedLabel(runLocation(), content);
    m_inUse->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_inUse);

    // Without the variable, m_environment stays null.
    if (database_location::fromEnvironment()) {
        m_environment = namedLabel(QStringLiteral("The environment variable VXR_DATABASE_URL decides the database: "
                                                  "%1. To choose here, start VXR without it.")
                                       .arg(DBManager::location()),
                                   content);
        QFont bold = m_environment->font();
        bold.setBold(true);
        m_environment->setFont(bold);
        column->addWidget(m_environment);
    }

    // The choice and its fields, at most as wide as a form is read easily.
    auto *section = new QWidget(content);
    section->setMaximumWidth(560);
    auto *sectionColumn = new QVBoxLayout(section);
    sectionColumn->setContentsMargins(0, 4, 0, 0);
    sectionColumn->setSpacing(6);

    m_thisComputer = new QRadioButton(QStringLiteral("This computer"), section);
    m_thisComputer->setAccessibleName(m_thisComputer->text());
    sectionColumn->addWidget(m_thisComputer);
    QLabel *path = namedLabel(DBManager::databasePath(), section);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The left margin of 26 comes back at the form and the password note, so that all three stand
    // indented under their radio buttons.
    path->setContentsMargins(26, 0, 0, 4);
    QPalette muted = path->palette();
    muted.setColor(QPalette::WindowText, QColor(0x66, 0x66, 0x66));
    path->setPalette(muted);
    sectionColumn->addWidget(path);

    m_teamServer = new QRadioButton(QStringLiteral("Team server"), section);
    m_teamServer->setAccessibleName(m_teamServer->text());
    sectionColumn->addWidget(m_teamServer);
    // The group makes the buttons exclusive: checking one unchecks the other. So enteredChoice()
    // reads m_teamServer alone, and its toggled signal alone covers a change in either direction.
    auto *choice = new QButtonGroup(this);
    choice->addButton(m_thisComputer);
    choice->addButton(m_teamServer);
    // updateEnabled() uses m_test, m_save and m_copy, which are created further down. Nothing may
    // check m_teamServer before they exist; load() does so only after this method has returned.
    connect(m_teamServer, &QRadioButton::toggled, this, &SettingsPage::updateEnabled);

    auto *form = new QFormLayout;
    form->setContentsMargins(26, 0, 0, 0);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setHorizontalSpacing(12);
    // Label and field both go into m_serverControls, so updateEnabled() greys out whole rows. A
    // row added without this helper would stay enabled while "This computer" is chosen.
    auto addRow = [&](const QString &label, QWidget *field) {
        auto *text = new QLabel(label, section);
        text->setBuddy(field);
        form->addRow(text, field);
        m_serverControls << text << field;
    };
    m_host = namedField(QStringLiteral("Host"), section);
    m_host->setPlaceholderText(QStringLiteral("db.example.com"));
    addRow(QStringLiteral("Host"), m_host);
    m_port = namedField(QStringLiteral("Port"), section);
    // Five characters are enough for the highest port, 65535, but also let 99999 through;
    // problems() checks the range.
    m_port->setMaxLength(5);
    m_port->setMaximumWidth(90);
    addRow(QStringLiteral("Port"), m_port);
    m_database = namedField(QStringLiteral("Database"), section);
    addRow(QStringLiteral("Database"), m_database);
    m_user = namedField(QStringLiteral("User"), section);
    addRow(QStringLiteral("User"), m_user);
    m_sslMode = new QComboBox(section);
    m_sslMode->setAccessibleName(QStringLiteral("TLS mode"));
    // load() finds the saved mode by its index in this same list, so the items have to keep the
    // list's order.
    m_sslMode->addItems(database_location::sslModes());
    m_sslMode->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    addRow(QStringLiteral("TLS mode"), m_sslMode);
    sectionColumn->addLayout(form);

    QLabel *password = namedLabel(QStringLiteral("No password is kept here: VXR takes it from the PostgreSQL "
                                                 "password file (pgpass) or asks for it at start."),
                                  section);
    password->setContentsMargins(26, 2, 0, 0);
    sectionColumn->addWidget(password);
    column->addWidget(section);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_test = accentButton(QStringLiteral("Test connection"), content);
    // A slot cannot co_await, so the task is handed to flows::detach(). The same goes for the save
    // and copy buttons.
    connect(m_test, &QPushButton::clicked, this, [this] { flows::detach(testConnection()); });
    m_save = accentButton(QStringLiteral("Save"), content);
    connect(m_save, &QPushButton::clicked, this, [this] { flows::detach(save()); });
    // With window scope the shortcut works wherever the focus is in the page's window, not just on
    // the button.
    keyboard::saveShortcut(this, m_save, Qt::WindowShortcut);
    buttons->addWidget(m_test);
    buttons->addWidget(m_save);
    buttons->addStretch();
    column->addSpacing(6);
    column->addLayout(buttons);

    // Moving in: this computer's projects onto the team server of the run.
    column->addSpacing(10);
    // Empty for now; load() has updateCopy() fill it in.
    m_copyText = namedLabel(QString(), content);
    m_copyText->setMaximumWidth(560);
    column->addWidget(m_copyText);
    auto *copyRow = new QHBoxLayout;
    m_copy = accentButton(QStringLiteral("Copy to team server"), content);
    connect(m_copy, &QPushButton::clicked, this, [this] { flows::detach(copyToServer()); });
    copyRow->addWidget(m_copy);
    copyRow->addStretch();
    column->addLayout(copyRow);
    column->addStretch();
    // The scroll area takes ownership of the content. This comes after the content has got its
    // layout, as QScrollArea requires.
    scroll->setWidget(content);

    // Tab goes as the eye does: top to bottom, the buttons left to right.
    const QList<QWidget *> order{m_thisComputer, m_teamServer, m_host, m_port, m_database,
                                 m_user,         m_sslMode,    m_test, m_save, m_copy};
    // Each step links a widget to the one before it, so the loop starts at 1: ten widgets make
    // nine links. A new control has to be put into the list at its place on the page.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void SettingsPage::load()
{
    const database_location::Choice choice = database_location::saved();
    (choice.team ? m_teamServer : m_thisComputer)->setChecked(true);
    // The server fields are filled even when this computer is chosen, so switching to the team
    // server starts from the saved details.
    m_host->setText(choice.server.host);
    m_port->setText(QString::number(choice.server.port));
    m_database->setText(choice.server.database);
    m_user->setText(choice.server.user);
    // A saved mode that is not in the list gives index -1: the box then shows no selection and
    // enteredChoice() reads an empty mode.
    m_sslMode->setCurrentIndex(int(database_location::sslModes().indexOf(choice.server.sslMode)));
    // The count has to come before updateEnabled(), which decides from it whether the copy button
    // is on.
    updateCopy();
    // Needed besides the toggled signal, which is sent only on a change: when this computer is the
    // saved choice on a new page, m_teamServer was never checked and no signal comes.
    updateEnabled();
}

void SettingsPage::updateCopy()
{
    // Kept in a member because updateEnabled() and copyToServer() use it too. A caller of this
    // method has to call updateEnabled() afterwards to bring the button in line.
    m_localProjects = server_copy::localProjectCount();
    QString text;
    if (!DBManager::isTeamServer())
        text = QStringLiteral("\"Copy to team server\" copies the projects of this computer's database onto a team "
                              "server while VXR runs on it: choose the server, save, and start VXR again.");
    else if (m_localProjects == 0)
        text = QStringLiteral("This computer's database %1 holds no projects to copy onto the team server.")
                   .arg(DBManager::databasePath());
    else
        text = QStringLiteral("This computer's database %1 holds %2. \"Copy to team server\" copies them with "
                              "their leaks, customers, repairs, pictures and memos onto the team server this run "
                              "uses; the file stays as it is.")
                   .arg(DBManager::databasePath(),
                        m_localProjects == 1 ? QStringLiteral("1 project")
                                             : QStringLiteral("%1 projects").arg(m_localProjects));
    m_copyText->setText(text);
    m_copyText->setAccessibleName(text);
}

void SettingsPage::updateEnabled()
{
    // While the environment variable decides, the choice, the fields, the test and the save are
    // all off. The copy button does not depend on it, since it works with the server the run
    // already uses.
    const bool free = !database_location::fromEnvironment();
    m_thisComputer->setEnabled(free);
    m_teamServer->setEnabled(free);
    for (QWidget *control : m_serverControls)
        control->setEnabled(free && m_teamServer->isChecked());
    m_test->setEnabled(free && m_teamServer->isChecked() && !m_testing);
    m_save->setEnabled(free);
    // Depends on the database of the run, not on the radio button: choosing "Team server" here
    // does not turn the copy on.
    m_copy->setEnabled(DBManager::isTeamServer() && m_localProjects > 0 && !m_copying);
}

database_location::Choice SettingsPage::enteredChoice() const
{
    database_location::Choice choice;
    choice.team = m_teamServer->isChecked();
    choice.server.host = m_host->text().trimmed();
    bool number = false;
    // Example: " 5432 " gives 5432, while "54x2" and an empty field leave the flag false and give
    // 0, which problems() reports. A number out of range, such as 70000, is kept as typed and
    // reported there too.
    const int port = m_port->text().trimmed().toInt(&number);
    choice.server.port = number ? port : 0;
    choice.server.database = m_database->text().trimmed();
    choice.server.user = m_user->text().trimmed();
    choice.server.sslMode = m_sslMode->currentText();
    return choice;
}

QStringList SettingsPage::problems() const
{
    // The server is checked whichever radio button is on; the caller decides whether the findings
    // matter. An empty user is not reported.
    const database_location::TeamServer server = enteredChoice().server;
    QStringList found;
    if (server.host.isEmpty())
        found << QStringLiteral("Enter the server's host name or address under \"Host\".");
    if (server.port < 1 || server.port > 65535)
        found << QStringLiteral("Enter a port from 1 to 65535 under \"Port\" (PostgreSQL's usual port is 5432).");
    if (server.database.isEmpty())
        found << QStringLiteral("Enter the name of the database on the server under \"Database\".");
    return found;
}

QCoro::Task<> SettingsPage::testConnection()
{
    // The button is off during a test, but the method is public and can be called without it.
    if (m_testing)
        co_return;
    // The page may be destroyed while a dialog or the worker is awaited; the pointer then turns
    // null.
    QPointer<SettingsPage> self(this);
    // Entries are read before the first co_await. From there on the flow works with local copies,
    // so edits made meanwhile do not change which server is tried or named.
    const database_location::TeamServer server = enteredChoice().server;
    const QStringList found = problems();
    if (!found.isEmpty()) {
        co_await platform::showOk(QStringLiteral("Check the team server"), found.join(QLatin1Char('\n')));
        co_return;
    }
    const std::string conninfo = database_location::conninfoOf(server);
    const QString where = shown(server);
    // Set only after the checks, so the early return above leaves no flag behind.
    m_testing = true;
    updateEnabled();
    std::string password;
    // The loop assigns this before any way out, so it holds a value when the switch reads it.
    std::optional<Attempt> attempt;
    // Runs at most twice. The first try has an empty password; if the server wants one, it is
    // asked for and the second try ends the loop whatever comes out, because the password is no
    // longer empty.
    while (true) {
        platform::showProgress(QStringLiteral("Connecting to %1 ...").arg(where));
        attempt = co_await tryServer(conninfo, password);
        // The progress dialog has to go before the next dialog opens, or this call would hit that
        // one.
        platform::closeTopMostDialog();
        if (attempt->outcome != Attempt::Outcome::PasswordNeeded || !password.empty())
            break;
        const QString title = QStringLiteral("Team server password");
        const QString content =
            QStringLiteral("The team server %1 needs your password for the test. It is not saved.").arg(where);
        const QString connect = QStringLiteral("Connect");
        const std::optional<QString> typed = co_await platform::showPassword(title, content, connect);
        // A closed or empty question leaves the outcome at PasswordNeeded, which picks the
        // matching message below.
        if (!typed || typed->isEmpty())
            break;
        password = typed->toStdString();
    }
    // Done before the result is shown, so the button is back while that dialog is open. Without
    // the page there is nothing to reset, but the result is still told.
    if (self) {
        m_testing = false;
        updateEnabled();
    }
    switch (attempt->outcome) {
    case Attempt::Outcome::Connected:
        co_await platform::showOk(QStringLiteral("Connection works"),
                                  QStringLiteral("VXR reached the team server %1. Save to use it from the next "
                                                 "start of VXR on.")
                                      .arg(where));
        break;
    case Attempt::Outcome::PasswordNeeded:
        co_await platform::showOk(QStringLiteral("Connection not tested"),
                                  QStringLiteral("The team server %1 needs a password and none was given. Put it "
                                                 "in the PostgreSQL password file or type it when asked.")
                                      .arg(where));
        break;
    case Attempt::Outcome::Failed:
        co_await platform::showOk(
            QStringLiteral("Connection failed"),
            QStringLiteral("VXR could not connect to the team server %1: %2\n\nCheck the host, port, database, "
                           "user and TLS mode, that the server runs and lets this computer in, the network "
                           "connection, and the password (or ask whoever runs the server).")
                .arg(where, attempt->reason));
        break;
    }
}

// Holds no QPointer because it uses no member after a co_await; a change that does so needs one,
// as in testConnection().
QCoro::Task<> SettingsPage::save()
{
    if (database_location::fromEnvironment())
        co_return;
    database_location::Choice choice = enteredChoice();
    const QStringList found = problems();
    // Faulty server fields stop the save only when the team server is chosen.
    if (choice.team && !found.isEmpty()) {
        co_await platform::showOk(QStringLiteral("Check the team server"),
                                  found.join(QLatin1Char('\n')) + QStringLiteral("\n\nNothing was saved."));
        co_return;
    }
    // Choosing this computer keeps the last good server for a later change back.
    if (!found.isEmpty())
        choice.server = database_location::saved().server;
    // Has to come before the save below, while runLocation() still describes the run correctly. A
    // second save finds the line present and leaves it alone.
    if (!runLocations().contains(StorageManager::appPath()))
        runLocations().insert(StorageManager::appPath(), runLocation());
    database_location::save(choice);
    // The choice is read back and compared, which is how a write that did not arrive is noticed:
    // the old values come back and differ from the new ones.
    const database_location::Choice written = database_location::saved();
    if (written.team != choice.team || !(written.server == choice.server)) {
        co_await platform::showOk(QStringLiteral("Settings not saved"),
                                  QStringLiteral("VXR could not write %1. Check that your user may write to this "
                                                 "folder and that the disk is not full, then save again.")
                                      .arg(QFileInfo(DBManager::databasePath()).absolutePath()
                                           + QStringLiteral("/vxr.ini")));
        co_return;
    }
    const QString where = choice.team ? QStringLiteral("the team server %1").arg(shown(choice.server))
                                      : QStringLiteral("this computer's database %1").arg(DBManager::databasePath());
    co_await platform::showOk(QStringLiteral("Settings saved"),
                              QStringLiteral("VXR will use %1 from its next start on. Until then this run goes on "
                                             "with the database it has.")
                                  .arg(where));
}

QCoro::Task<> SettingsPage::copyToServer()
{
    if (m_copying)
        co_return;
    QPointer<SettingsPage> self(this);
    // Counts again right before asking, so the question names the present number and not the one
    // from when the page was filled. The check below relies on it too.
    updateCopy();
    updateEnabled();
    if (!DBManager::isTeamServer() || m_localProjects == 0)
        co_return;
    const QString projects =
        m_localProjects == 1 ? QStringLiteral("1 project") : QStringLiteral("%1 projects").arg(m_localProjects);
    const QString title = QStringLiteral("Copy to team server");
    const QString content =
        QStringLiteral("Copy the %1 of this computer's database %2 to the team server %3, with their leaks, "
                       "customers, repairs, energy figures, pictures and memos?\n\nA project or leak the team server "
                       "has already is replaced only where this computer's is newer. This computer's database "
                       "stays as it is.")
            .arg(projects, DBManager::databasePath(), DBManager::location());
    const QList<platform::DialogButton> buttons{platform::DialogButton(QStringLiteral("Copy"), QStringLiteral("confirm")),
                                                platform::DialogButton(QStringLiteral("Cancel"), QStringLiteral("cancel"))};
    const std::optional<QString> answer = co_await platform::showMessage(title, content, buttons);
    // A dialog closed without an answer gives an empty optional, which is unequal to "confirm" and
    // so counts as Cancel. The page is checked here because members are written next.
    if (answer != QLatin1String("confirm") || !self)
        co_return;

    // Set after the question, so that Cancel leaves nothing to reset.
    m_copying = true;
    updateEnabled();
    platform::showProgress(QStringLiteral("Copying %1 to the team server ...").arg(projects));
    const server_copy::Outcome outcome = co_await server_copy::copyToServer();
    platform::closeTopMostDialog();
    if (self) {
        // Cleared before updateEnabled(), which would otherwise leave the button off.
        m_copying = false;
        updateCopy();
        updateEnabled();
    }
    // An empty failure text means success; the summary is built only then.
    if (!outcome.failure.isEmpty())
        co_await platform::showOk(QStringLiteral("Copy to team server failed"), outcome.failure);
    else
        co_await platform::showOk(QStringLiteral("Copied to the team server"), server_copy::summaryOf(outcome));
}
