/*
 * Drives the page's own save, upload and delete routines against a database and an app folder,
 * while fake dialogs and a fake file chooser stand in for the user. The answers a routine will ask
 * for are queued first, then waitTask() runs it to its end, and only then are the results
 * compared. A result is looked for in several places: the dialogs shown, the captured console
 * lines, the store, the database read again after a restart, and the logo file. The tests on a
 * team server change the record with plain SQL to play a second computer.
 */
#include "data/storage_manager.h"
#include "fake_services.h"
#include "page_test.h"
#include "sql.h"
#include "fixtures.h"
#include "pages/service_company/logo_preview.h"
#include "my_app/routes.h"
#include "pages/service_company/my_service_company_page.h"
#include "pg_cluster.h"
#include "state/live_refresh.h"
#include "state/stores.h"
#include "test_env.h"
#include "wait_task.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QtTest>

#include <memory>


#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>

#include <climits>
#include <thread>
#endif

// The service company page: the form of the company record, its checks and
// its save, and the logo upload, preview and deletion.
class TestServiceCompany : public QObject, protected PageTest
{
    Q_OBJECT

private slots:
    // Qt Test runs init() before and cleanup() after each test function, and for a data-driven
    // test around each row, so no row sees the record or the logo of the row before.
    void init();
    void cleanup();
    void firstSaveCreatesLaterSavesReplace();
    void requiredFields_data();
    void requiredFields();
    void fieldMaxima_data();
    void fieldMaxima();
    void everyFieldRoundTripsToItsColumn();
    void recordArrivingLateFillsUntouchedFields();
    void companyChangedElsewhereIsNotOverwrittenUnseen_data();
    void companyChangedElsewhereIsNotOverwrittenUnseen();
    void formFollowsOtherComputersUntilTypedIn();
    void failingWriteShowsError_data();
    void failingWriteShowsError();
    void logoSizeBoundary_data();
    void logoSizeBoundary();
    void uploadShowsPreviewAndReopenReadsLogoFile();
    void logoIsThePictureThatWasChecked();
    void uploadRefused_data();
    void uploadRefused();
    void deleteLogo_data();
    void deleteLogo();
    void controlsAreNamedByTheirText();

private:
    // Holds the pictures a test offers to the chooser. It is a different folder from
    // env->appPath(), where the logo goes, so a chosen file and the stored logo are never the same
    // file.
    std::unique_ptr<QTemporaryDir> files;

    // The name has no extension, so a reader has to tell the picture format from the content. The
    // path is built from env on each call.
    QString logoPath() const { return env->appPath() + QStringLiteral("/logo"); }
    // A picture file of one colour; with `size`, padded with zeros to that many bytes.
    QString writePicture(const QString &name, QColor color, QSize pixels = QSize(40, 20), qint64 size = 0);
    // Puts a logo in place as if uploaded earlier; call it before the page is constructed if the
    // page should show it.
    void writeLogo(QColor color);
    // A file that is missing, empty or cannot be opened gives an empty array in each case, so
    // tests that care about the difference also ask QFileInfo::exists().
    static QByteArray bytesOf(const QString &path);
    // Sets the two fields a save insists on; the others may stay empty.
    static void fill(MyServiceCompanyPageState *state, const QString &name, const QString &address1);
    // The page loads an existing logo file in the background, so hasPicture() means little before
    // this returns.
    static void waitForPreview(MyServiceCompanyPageState *state);
};

void TestServiceCompany::init()
{
    startPage();
    files = std::make_unique<QTemporaryDir>();
}

void TestServiceCompany::cleanup()
{
    finishPage();
    // Removes the folder with its pictures, which lets file names such as a.png be used again by
    // the next row.
    files.reset();
}

QString TestServiceCompany::writePicture(const QString &name, QColor color, QSize pixels, qint64 size)
{
    const QString path = files->filePath(name);
    // RGB32 has no transparency and PNG loses nothing, so a pixel read back from the preview can
    // be compared exactly with the colour given here.
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(color);
    // qFatal() rather than QVERIFY: the macro returns without a value, which a function returning
    // a QString cannot do.
    if (!image.save(path, "PNG"))
        qFatal("cannot write %s", qPrintable(path));
    // Zero keeps the natural size of the PNG. A size below that would cut the picture instead of
    // padding it.
    if (size > 0) {
        // Zeros after the picture's end: still a picture, and the file is sparse.
        QFile file(path);
        if (!file.resize(size))
            qFatal("cannot resize %s", qPrintable(path));
    }
    return path;
}

void TestServiceCompany::writeLogo(QColor color)
{
    // QFile::copy() creates no folders, so the app folder has to exist first.
    QDir().mkpath(env->appPath());
    // QFile::copy() refuses to overwrite, so this works once per test and only while nothing lies
    // at logoPath().
    QVERIFY(QFile::copy(writePicture(QStringLiteral("existing.png"), color), logoPath()));
}

QByteArray TestServiceCompany::bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestServiceCompany::fill(MyServiceCompanyPageState *state, const QString &name, const QString &address1)
{
    // Fields are looked up by their full label, and the " *" that marks a required field is part
    // of it.
    state->field("Company name *")->setText(name);
    state->field("Address1 *")->setText(address1);
}

void TestServiceCompany::waitForPreview(MyServiceCompanyPageState *state)
{
    // Runs the event loop until the count of pending loads is zero; a plain QCOMPARE would look
    // before the loads had a chance to finish.
    QTRY_COMPARE(state->pendingLogoLoads(), 0);
}

// The same routine has to insert when there is no record and update when there is one. Both cases
// run on one page object, so the page must notice that its own first save created the record.
void TestServiceCompany::firstSaveCreatesLaterSavesReplace()
{
    waitTask(stores::get<ServiceCompanyState>().getAllServiceCompany());
    // The capture has to exist before the page, because the line looked for below is printed while
    // the page is being constructed.
    ConsoleCapture out;
    MyServiceCompanyPage page;
    MyServiceCompanyPageState *state = page.state();
    QVERIFY(out.has("create new service company with default setting"));
    QCOMPARE(state->field("Company name *")->text(), QString());

    fill(state, "Leak Hunters", "2 Side Road");
    state->field("Contact Name")->setText("Ann");
    state->field("Contact Phone")->setText("555");
    // Queued before the save, since waitTask() does not return until the save has ended and the
    // save ends with a dialog.
    fakes->dialogs->pressNext("Ok");
    out.clear();
    waitTask(state->_saveServiceCompany());
    // Nine lines for the fields, then the line that names the branch taken. The five empty texts
    // are Address2, Zip, City, Country and Contact Email, the fields left alone above.
    QCOMPARE(out.lines().mid(0, 10), (QStringList{"Leak Hunters", "2 Side Road", "", "", "", "", "", "Ann", "555",
                                                  "create new service company"}));
    QCOMPARE(fakes->dialogs->lastMessage().title, QStringLiteral("Save Service Company Info"));
    QCOMPARE(fakes->dialogs->lastMessage().content, QStringLiteral("Done !"));
    QCOMPARE(fakes->dialogs->lastMessage().buttons, QStringList{"Ok"});

    ServiceCompany expected;
    expected.id = "0";
    // Both times are the same fixed text, and the later save leaves them as they are: they are
    // compared again after the restart without a change here.
    expected.create_at = expected.update_at = "11111111111";
    expected.name = "Leak Hunters";
    expected.address1 = "2 Side Road";
    expected.contact_name = "Ann";
    expected.contact_phone = "555";
    expected.logo_url = "logo.img"; // also without any logo file
    QCOMPARE(stores::get<ServiceCompanyState>().serviceCompanyList(), std::vector<ServiceCompany>{expected});

    state->field("City")->setText("Lyon");
    // Emptying a field must reach the database as an empty text; "Ann" must not survive the second
    // save.
    state->field("Contact Name")->setText("");
    fakes->dialogs->pressNext("Ok");
    out.clear();
    waitTask(state->_saveServiceCompany());
    QVERIFY(out.has("update service company"));
    QVERIFY(!out.has("create new service company"));
    // The fake keeps its messages until clear(), so two saves that each report once make two.
    QCOMPARE(fakes->dialogs->messages().size(), 2);
    QCOMPARE(fakes->dialogs->lastMessage().content, QStringLiteral("Done !"));
    expected.city = "Lyon";
    expected.contact_name = "";

    // What the next start reads from the database, and a page opened then.
    env->restart();
    waitTask(stores::get<ServiceCompanyState>().getAllServiceCompany());
    // Still one record: the second save replaced the first instead of adding to it.
    QCOMPARE(stores::get<ServiceCompanyState>().serviceCompanyList(), std::vector<ServiceCompany>{expected});
    out.clear();
    MyServiceCompanyPage reopened;
    QVERIFY(out.has("read previous service company."));
    QCOMPARE(reopened.state()->field("City")->text(), QStringLiteral("Lyon"));
    QCOMPARE(reopened.state()->field("Company name *")->text(), QStringLiteral("Leak Hunters"));
}

// An empty message column means that the field is accepted, and a row passes as a whole when both
// messages are empty.
void TestServiceCompany::requiredFields_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address1");
    QTest::addColumn<QString>("nameMessage");
    QTest::addColumn<QString>("address1Message");
    QTest::newRow("both empty") << "" << "" << "Name is Required" << "Address1 is Required";
    QTest::newRow("name empty") << "" << "Road" << "Name is Required" << "";
    QTest::newRow("address1 empty") << "ACME" << "" << "" << "Address1 is Required";
    // A single space satisfies the check and is stored as typed, so the text is not trimmed on the
    // way.
    QTest::newRow("blanks count") << " " << " " << "" << "";
}

void TestServiceCompany::requiredFields()
{
    QFETCH(QString, name);
    QFETCH(QString, address1);
    QFETCH(QString, nameMessage);
    QFETCH(QString, address1Message);
    MyServiceCompanyPage page;
    fill(page.state(), name, address1);
    fakes->dialogs->pressNext("Ok"); // a dialog that should not open does not hang the test
    waitTask(page.state()->_saveServiceCompany());
    QCOMPARE(page.state()->field("Company name *")->message(), nameMessage);
    QCOMPARE(page.state()->field("Address1 *")->message(), address1Message);
    // Derived from the messages: "name empty" expects one message, so no dialog and no record,
    // while "blanks count" expects none, so one dialog and one record.
    const bool passes = nameMessage.isEmpty() && address1Message.isEmpty();
    QCOMPARE(fakes->dialogs->messages().size(), passes ? 1 : 0);
    QCOMPARE(stores::get<ServiceCompanyState>().serviceCompanyList().size(), size_t(passes ? 1 : 0));
    if (passes)
        QCOMPARE(stores::get<ServiceCompanyState>().findServiceCompanyByID("0")->name, name);
}

// The columns are the label, the most characters the field takes and the lines its editor may
// show.
void TestServiceCompany::fieldMaxima_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("lines");
    QTest::newRow("name") << "Company name *" << 30 << 1;
    QTest::newRow("address1") << "Address1 *" << 50 << 2;
    QTest::newRow("address2") << "Address2" << 50 << 2;
    QTest::newRow("zip") << "Zip" << 12 << 1;
    QTest::newRow("city") << "City" << 50 << 1;
    QTest::newRow("country") << "Country" << 40 << 1;
    QTest::newRow("contact email") << "Contact Email" << 30 << 1;
    QTest::newRow("contact phone") << "Contact Phone" << 30 << 1;
    QTest::newRow("contact name") << "Contact Name" << 30 << 1;
}

void TestServiceCompany::fieldMaxima()
{
    QFETCH(QString, label);
    QFETCH(int, maximum);
    QFETCH(int, lines);
    MyServiceCompanyPage page;
    TextFormField *field = page.state()->field(label);
    QVERIFY(field);
    QCOMPARE(field->maxLines(), lines);
    // One character more than allowed is typed; the last one is not taken.
    const QString typed = QString(maximum, QLatin1Char('a')) + QLatin1Char('b');
    // The keys go to the editor one by one, as from a user, because the limit under test is the
    // one on typing. For Zip that is twelve times "a" and then "b": the text stays at twelve "a"
    // and the counter reads 12/12.
    QTest::keyClicks(field->editor(), typed);
    QCOMPARE(field->text(), typed.left(maximum));
    // One arg() call replaces both %1, so the counter is expected to stand at its maximum on
    // either side.
    QCOMPARE(field->counterText(), QStringLiteral("%1/%1").arg(maximum));
}

void TestServiceCompany::everyFieldRoundTripsToItsColumn()
{
    // Each column with a text of its own, so that a field filled from or saved
    // into another field's column shows.
    const QList<std::pair<QString, const char *>> columns = {
        {"Company name *", "name"}, {"Address1 *", "address1"}, {"Address2", "address2"},
        {"Zip", "zip"}, {"City", "city"}, {"Country", "country"}, {"Contact Email", "contact_email"},
        {"Contact Phone", "contact_phone"}, {"Contact Name", "contact_name"}};
    // The fixture supplies the columns that have no field on the form; the loop below overwrites
    // just the nine that do.
    ColumnMap stored = fixtures::serviceCompany().toJson();
    for (const auto &[label, column] : columns)
        stored[column] = QStringLiteral("was %1").arg(QString::fromLatin1(column)).toStdString();
    waitTask(stores::get<ServiceCompanyState>().createServiceCompany(ServiceCompany::fromJson(stored)));

    MyServiceCompanyPage page;
    MyServiceCompanyPageState *state = page.state();
    for (const auto &[label, column] : columns) {
        // Loading and saving are told apart by two texts per column: zip must arrive as "was zip",
        // is then set to "zip", and must be stored as "zip". Swapped columns show in whichever
        // direction they occur.
        QCOMPARE(state->field(label)->text(), QStringLiteral("was %1").arg(QString::fromLatin1(column)));
        state->field(label)->setText(QString::fromLatin1(column));
    }
    fakes->dialogs->pressNext("Ok");
    ConsoleCapture out;
    waitTask(state->_saveServiceCompany());
    // The console lists contact name before contact phone, unlike the form.
    QCOMPARE(out.lines().mid(0, 9), (QStringList{"name", "address1", "address2", "zip", "city", "country",
                                                 "contact_email", "contact_name", "contact_phone"}));
    // Read from the store after the save, so this covers the way from field to column, where the
    // loop above covered column to field.
    const ColumnMap saved = stores::get<ServiceCompanyState>().findServiceCompanyByID("0")->toJson();
    for (const auto &[label, column] : columns)
        QCOMPARE(QString::fromStdString(saved[column].get<std::string>()), QString::fromLatin1(column));
}

void TestServiceCompany::recordArrivingLateFillsUntouchedFields()
{
    // The page opened before the stores loaded: the record arrives afterwards.
    MyServiceCompanyPage page;
    MyServiceCompanyPageState *state = page.state();
    // Typing marks City as the user's own before any record exists. The other fields stay
    // untouched and may still be filled.
    QTest::keyClicks(state->field("City")->editor(), "Typed");
    ServiceCompany company = fixtures::serviceCompany();
    company.city = "Stored";
    // Nothing is called on the page here: it has to react to the change of the store by itself.
    waitTask(stores::get<ServiceCompanyState>().createServiceCompany(company));
    QCOMPARE(state->field("Company name *")->text(), company.name);
    QCOMPARE(state->field("Contact Email")->text(), company.contact_email);
    // The stored city must not replace the typed one, although the same record filled the fields
    // around it.
    QCOMPARE(state->field("City")->text(), QStringLiteral("Typed"));
}

// Each row gives the button pressed in the question and what the database and the form must then
// both hold.
void TestServiceCompany::companyChangedElsewhereIsNotOverwrittenUnseen_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("storedCity"); // another computer's, which "Keep mine" writes over
    QTest::newRow("reload") << "Reload" << "Theirs Ltd" << "Theirs";
    // Keeping mine writes the whole form and not just the edited name: the form's City is still
    // empty, so the other computer's "Theirs" is replaced by an empty text.
    QTest::newRow("keep mine") << "Keep mine" << "Mine Ltd" << "";
}

// Two people save the company on a team server: the second save learns of
// the first and chooses.
void TestServiceCompany::companyChangedElsewhereIsNotOverwrittenUnseen()
{
    QFETCH(QString, answer);
    QFETCH(QString, storedName);
    QFETCH(QString, storedCity);
    // Chosen before the restart, so that the store opened by the restart works on the team server.
    const BackendChoice db(QStringLiteral("team server"));
    env->restart();
    waitTask(stores::get<ServiceCompanyState>().createServiceCompany(fixtures::serviceCompany()));
    MyServiceCompanyPage page;
    MyServiceCompanyPageState *state = page.state();
    state->field("Company name *")->setText("Mine Ltd");
    // Written past the store, without a notification and with live refresh not started in this
    // test, so the page can learn of it only while saving.
    db.exec({}, "UPDATE service_company SET name = 'Theirs Ltd', city = 'Theirs' WHERE id = '0'");
    fakes->dialogs->pressNext(answer);
    // Used after "Keep mine", where the save goes on to its "Done !". After "Reload" nothing is
    // saved, so no second dialog asks for it.
    fakes->dialogs->pressNext("Ok");
    waitTask(state->_saveServiceCompany());
    const auto asked = fakes->dialogs->messages().first();
    QCOMPARE(asked.title, QStringLiteral("Save Service Company Info"));
    QVERIFY2(asked.content.startsWith("This company was changed on another computer"), qPrintable(asked.content));
    QCOMPARE(asked.buttons, (QStringList{"Reload", "Keep mine"}));
    QCOMPARE(db.query({}, "SELECT name || '|' || city FROM service_company"), QStringList{storedName + '|' + storedCity});
    // The form must agree with the database after either answer; otherwise the next save would
    // start from outdated fields.
    QCOMPARE(state->field("Company name *")->text(), storedName);
    QCOMPARE(state->field("City")->text(), storedCity);
    QCOMPARE(fakes->dialogs->messages().size(), answer == "Keep mine" ? 2 : 1); // "Done !" after a save

    // Saving again asks nothing more.
    fakes->dialogs->clear();
    state->field("Zip")->setText("69001");
    fakes->dialogs->pressNext("Ok");
    waitTask(state->_saveServiceCompany());
    // The one message is the report of the save. A second one would mean that the page still
    // compares with the record as it was before the answer.
    QCOMPARE(fakes->dialogs->messages().size(), 1);
    QCOMPARE(db.query({}, "SELECT name || '|' || zip FROM service_company"), QStringList{storedName + "|69001"});
}

// Another computer's change shows in the fields nobody typed in; a save then
// asks only when it would overwrite one of their changes.
void TestServiceCompany::formFollowsOtherComputersUntilTypedIn()
{
    const BackendChoice db(QStringLiteral("team server"));
    env->restart();
    waitTask(stores::get<ServiceCompanyState>().createServiceCompany(fixtures::serviceCompany()));
    live_refresh::start();
    // A failing check returns from the test at once, so the stop hangs on the scope and not on
    // reaching the last line.
    const auto stop = qScopeGuard([] { live_refresh::stop(); });
    MyServiceCompanyPage page;
    MyServiceCompanyPageState *state = page.state();
    state->field("City")->setText("Lyon");
    // The payload names the table and the id of the record. PostgreSQL delivers a notification
    // once its transaction has committed, so a listener that reads the record on hearing it finds
    // the new name.
    db.exec({}, "UPDATE service_company SET name = 'Theirs Ltd' WHERE id = '0'; "
                "SELECT pg_notify('vxr_changes', 'service_company 0')");
    QTRY_COMPARE_WITH_TIMEOUT(state->field("Company name *")->text(), QStringLiteral("Theirs Ltd"), 1000);
    // No question is expected here: they changed the name, this page changed the city, and nothing
    // is overwritten. The stored "Theirs Ltd|Lyon" holds both changes.
    fakes->dialogs->pressNext("Ok");
    waitTask(state->_saveServiceCompany());
    QCOMPARE(fakes->dialogs->lastMessage().content, QStringLiteral("Done !"));
    QCOMPARE(db.query({}, "SELECT name || '|' || city FROM service_company"), QStringList{"Theirs Ltd|Lyon"});

    state->field("City")->setText("Paris");
    db.exec({}, "UPDATE service_company SET city = 'Theirs' WHERE id = '0'; "
                "SELECT pg_notify('vxr_changes', 'service_company 0')");
    // Waits on the store and not on the field, because the field is meant to stay at "Paris" and
    // could not show that the change has arrived.
    QTRY_COMPARE_WITH_TIMEOUT(stores::get<ServiceCompanyState>().findServiceCompanyByID("0")->city,
                              QStringLiteral("Theirs"), 1000);
    QCOMPARE(state->field("City")->text(), QStringLiteral("Paris"));
    fakes->dialogs->clear();
    // Closing the question without an answer must write nothing, so the database still holds their
    // city afterwards.
    fakes->dialogs->dismissNext();
    waitTask(state->_saveServiceCompany());
    QCOMPARE(fakes->dialogs->lastMessage().buttons, (QStringList{"Reload", "Keep mine"}));
    QCOMPARE(db.query({}, "SELECT city FROM service_company"), QStringList{"Theirs"});
}

// The first save is an insert and the later one an update, so the two rows fail at different
// statements.
void TestServiceCompany::failingWriteShowsError_data()
{
    QTest::addColumn<bool>("stored");
    QTest::newRow("first save") << false;
    QTest::newRow("later save") << true;
}

void TestServiceCompany::failingWriteShowsError()
{
    QFETCH(bool, stored);
    waitTask(stores::get<ServiceCompanyState>().getAllServiceCompany()); // opens the database
    // The record has to be stored before the triggers exist, or this insert would be refused too.
    if (stored)
        waitTask(stores::get<ServiceCompanyState>().createServiceCompany(fixtures::serviceCompany()));
    // A trigger can be put only on an existing table, hence the load above. RAISE(ABORT) makes the
    // statement fail with the text given, and that text must come through to the dialog and the
    // console.
    QVERIFY(sql::run(env->dbPath(), "CREATE TRIGGER refuse_insert BEFORE INSERT ON service_company BEGIN SELECT RAISE(ABORT, 'disk full'); END;"
           "CREATE TRIGGER refuse_update BEFORE UPDATE ON service_company BEGIN SELECT RAISE(ABORT, 'disk full'); END;"));
    // Empty for the first save and one record for the later one. Both comparisons below use it.
    const auto before = stores::get<ServiceCompanyState>().serviceCompanyList();

    MyServiceCompanyPage page;
    fill(page.state(), "New Name", "New Road");
    fakes->dialogs->pressNext("Ok");
    ConsoleCapture out;
    waitTask(page.state()->_saveServiceCompany());
    QCOMPARE(fakes->dialogs->messages().size(), 1);
    QCOMPARE(fakes->dialogs->lastMessage().title, QStringLiteral("Save Service Company Info Error"));
    QCOMPARE(fakes->dialogs->lastMessage().content, QStringLiteral("disk full"));
    QCOMPARE(out.lines().last(), QStringLiteral("Exception disk full"));
    // The store in memory must not run ahead of the database: after a refused write it holds what
    // it held before. The restart then checks the same for what is on disk.
    QCOMPARE(stores::get<ServiceCompanyState>().serviceCompanyList(), before);

    env->restart();
    waitTask(stores::get<ServiceCompanyState>().getAllServiceCompany());
    QCOMPARE(stores::get<ServiceCompanyState>().serviceCompanyList(), before);
}

void TestServiceCompany::logoSizeBoundary_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("reported"); // what the chooser says; 0 for the true size
    QTest::addColumn<bool>("taken");
    // The limit is inclusive and counted in decimal bytes: 5,000,000 passes, one more does not,
    // and 5 MiB (5,242,880) would be refused as well.
    QTest::newRow("5,000,000 bytes") << qint64(5'000'000) << qint64(0) << true;
    QTest::newRow("5,000,001 bytes") << qint64(5'000'001) << qint64(0) << false;
    // The chooser claims 1000 bytes for a file of 5,000,001. The refusal shows that the size of
    // the file itself decides.
    QTest::newRow("grew after it was chosen") << qint64(5'000'001) << qint64(1000) << false;
}

void TestServiceCompany::logoSizeBoundary()
{
    QFETCH(qint64, size);
    QFETCH(qint64, reported);
    QFETCH(bool, taken);
    const QString path = writePicture("big.png", Qt::red, QSize(40, 20), size);
    MyServiceCompanyPage page;
    platform::PickedFile file = platform::PickedFile::fromPath(path);
    // Makes sure that the row starts from the true size before a false one is put in its place.
    QCOMPARE(file.size, size);
    if (reported > 0)
        file.size = reported;
    fakes->choosers->answerNextFile(file);
    // Answers the alert of the refused rows; in the accepted row no dialog opens to use it.
    fakes->dialogs->pressNext("Ok");
    waitTask(page.state()->_uploadLogo());
    if (taken) {
        QVERIFY(fakes->dialogs->messages().isEmpty());
        QCOMPARE(QFileInfo(logoPath()).size(), size);
        QVERIFY(bytesOf(logoPath()) == bytesOf(path));
        QVERIFY(page.state()->logoPreview()->hasPicture());
    } else {
        QCOMPARE(fakes->dialogs->lastMessage().title, QStringLiteral("Alert!"));
        QCOMPARE(fakes->dialogs->lastMessage().content, QStringLiteral("The Logo file can not exceed 5M bytes"));
        // An upload refused for its size leaves nothing behind, not even part of a file.
        QVERIFY(!QFileInfo::exists(logoPath()));
        QVERIFY(!page.state()->logoPreview()->hasPicture());
    }
}

// Follows two uploads on one page and then a fresh page, because the preview has two sources: the
// picture just uploaded and the logo file on disk.
void TestServiceCompany::uploadShowsPreviewAndReopenReadsLogoFile()
{
    const QString red = writePicture("red.png", Qt::red);
    // Differs from the first picture in size as well as colour, so a stale preview cannot pass for
    // the new one.
    const QString blue = writePicture("blue.png", Qt::blue, QSize(30, 30));
    // Held by pointer so that the page can be destroyed and opened again within the test.
    auto page = std::make_unique<MyServiceCompanyPage>();
    MyServiceCompanyPageState *state = page->state();
    QVERIFY(!state->logoPreview()->hasPicture());

    // Started after the page is built, so the first captured lines are those of the upload.
    ConsoleCapture out;
    fakes->choosers->answerNextFile(platform::PickedFile::fromPath(red));
    waitTask(state->_uploadLogo());
    QCOMPARE(fakes->choosers->requests.last().extensions,
             (QStringList{"bmp", "jpg", "jpeg", "png", "gif", "tiff"}));
    QCOMPARE(out.lines().mid(0, 5), (QStringList{"file.name: red.png", "file.bytes: null",
                                                 "file.size: " + QString::number(QFileInfo(red).size()),
                                                 "file.extension png", "file.path: " + red}));
    QVERIFY(out.has("copy " + red + " to " + logoPath()));
    QVERIFY(out.has("Save successfully"));
    QVERIFY(fakes->dialogs->messages().isEmpty());
    QVERIFY(bytesOf(logoPath()) == bytesOf(red));
    // A successful upload clears the pictures once; uploadRefused() expects no clear at all.
    QCOMPARE(fakes->pictures->clears, 1);
    // Tells that the logo was changed on this open page. It is true after an upload or a deletion,
    // and false on a fresh page or after a refusal.
    QVERIFY(state->updateImage());
    QCOMPARE(state->logoPreview()->picture().size(), QSize(40, 20));
    QCOMPARE(state->logoPreview()->picture().pixelColor(0, 0), QColor(Qt::red));

    // A second upload replaces both at once.
    fakes->choosers->answerNextFile(platform::PickedFile::fromPath(blue));
    waitTask(state->_uploadLogo());
    QVERIFY(bytesOf(logoPath()) == bytesOf(blue));
    QCOMPARE(state->logoPreview()->picture().pixelColor(0, 0), QColor(Qt::blue));

    // Opened again, the page shows the logo file.
    page.reset();
    out.clear();
    page = std::make_unique<MyServiceCompanyPage>();
    // The old pointer went with the old page, so the state has to be fetched again.
    state = page->state();
    QVERIFY(!state->updateImage());
    // The page still reports a new company, since uploading a logo stores no company record.
    QCOMPARE(out.lines().mid(0, 4), (QStringList{"create new service company with default setting",
                                                 "_buildLogo=> !_updateImage", "load image file " + logoPath(),
                                                 "_updated"}));
    waitForPreview(state);
    QCOMPARE(state->logoPreview()->picture().size(), QSize(30, 30));
    QCOMPARE(state->logoPreview()->picture().pixelColor(0, 0), QColor(Qt::blue));
}

void TestServiceCompany::logoIsThePictureThatWasChecked()
{
#ifndef Q_OS_LINUX
    QSKIP("watches the chosen file with inotify");
#else
    // The chosen file is replaced by a text the moment its first reader closes
    // it: the picture that was checked becomes the logo, not what lies there now.
    const QString path = writePicture("swapped.png", Qt::red);
    // Read before the watch is set: this reader closes the file too and would otherwise set off
    // the swap before the page has seen the picture.
    const QByteArray checked = bytesOf(path);
    const int watch = inotify_init1(IN_CLOEXEC);
    QVERIFY(watch >= 0);
    // Reports the closing of a file that was opened for reading only, so the end of the first read
    // triggers the swap.
    QVERIFY(inotify_add_watch(watch, QFile::encodeName(path).constData(), IN_CLOSE_NOWRITE) >= 0);
    std::thread swapper([&] {
        // Aligned for the event structure and large enough for one event with the longest file
        // name, which is what read() needs to return anything.
        alignas(inotify_event) char event[sizeof(inotify_event) + NAME_MAX + 1];
        if (::read(watch, event, sizeof event) > 0) {
            // QSaveFile writes beside the target and renames on commit, so the path changes from
            // the picture to the text in one step and no half-written file can be read.
            QSaveFile out(path);
            if (out.open(QIODevice::WriteOnly) && out.write("no picture any more") > 0)
                out.commit();
        }
    });
    MyServiceCompanyPage page;
    fakes->choosers->answerNextFile(platform::PickedFile::fromPath(path));
    waitTask(page.state()->_uploadLogo());
    // The swap must be complete before the path is read below, and the thread must be done with
    // the descriptor before it is closed.
    swapper.join();
    ::close(watch);

    // Shows that the swap did take place; without it the checks that follow would pass without
    // having tested anything.
    QCOMPARE(bytesOf(path), QByteArray("no picture any more"));
    QVERIFY(fakes->dialogs->messages().isEmpty());
    QVERIFY(bytesOf(logoPath()) == checked);
    QCOMPARE(page.state()->logoPreview()->picture().pixelColor(0, 0), QColor(Qt::red));
#endif
}

void TestServiceCompany::uploadRefused_data()
{
    QTest::addColumn<QString>("chosen"); // what the chooser gives
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("content");
    // "nothing" matches no branch in uploadRefused(), so the chooser answers with no file. The
    // empty title stands for no dialog at all.
    QTest::newRow("cancelled") << "nothing" << "" << "";
    QTest::newRow("no path") << "no path" << "Error !" << "Can not get Logo file ";
    QTest::newRow("text named png") << "text" << "Alert!"
                                    << "The Logo file is not a picture that can be read (bmp,jpg,jpeg,png,gif or tiff)";
    QTest::newRow("picture cut short") << "truncated" << "Alert!"
                                       << "The Logo file is not a picture that can be read (bmp,jpg,jpeg,png,gif or tiff)";
    QTest::newRow("copy fails") << "unwritable logo" << "Alert!" << "Save logo file error";
}

void TestServiceCompany::uploadRefused()
{
    QFETCH(QString, chosen);
    QFETCH(QString, title);
    QFETCH(QString, content);
    // A folder at the logo's path makes the copy fail whatever rights the user running the tests
    // has; write protection would not stop root.
    const bool unwritable = chosen == "unwritable logo";
    if (unwritable)
        QVERIFY(QDir().mkpath(logoPath())); // a folder where the logo file goes
    else
        writeLogo(Qt::green);
    // Empty in the folder case, since a folder cannot be opened as a file, and it must be empty
    // again afterwards.
    const QByteArray logoBefore = bytesOf(logoPath());

    std::optional<platform::PickedFile> file;
    if (chosen == "no path") {
        file = platform::PickedFile::fromPath(writePicture("a.png", Qt::red));
        // Name and size stay filled in, so the missing path alone causes the error.
        file->path.reset();
    } else if (chosen == "text") {
        QFile text(files->filePath("notes.png"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture at all\n");
        text.close();
        file = platform::PickedFile::fromPath(text.fileName());
    } else if (chosen == "truncated") {
        const QString path = writePicture("cut.png", Qt::red, QSize(400, 400));
        QFile cut(path);
        // A PNG begins with 8 bytes of signature and 25 of header chunk, so 60 bytes still give
        // the format and the size of 400 by 400. Only decoding the pixels shows the damage, so a
        // check of the header would accept this file.
        QVERIFY(cut.resize(60)); // the header survives, the pixels do not
        file = platform::PickedFile::fromPath(path);
    } else if (unwritable) {
        file = platform::PickedFile::fromPath(writePicture("a.png", Qt::red));
    }
    MyServiceCompanyPage page;
    // hadPreview is taken next and has to describe a finished load: true for the green logo, false
    // for the folder.
    waitForPreview(page.state());
    const bool hadPreview = page.state()->logoPreview()->hasPicture();
    fakes->choosers->answerNextFile(file);
    fakes->dialogs->pressNext("Ok");
    // Begins after the preview has loaded, because the cancelled row requires that the upload
    // prints nothing.
    ConsoleCapture out;
    waitTask(page.state()->_uploadLogo());

    if (title.isEmpty()) {
        QVERIFY(fakes->dialogs->messages().isEmpty());
        QVERIFY(out.lines().isEmpty());
    } else {
        QCOMPARE(fakes->dialogs->messages().size(), 1);
        QCOMPARE(fakes->dialogs->lastMessage().title, title);
        QCOMPARE(fakes->dialogs->lastMessage().content, content);
    }
    if (unwritable)
        QVERIFY(out.has("Save logo error"));
    QVERIFY(!out.has("Save successfully"));
    // A refused upload must leave the old logo, its preview and the cleared-pictures count as they
    // were.
    QCOMPARE(bytesOf(logoPath()), logoBefore);
    QVERIFY(!page.state()->updateImage());
    QCOMPARE(page.state()->logoPreview()->hasPicture(), hadPreview);
    QCOMPARE(fakes->pictures->clears, 0);
}

void TestServiceCompany::deleteLogo_data()
{
    QTest::addColumn<QString>("logo"); // "file", "none" or "folder" (cannot be deleted)
    QTest::addColumn<QString>("answer"); // button pressed in the confirmation, "" for a click beside
    // The console lines expected from the start of the deletion. Both %1 in a line stand for the
    // logo's path, and "*" for a line of which just the beginning is checked.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("confirmed") << "file" << "Ok"
                               << QStringList{"confirm", "perform the real delete here",
                                              "delete %1, status: %1", "delete successfully"}
                               << true;
    QTest::newRow("cancelled") << "file" << "cancel" << QStringList{"cancel"} << false;
    QTest::newRow("clicked beside") << "file" << "" << QStringList{"null"} << false;
    // The answer and the lines are not used as such here: the test presses Ok in the error box,
    // and an empty list compares no line.
    QTest::newRow("no logo file") << "none" << "" << QStringList{} << false;
    // A folder passes as an existing logo but cannot be removed as a file, so the deletion fails
    // after it was confirmed.
    QTest::newRow("deletion fails") << "folder" << "Ok"
                                    << QStringList{"confirm", "perform the real delete here", "*", "delete error"}
                                    << false;
}

void TestServiceCompany::deleteLogo()
{
    QFETCH(QString, logo);
    QFETCH(QString, answer);
    QFETCH(QStringList, lines);
    QFETCH(bool, deleted);
    if (logo == "file")
        writeLogo(Qt::green);
    else if (logo == "folder")
        QVERIFY(QDir().mkpath(logoPath()));
    MyServiceCompanyPage page;
    MyServiceCompanyPageState *state = page.state();
    waitForPreview(state);
    QCOMPARE(state->logoPreview()->hasPicture(), logo == "file");

    // Without a logo there is an error box in place of the confirmation, so it gets its own button
    // whatever the answer column says.
    if (logo == "none")
        fakes->dialogs->pressNext("Ok");
    else if (answer.isEmpty())
        fakes->dialogs->dismissNext();
    else
        fakes->dialogs->pressNext(answer);
    ConsoleCapture out;
    waitTask(state->_deleteLogo());

    // The outcome of a deletion goes to the console alone: success and failure add no second
    // dialog to the confirmation.
    QCOMPARE(fakes->dialogs->messages().size(), 1);
    const FakeDialogs::Shown shown = fakes->dialogs->lastMessage();
    if (logo == "none") {
        QCOMPARE(shown.title, QStringLiteral("Error"));
        QCOMPARE(shown.content, QStringLiteral("Logo file does not exist"));
        QCOMPARE(shown.buttons, QStringList{"Ok"});
    } else {
        QCOMPARE(shown.title, QStringLiteral("Delete Logo file"));
        QCOMPARE(shown.content, QStringLiteral("Are you sure to delete ?"));
        QCOMPARE(shown.buttons, (QStringList{"Ok", "cancel"}));
    }
    // Cut to the number of expected lines, so whatever is printed after them does not matter.
    QStringList printed = out.lines().mid(0, lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i] == "*") // the storage manager's own "exception ..." line
            QVERIFY2(printed[i].startsWith("exception "), qPrintable(printed[i]));
        else
            QCOMPARE(printed[i], lines[i].contains("%1") ? lines[i].arg(logoPath()) : lines[i]);
    }
    // The path is gone for "none" and "confirmed". It is still there after a cancel, a click
    // beside and the failed removal of the folder.
    QCOMPARE(QFileInfo::exists(logoPath()), logo != "none" && !deleted);
    QCOMPARE(state->updateImage(), deleted);
    // The preview follows the file: it disappears on a successful deletion and stays when the user
    // backs out. The folder never gave a picture.
    QCOMPARE(state->logoPreview()->hasPicture(), logo == "file" && !deleted);
}

void TestServiceCompany::controlsAreNamedByTheirText()
{
    // The page as the route table makes it: in the frame, whose menu is named too.
    std::unique_ptr<QWidget> framed(routes::resolve(RouteSettings{routes::serviceCompany}));
    QWidget &page = *framed;
    for (const char *text : {"Save", "Delete", "Upload"}) {
        QPushButton *button = named<QPushButton>(&page, QString::fromLatin1(text));
        QVERIFY2(button, text);
        QCOMPARE(button->accessibleName(), button->text());
    }
    // Covers the buttons of the frame as well as those of the page. Buttons without a text are
    // passed over, as there is nothing to compare their name with.
    for (QAbstractButton *button : page.findChildren<QAbstractButton *>()) {
        if (!button->text().isEmpty())
            QCOMPARE(button->accessibleName(), button->text());
    }
    // The route returns the frame, so the page itself has to be searched for among its children.
    MyServiceCompanyPageState *state = page.findChild<MyServiceCompanyPage *>()->state();
    for (const char *label : {"Company name *", "Address1 *", "Address2", "Zip", "City", "Country", "Contact Email",
                              "Contact Phone", "Contact Name"})
        QCOMPARE(state->field(label)->editor()->accessibleName(), QString::fromUtf8(label));
    QStringList texts = {"Service Company", "Company Info", "Company Logo", "Please add your company logo",
                         "Only bmp,jpg,jpeg,png,gif or tiff file of up to 5MB"};
    for (QLabel *label : page.findChild<MyServiceCompanyPage *>()->findChildren<QLabel *>()) {
        // removeOne() is true once per listed text, so a found label is checked and struck off,
        // and labels that are not listed are ignored.
        if (texts.removeOne(label->text()))
            QCOMPARE(label->accessibleName(), label->text());
    }
    // An empty list proves that each text was found; on a failure the comparison names one that
    // was not.
    QCOMPARE(texts, QStringList());
}

// Generates main() with an application object and runs the private slots. The .moc file is
// included below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestServiceCompany)
#include "test_service_company.moc"
