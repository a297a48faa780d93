// Survey import through the real project page with fake dialogs and choosers:
// stores, copied files, console lines, dialogs and every refused file.

#include "fake_services.h"
#include "sql.h"
#include "test_env.h"
#include "wait_task.h"

#include "data/db_manager.h"
#include "models/column_map.h"
#include "state/import_copies.h"
#include "pages/project/my_project_page.h"
#include "pages/project/project_table_model.h"
#include "state/stores.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>


#include <filesystem>
#include <map>
#include <memory>

namespace {

// Each Survey reads this file afresh and changes only its own copy, so the committed fixture stays
// as it is.
const QString fixtureJson = QStringLiteral(VXR_TEST_FIXTURES_DIR "/survey_small/project_leaks.json");

// A short mono 8-bit WAV memo, written byte by byte.
QByteArray wavBytes(int samples)
{
    QByteArray data;
    // Both helpers append a number as it lies in memory. That is the byte order WAV wants only on
    // a little-endian machine, which the static_assert below makes a condition of compiling.
    auto u32 = [&](quint32 v) { data.append(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&](quint16 v) { data.append(reinterpret_cast<const char *>(&v), 2); };
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    data.append("RIFF");
    // One byte for each sample plus 36 bytes of header behind this field: 200 samples give 236
    // here and a file of 244 bytes.
    u32(quint32(36 + samples));
    data.append("WAVEfmt ");
    u32(16);
    u16(1);    // PCM
    u16(1);    // mono
    u32(8000); // samples per second
    u32(8000); // bytes per second
    u16(1);    // block align
    u16(8);    // bits per sample
    data.append("data");
    u32(quint32(samples));
    // Unsigned 8-bit sound is silent at 128. Four samples at 88 alternate with four at 168, a
    // square wave that repeats every 8 samples, so 1000 times a second.
    for (int i = 0; i < samples; ++i)
        data.append(char(128 + ((i / 4) % 2 ? 40 : -40)));
    return data;
}

// A survey folder in a temporary directory: the description file (the committed
// fixture unless replaced) and the pictures and memos it names.
class Survey
{
public:
    // The survey is on disk and complete once the constructor ends. Later changes through json()
    // stay in memory until save() is called.
    Survey()
    {
        QFile in(fixtureJson);
        if (!in.open(QIODevice::ReadOnly))
            qFatal("fixture missing");
        m_json = ColumnMap::parse(in.readAll().toStdString());
        save();
        // The shade grows before each use, so the pictures get the hues 90, 180 and 270. Their
        // bytes differ, and a copy that mixes them up fails the comparison.
        int shade = 0;
        for (const char *picture : {"images/12_a.jpg", "images/12_b.png", "images/j.png"})
            writePicture(QString::fromLatin1(picture), QColor::fromHsv((shade += 90), 200, 200));
        for (const char *memo : {"voices/12.wav", "voices/j1.wav", "voices/j2.wav"})
            writeFile(QString::fromLatin1(memo), wavBytes(200));
    }

    QString path() const { return m_dir.path(); }
    // Gives the description for editing in place; the import reads the file, so a test has to call
    // save() before it presses the button.
    ColumnMap &json() { return m_json; }

    void save() { writeFile(QStringLiteral("project_leaks.json"), QByteArray::fromStdString(m_json.dump(2))); }

    // Makes the parent folders first, because QFile creates no folders, and replaces a file that
    // exists. A failed QVERIFY in here marks the test as failed but returns only from this helper.
    void writeFile(const QString &relative, const QByteArray &bytes)
    {
        const QString file = path() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    // QImage::save takes the format from the file's ending, so the same code writes the JPEG and
    // both PNG pictures.
    void writePicture(const QString &relative, const QColor &color)
    {
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(color);
        const QString file = path() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(file).absolutePath());
        QVERIFY(image.save(file));
    }

    QByteArray bytes(const QString &relative) const { return readAll(path() + QLatin1Char('/') + relative); }

    // A file that cannot be opened gives an empty array, the same as an empty file. Two missing
    // files would therefore compare equal, so a test that expects a copy also needs to know that
    // the file exists.
    static QByteArray readAll(const QString &file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

private:
    // Removes the survey from disk when the object goes, so a Survey has to live as long as the
    // imports that read it.
    QTemporaryDir m_dir;
    ColumnMap m_json;
};

// True when `expected` appears in `lines` in this order (other lines between).
bool inOrder(const QStringList &lines, const QStringList &expected)
{
    // The number of expected lines found so far. Each line can satisfy one entry at most, so a
    // text expected twice has to be printed twice. For the expected lines a, b the output b, a, x,
    // b passes; b, a stops at one and reports b as missing. An empty expectation holds for any
    // output.
    qsizetype at = 0;
    for (const QString &line : lines)
        if (at < expected.size() && line == expected[at])
            ++at;
    if (at < expected.size())
        qWarning().noquote() << "missing in order:" << expected[at];
    return at == expected.size();
}

// One test's world: fresh documents folder and stores, fakes, the console, and
// the project page over them.
struct World
{
    // Members are built from top to bottom and destroyed in reverse. The environment, the fakes
    // and the console capture must be in place before the page is made, and the page must be gone
    // before they are.
    TestEnv env;
    FakePlatform fakes;
    ConsoleCapture out;
    std::unique_ptr<MyProjectPage> page = std::make_unique<MyProjectPage>(false);

    MyProjectPageState &state() { return *page->state(); }
    // The storage folder of the project id P1, which the fixture uses; a test that changes the id
    // has to build its own path.
    QString storage() const { return env.appPath() + QStringLiteral("/storage/P1"); }
    QString stored(const QString &relative) const { return storage() + QLatin1Char('/') + relative; }

    // Presses "Import Project" with the folder chosen and the closing dialog
    // answered with `button`.
    void import(const std::optional<QString> &folder, const QString &button = QStringLiteral("Ok"))
    {
        // Both answers are queued before the button is pressed, because the import takes them
        // while it runs. No folder at all stands for a cancelled chooser.
        fakes.choosers->answerNextFolder(folder);
        fakes.dialogs->pressNext(button);
        // Returns once the whole import has ended, closing dialog included, so tests can check
        // stores and files right behind import().
        waitTask(state().importProjectPressed());
    }

    // The progress dialog was the first dialog and every dialog is closed.
    void verifyAllClosed() const
    {
        // Keeps first() on the next line from running on an empty list.
        QVERIFY(!fakes.dialogs->shown().isEmpty());
        const FakeDialogs::Shown &first = fakes.dialogs->shown().first();
        QCOMPARE(first.kind, FakeDialogs::Kind::Progress);
        QCOMPARE(first.title, QStringLiteral("Import project ..."));
        QCOMPARE(fakes.dialogs->openCount(), 0);
        // The scripted button must have been used: an answer left over would mean that the closing
        // dialog did not come or did not ask for it.
        QCOMPARE(fakes.dialogs->pendingScripts(), 0);
    }

    // The cached leaks' ids. The file, read by a connection of its own (which
    // sees committed rows only), must hold the same leaks once an import has
    // ended; when it does not, both lists come back for the comparison to show.
    QStringList storedLeakIds() const
    {
        QStringList ids;
        // The order of the cached list is kept for the result, so callers can compare ids in list
        // order. Only the copies made below are sorted, as the query names no order of its own.
        for (const Leak &leak : stores::get<LeakState>().leakList())
            ids << leak.id;
        QStringList committed = sql::column(env.dbPath(), QStringLiteral("SELECT id FROM leak"));
        QStringList cached = ids;
        cached.sort();
        committed.sort();
        // On a difference the result is two labelled texts, which match no list a test expects. A
        // leak cached but not committed shows as "cached: 12_P1" beside "committed: ".
        if (cached != committed)
            return {QStringLiteral("cached: ") + cached.join(u','), QStringLiteral("committed: ") + committed.join(u',')};
        return ids;
    }
};

} // namespace

class TestImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void importsSurveyIntoStoresAndStorage();
    void reimportOfSameFolderChangesNothing();
    void laterStampsReplaceOnlyTheirRecord_data();
    void laterStampsReplaceOnlyTheirRecord();
    void leakIdsAreExtendedUpToTenCharacters_data();
    void leakIdsAreExtendedUpToTenCharacters();
    void emptyLeakListStillCreatesProjectAndFolder();
    void refusedFiles_data();
    void refusedFiles();
    void idDifferingOnlyInCaseIsRefused();
    void stampOfStoredRecordThatIsNoNumber_data();
    void stampOfStoredRecordThatIsNoNumber();
    void databaseFailureOfProjectStopsBeforeLeaks();
    void reimportAfterFailedCopyFetchesMissingFiles_data();
    void reimportAfterFailedCopyFetchesMissingFiles();
    void endsWithoutImport_data();
    void endsWithoutImport();
    void copiesAheadEndLikeCopiesLeakByLeak_data();
    void copiesAheadEndLikeCopiesLeakByLeak();
    void staleStagingFoldersAreRemoved();
};

void TestImport::importsSurveyIntoStoresAndStorage()
{
    World w;
    Survey survey;
    // The spies start before the import and the console is cleared after the page is made, so the
    // counts and lines below belong to this import alone.
    QSignalSpy leakNotices(&stores::get<LeakState>(), &Store::changed);
    QSignalSpy projectNotices(&stores::get<ProjectState>(), &Store::changed);
    w.out.clear();

    w.import(survey.path());

    w.verifyAllClosed();
    const FakeDialogs::Shown done = w.fakes.dialogs->lastMessage();
    QCOMPARE(done.title, QStringLiteral("import Project"));
    QCOMPARE(done.content, QStringLiteral("Done !"));
    QCOMPARE(done.buttons, QStringList{QStringLiteral("Ok")});
    QCOMPARE(done.depth, 1); // on top of the progress dialog
    QCOMPARE(w.fakes.dialogs->messages().size(), 1);

    // The project exactly as the file gives it.
    const auto project = stores::get<ProjectState>().findProjectByID("P1");
    QVERIFY(project);
    QVERIFY(project->toJson() == survey.json()["project"]);
    // One notice from each store for the whole import, although three leaks were stored: listeners
    // must not be called leak by leak.
    QCOMPARE(projectNotices.count(), 1);
    QCOMPARE(leakNotices.count(), 1);

    // Leaks: ids extended by the 10/11-character rule, units, price and hours of
    // the project; losses and costs as the file gives them.
    QCOMPARE(w.storedLeakIds(), (QStringList{"12_P1", "ABCDEFGHIJ_P1", "ABCDEFGHIJK"}));
    // The three leaks take these values from the project when they are stored.
    // laterStampsReplaceOnlyTheirRecord checks the other side, that a stored leak keeps them when
    // the project changes afterwards.
    for (const Leak &leak : stores::get<LeakState>().leakList()) {
        QCOMPARE(leak.project_id, QStringLiteral("P1"));
        QCOMPARE(leak.distance_unit, std::optional<QString>("cm"));
        QCOMPARE(leak.currency_unit, std::optional<QString>("EUR"));
        QCOMPARE(leak.flow_unit, std::optional<QString>("l/min"));
        QCOMPARE(leak.pressure_unit, std::optional<QString>("bar"));
        QCOMPARE(leak.volume_unit, std::optional<QString>("1000m3"));
        QCOMPARE(leak.cost_per_unit, std::optional<double>(0.12));
        QCOMPARE(leak.operating_hour_per_year, std::optional<qint64>(8000));
    }
    const Leak first = *stores::get<LeakState>().findLeakByID("12_P1");
    QCOMPARE(first.calculate_costs, 1180.8);
    QCOMPARE(first.image1_url, QStringLiteral("images/12_a.jpg"));
    QCOMPARE(stores::get<LeakState>().findLeakByID("ABCDEFGHIJ_P1")->distance, 3.0);
    QCOMPARE(stores::get<LeakState>().leakCount("P1"), 3);

    // Every named file copied byte for byte below the project storage folder.
    for (const char *file : {"images/12_a.jpg", "images/12_b.png", "voices/12.wav", "images/j.png", "voices/j1.wav",
                             "voices/j2.wav"}) {
        // Needed before the comparison, which would also pass with the file missing on both sides.
        QVERIFY2(QFileInfo::exists(w.stored(file)), file);
        QCOMPARE(Survey::readAll(w.stored(file)), survey.bytes(file));
    }
    // No copy may be left under an unfinished name once the import has ended.
    QVERIFY(QDir(w.storage()).entryList({"*.part"}, QDir::Files).isEmpty());
    // The third leak names no files but counts as well, just as it has its own "perform the real
    // copy" line below.
    QCOMPARE(w.fakes.pictures->clears, 3); // once per copied leak

    // The page shows the new project and its count.
    QCOMPARE(w.state().counterLabel()->text(), QStringLiteral("Total Projects: 1"));
    QCOMPARE(w.state().model()->index(0, ProjectTableModel::LeaksColumn).data().toString(), QStringLiteral("3"));

    const QString s = w.storage();
    // Other lines may lie between, but the order is fixed: the folder is made before the first
    // leak, the files of one leak are copied before the next id is printed, and the notice goes
    // out once, behind the last leak.
    QVERIFY(inOrder(w.out.lines(),
                    {survey.path(), "path :" + survey.path(), "import leaks from json file   ....",
                     "project_leaks.json file exists", "parse the meta data", "Create dir: " + s, "12_P1",
                     "perform the real copy of pic & voice", "COPY " + s + "/images/12_a.jpg",
                     "COPY " + s + "/images/12_b.png", "COPY " + s + "/voices/12.wav", "ABCDEFGHIJ_P1",
                     "perform the real copy of pic & voice", "COPY " + s + "/images/j.png",
                     "COPY " + s + "/voices/j1.wav", "COPY " + s + "/voices/j2.wav",
                     "perform the real copy of pic & voice", "Notify leak change..", "import completed"}));
    QVERIFY(!w.out.has("ABCDEFGHIJK")); // an 11-character id is not extended, so not printed
}

void TestImport::reimportOfSameFolderChangesNothing()
{
    World w;
    Survey survey;
    w.import(survey.path());
    // auto without a reference takes a copy of the list, so the second import cannot change what
    // it is compared with.
    const auto leaksBefore = stores::get<LeakState>().leakList();
    QSignalSpy leakNotices(&stores::get<LeakState>(), &Store::changed);
    QSignalSpy projectNotices(&stores::get<ProjectState>(), &Store::changed);
    w.fakes.dialogs->clear();
    // The first import has cleared the picture cache and filled the console too; both start from
    // nothing here, so the checks below see only the second import.
    w.fakes.pictures->clears = 0;
    w.out.clear();

    w.import(survey.path());

    w.verifyAllClosed();
    QCOMPARE(w.fakes.dialogs->lastMessage().content, QStringLiteral("Done !"));
    // Equal stamps replace nothing, and an import that replaces nothing must not wake the
    // listeners. The user still gets the same closing message.
    QCOMPARE(leakNotices.count(), 0);
    QCOMPARE(projectNotices.count(), 0);
    QCOMPARE(stores::get<LeakState>().leakList(), leaksBefore);
    QVERIFY(!w.out.has("perform the real copy of pic & voice"));
    QVERIFY(!w.out.has("Notify leak change.."));
    QCOMPARE(w.fakes.pictures->clears, 0);
    // The folder line is printed on each import, whether or not the folder is there already.
    QVERIFY(w.out.has("Create dir: " + w.storage()));
    QVERIFY(w.out.has("import completed"));

    // With the storage folder deleted meanwhile, the folder is made again and the
    // files of the unchanged leaks are fetched again; the records stay as they are.
    QVERIFY(QDir(w.storage()).removeRecursively());
    w.fakes.dialogs->clear();
    w.out.clear();
    w.import(survey.path());
    // Fetching files again is no change of a record, so it gives no notice either.
    QCOMPARE(leakNotices.count(), 0);
    QCOMPARE(w.out.count("perform the real copy of pic & voice"), 2); // the leak without files needs none
    QCOMPARE(Survey::readAll(w.stored("voices/j2.wav")), survey.bytes("voices/j2.wav"));
    QCOMPARE(w.fakes.dialogs->lastMessage().content, QStringLiteral("Done !"));
}

void TestImport::laterStampsReplaceOnlyTheirRecord_data()
{
    QTest::addColumn<QString>("pointer");
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<bool>("projectReplaced");
    // Holds the id under which the leak is stored, while the pointer column counts the leaks of
    // the file from 0.
    QTest::addColumn<QString>("leakReplaced"); // empty: none
    QTest::addColumn<QStringList>("copies");

    QTest::newRow("later project") << "/project/update_at" << "1651708801" << true << "" << QStringList{};
    // Pointer index 1 is the second leak, with the ten-character id, so it is looked for under its
    // extended form. Its files are copied again in the order picture, then memos.
    QTest::newRow("later leak") << "/leaks/1/update_at" << "1651622801" << false << "ABCDEFGHIJ_P1"
                                << QStringList{"images/j.png", "voices/j1.wav", "voices/j2.wav"};
    // The two equal rows mark the border: a stamp has to be greater than the stored one, and the
    // same number replaces nothing.
    QTest::newRow("equal project stamp") << "/project/update_at" << "1651708800" << false << "" << QStringList{};
    QTest::newRow("equal leak stamp") << "/leaks/0/update_at" << "1651622600" << false << "" << QStringList{};
    QTest::newRow("earlier leak") << "/leaks/0/update_at" << "1651622599" << false << "" << QStringList{};
}

void TestImport::laterStampsReplaceOnlyTheirRecord()
{
    QFETCH(QString, pointer);
    QFETCH(QString, stamp);
    QFETCH(bool, projectReplaced);
    QFETCH(QString, leakReplaced);
    QFETCH(QStringList, copies);

    World w;
    Survey survey;
    w.import(survey.path());
    // Both are copies of the stored records, taken before the file is changed, so the comparisons
    // do not follow the stores.
    const Project projectBefore = *stores::get<ProjectState>().findProjectByID("P1");
    const auto leaksBefore = stores::get<LeakState>().leakList();

    // Every field changes; only the stamp decides what is replaced.
    survey.json()["project"]["cost_per_unit"] = 0.2;
    survey.json()["project"]["name"] = "Renamed";
    for (auto &leak : survey.json()["leaks"])
        leak["note"] = "changed";
    // Set after the other edits and as a JSON text, which is how the file keeps its stamps.
    // Exactly one stamp changes in each row, so a record replaced without a later stamp of its own
    // is noticed.
    survey.json()[ColumnMap::json_pointer(pointer.toStdString())] = stamp.toStdString();
    survey.save();
    QSignalSpy leakNotices(&stores::get<LeakState>(), &Store::changed);
    w.out.clear();

    w.import(survey.path());

    QCOMPARE(w.fakes.dialogs->lastMessage().content, QStringLiteral("Done !"));
    const Project project = *stores::get<ProjectState>().findProjectByID("P1");
    QCOMPARE(project.name, projectReplaced ? QStringLiteral("Renamed") : projectBefore.name);
    QCOMPARE(w.out.has("update project: P1"), projectReplaced);
    // Compared by position, so a replaced leak has to keep its place in the list and none may be
    // added at the end.
    for (size_t i = 0; i < leaksBefore.size(); ++i) {
        const Leak &now = stores::get<LeakState>().leakList()[i];
        if (now.id == leakReplaced) {
            QCOMPARE(now.note, QStringLiteral("changed"));
            QCOMPARE(now.cost_per_unit, std::optional<double>(0.2)); // the file's project price
        } else {
            QCOMPARE(now, leaksBefore[i]); // units and price too, though the file's project changed
        }
    }
    QCOMPARE(w.out.has("update leak: " + leakReplaced), !leakReplaced.isEmpty());
    // What remains of each line is the path inside the project folder: the word COPY with its
    // blank and the storage path with its slash are cut off, which leaves "images/j.png", for
    // example.
    QStringList copied;
    for (const QString &line : w.out.lines())
        if (line.startsWith("COPY "))
            copied << line.mid(int(qstrlen("COPY ")) + w.storage().size() + 1);
    QCOMPARE(copied, copies);
    // The leak store also gives its notice when only the project was replaced, and one notice is
    // enough when both kinds of record change.
    const bool changed = projectReplaced || !leakReplaced.isEmpty();
    QCOMPARE(leakNotices.count(), changed ? 1 : 0);
}

void TestImport::leakIdsAreExtendedUpToTenCharacters_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("stored");
    QTest::newRow("short") << "12" << "12_P1";
    QTest::newRow("ten") << "0123456789" << "0123456789_P1";
    QTest::newRow("eleven") << "0123456789A" << "0123456789A";
    // The length alone decides, not the ending: "12_P1" has five characters and is extended again,
    // although it looks like a stored id.
    QTest::newRow("already extended") << "12_P1" << "12_P1_P1";
}

void TestImport::leakIdsAreExtendedUpToTenCharacters()
{
    QFETCH(QString, id);
    QFETCH(QString, stored);
    World w;
    Survey survey;
    ColumnMap &leaks = survey.json()["leaks"];
    // Leaves the first leak only, so the stored list is just the id under test.
    leaks.erase(leaks.begin() + 1, leaks.end());
    leaks[0]["id"] = id.toStdString();
    survey.save();
    w.import(survey.path());
    QCOMPARE(w.storedLeakIds(), QStringList{stored});

    // The second import finds the leak by its stored id.
    w.import(survey.path());
    QCOMPARE(w.storedLeakIds(), QStringList{stored});
}

void TestImport::emptyLeakListStillCreatesProjectAndFolder()
{
    World w;
    Survey survey;
    // An empty array is a valid survey, unlike a missing key or an object, which refusedFiles
    // expects to be turned away.
    survey.json()["leaks"] = ColumnMap::array();
    survey.save();
    QSignalSpy leakNotices(&stores::get<LeakState>(), &Store::changed);
    w.import(survey.path());
    w.verifyAllClosed();
    QCOMPARE(w.fakes.dialogs->lastMessage().content, QStringLiteral("Done !"));
    QVERIFY(stores::get<ProjectState>().findProjectByID("P1"));
    // The folder is made for the project itself, not on the first copy.
    QVERIFY(QFileInfo(w.storage()).isDir());
    QCOMPARE(leakNotices.count(), 1); // the created project counts as a change
}

void TestImport::refusedFiles_data()
{
    QTest::addColumn<QString>("pointer"); // where the fixture is changed; empty: `value` is the whole file
    QTest::addColumn<QByteArray>("value"); // JSON text; empty: the key is removed
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("textPart");
    QTest::addColumn<QStringList>("storedLeaks"); // a stored project when not empty

    // The two titles differ only in the case of one letter, and that letter tells the stages
    // apart. With the small one the file was refused before anything was stored; with the capital
    // one the import stopped at a leak, and the project and the earlier leaks stay.
    const QString unreadable = "import Project error";
    const QString stopped = "import Project Error";
    const QStringList none;

    // The decoder's own tag ("[json.exception...]") is left out; its line and column stay.
    QTest::newRow("not JSON") << "" << QByteArray("{\"project\": ") << unreadable
                              << "project_leaks.json is not valid JSON: parse error at line 1, column" << none;
    QTest::newRow("number overflow") << "" << QByteArray("{\"project\": 1e999}") << unreadable
                                     << "project_leaks.json is not valid JSON: number overflow" << none;
    // These two bytes cannot occur in UTF-8. The file is written from raw bytes, since the JSON
    // library would not write such a text.
    QTest::newRow("not UTF-8") << "" << QByteArray("{\"project\": \"\xff\xfe\"}") << unreadable << "not UTF-8"
                               << none;
    // Copying a value nested this deep used to overflow the stack.
    const int deep = 200000;
    QTest::newRow("nested too deep") << "" << "{\"project\": " + QByteArray(deep, '[') + QByteArray(deep, ']') + ", \"leaks\": []}"
                                     << unreadable << "nested deeper than 64 levels" << none;
    QTest::newRow("top level array") << "" << QByteArray("[]") << unreadable
                                     << "the top level must be an object, but is an array" << none;
    QTest::newRow("project text") << "/project" << QByteArray("\"P1\"") << unreadable
                                  << "\"project\" must be an object" << none;
    // A missing "project" is reported as null, the same as one written as null. Inside a record
    // the two are told apart, as the rows for the missing and the null tag show.
    QTest::newRow("project missing") << "/project" << QByteArray() << unreadable
                                     << "\"project\" must be an object, but is null" << none;
    QTest::newRow("leaks object") << "/leaks" << QByteArray("{}") << unreadable << "\"leaks\" must be an array"
                                  << none;
    // The pointer counts leaks from 0 and the message from 1, so /leaks/2 is leak 3. A record that
    // is no object has no id to name.
    QTest::newRow("leak number") << "/leaks/2" << QByteArray("7") << unreadable
                                 << "project_leaks.json, leak 3 must be an object, but is a number" << none;
    // Which record, counted from 1 with its id, which field, and what is wrong with it.
    QTest::newRow("name missing") << "/project/name" << QByteArray() << unreadable
                                  << "project_leaks.json, the project: field \"name\" is missing" << none;
    QTest::newRow("tag missing") << "/leaks/2/tag" << QByteArray() << unreadable
                                 << "project_leaks.json, leak 3 (id \"ABCDEFGHIJK\"): field \"tag\" is missing"
                                 << none;
    // The id in the message is the one from the file, before it is extended. The ten-character id
    // in the next row shows this: it appears without _P1.
    QTest::newRow("tag null") << "/leaks/2/tag" << QByteArray("null") << unreadable
                              << "leak 3 (id \"ABCDEFGHIJK\"): field \"tag\" must be a text, but is null" << none;
    QTest::newRow("distance text") << "/leaks/1/distance" << QByteArray("\"far\"") << unreadable
                                   << "leak 2 (id \"ABCDEFGHIJ\"): field \"distance\" must be a number, but is a text"
                                   << none;
    // With the id itself missing, the position is all the message can give.
    QTest::newRow("leak without id") << "/leaks/0/id" << QByteArray() << unreadable
                                     << "project_leaks.json, leak 1: field \"id\" is missing" << none;
    QTest::newRow("price text") << "/project/cost_per_unit" << QByteArray("\"0.12\"") << unreadable
                                << "field \"cost_per_unit\"" << none;
    // 10.0 is a whole number, but written with a fraction it is refused. The form in the file
    // counts, not the value, and 1e4 is refused in the next row for the same reason.
    QTest::newRow("fraction hours") << "/project/operating_hour_per_year" << QByteArray("10.0") << unreadable
                                    << "field \"operating_hour_per_year\"" << none;
    QTest::newRow("exponent hours") << "/project/operating_hour_per_year" << QByteArray("1e4") << unreadable
                                    << "field \"operating_hour_per_year\"" << none;
    QTest::newRow("fraction grade") << "/leaks/0/leakage_grade" << QByteArray("2.0") << unreadable
                                    << "field \"leakage_grade\"" << none;
    QTest::newRow("fraction leak hours") << "/leaks/0/operating_hour_per_year" << QByteArray("10.5") << unreadable
                                         << "field \"operating_hour_per_year\"" << none;
    // The project id becomes the name of a folder below storage, so an id that names another
    // folder or is no single folder name has to be refused before anything is written.
    QTest::newRow("id two dots") << "/project/id" << QByteArray("\"..\"") << unreadable << "\"..\"" << none;
    QTest::newRow("id slash") << "/project/id" << QByteArray("\"a/b\"") << unreadable << "\"a/b\"" << none;
    // Two layers of escapes: the literal holds a\\b, which JSON reads as a\b, and the message must
    // show the single backslash.
    QTest::newRow("id backslash") << "/project/id" << QByteArray("\"a\\\\b\"") << unreadable << "\"a\\b\"" << none;
    QTest::newRow("id colon") << "/project/id" << QByteArray("\"C:\"") << unreadable << "\"C:\"" << none;
    QTest::newRow("id empty") << "/project/id" << QByteArray("\"\"") << unreadable << "project id is empty" << none;
    // Names Windows cannot give a folder, refused on every platform.
    QTest::newRow("id device") << "/project/id" << QByteArray("\"CON\"") << unreadable << "keeps for a device"
                               << none;
    // Small letters and an ending do not help: Windows treats lpt1 with any extension as the
    // device.
    QTest::newRow("id device with extension") << "/project/id" << QByteArray("\"lpt1.survey\"") << unreadable
                                              << "keeps for a device" << none;
    QTest::newRow("id trailing dot") << "/project/id" << QByteArray("\"P1.\"") << unreadable << "ends with a dot"
                                     << none;
    QTest::newRow("id trailing space") << "/project/id" << QByteArray("\"P1 \"") << unreadable
                                       << "ends with a space" << none;
    QTest::newRow("id question mark") << "/project/id" << QByteArray("\"P?1\"") << unreadable << "holds \"?\""
                                      << none;
    // The JSON text is P, the character U+0001 and the digit 1; the escape takes exactly four
    // digits, so the last 1 stays a letter of the id.
    QTest::newRow("id control character") << "/project/id" << QByteArray("\"P\\u00011\"") << unreadable
                                          << "control character" << none;

    // These stop at the leak: the leaks before it stay, the later ones are not imported.
    QTest::newRow("picture traversal") << "/leaks/1/image1_url" << QByteArray("\"images/../../secret.png\"")
                                       << stopped << "\"images/../../secret.png\"" << QStringList{"12_P1"};
    QTest::newRow("memo absolute") << "/leaks/1/voice1_url" << QByteArray("\"/etc/passwd\"") << stopped
                                   << "\"/etc/passwd\"" << QStringList{"12_P1"};
    // No slash and no dots, yet on Windows this names a file in the current folder of drive C, so
    // it leads out of the survey folder.
    QTest::newRow("picture drive") << "/leaks/1/image1_url" << QByteArray("\"C:x.png\"") << stopped << "\"C:x.png\""
                                   << QStringList{"12_P1"};
    // In JSON this is voices\..\..\x.wav. Backslashes separate folders on Windows, so the path
    // would climb out just as the one with slashes does.
    QTest::newRow("backslash traversal") << "/leaks/1/voice2_url" << QByteArray("\"voices\\\\..\\\\..\\\\x.wav\"")
                                         << stopped << "voices\\..\\..\\x.wav" << QStringList{"12_P1"};
    // Here the second leak is stored as well. A path that is not allowed is refused before the
    // leak is stored, while a file that is missing or is a folder is noticed only when it is
    // copied, after the leak was stored.
    QTest::newRow("missing picture") << "/leaks/1/image1_url" << QByteArray("\"images/missing.png\"") << stopped
                                     << "images/missing.png" << QStringList{"12_P1", "ABCDEFGHIJ_P1"};
    QTest::newRow("picture is a folder") << "/leaks/1/image1_url" << QByteArray("\"images\"") << stopped
                                         << "images" << QStringList{"12_P1", "ABCDEFGHIJ_P1"};
}

void TestImport::refusedFiles()
{
    QFETCH(QString, pointer);
    QFETCH(QByteArray, value);
    QFETCH(QString, title);
    QFETCH(QString, textPart);
    QFETCH(QStringList, storedLeaks);

    World w;
    Survey survey;
    // Without a pointer the bytes replace the whole file and never pass through the JSON library,
    // which could not hold most of these contents.
    if (pointer.isEmpty()) {
        survey.writeFile("project_leaks.json", value);
    } else {
        const ColumnMap::json_pointer at(pointer.toStdString());
        // An empty value removes the key from the object around it; /leaks/2/tag takes "tag" out
        // of leak index 2. Any other value is parsed, so a row can put in every JSON type and keep
        // forms such as 10.0.
        if (value.isEmpty())
            survey.json()[at.parent_pointer()].erase(at.back());
        else
            survey.json()[at] = ColumnMap::parse(value.toStdString());
        survey.save();
    }
    QSignalSpy leakNotices(&stores::get<LeakState>(), &Store::changed);
    w.out.clear();

    w.import(survey.path());

    w.verifyAllClosed();
    // A refusal shows one message and no second one for the import as a whole.
    QCOMPARE(w.fakes.dialogs->messages().size(), 1);
    const FakeDialogs::Shown error = w.fakes.dialogs->lastMessage();
    QCOMPARE(error.title, title);
    QVERIFY2(error.content.contains(textPart), qPrintable(error.content));
    QVERIFY2(!error.content.contains("json.exception"), qPrintable(error.content));
    QCOMPARE(error.buttons, QStringList{"Ok"});
    QCOMPARE(error.depth, 1);
    // The console line starts differently for the two stages, in spelling and in punctuation, so
    // the prefix is chosen by the title.
    const QString line = (title == "import Project error" ? "Import exception; " : "import exception ") + error.content;
    QVERIFY(w.out.has(line));
    QVERIFY(!w.out.has("import completed"));
    // Holds also where leaks were stored before the stop: the notice belongs to an import that
    // runs to its end.
    QCOMPARE(leakNotices.count(), 0);

    QCOMPARE(w.storedLeakIds(), storedLeaks);
    // No row stores a project without a leak, so an empty list also means that there is no project
    // and no storage folder.
    const bool projectStored = !storedLeaks.isEmpty();
    QCOMPARE(bool(stores::get<ProjectState>().findProjectByID("P1")), projectStored);
    QCOMPARE(QFileInfo::exists(w.storage()), projectStored);
    if (projectStored) {
        // The files of the leaks before the failure were copied; nothing left the folder.
        QVERIFY(QFileInfo::exists(w.stored("images/12_a.jpg")));
        // In the memo rows this picture is there and allowed, but the leak is refused as a whole,
        // so none of its files may arrive.
        QVERIFY(!QFileInfo::exists(w.stored("images/j.png")));
        QCOMPARE(QDir(w.env.appPath() + "/storage").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"P1"});
        // Nothing copied ahead for the leaks after the failure stays behind.
        QCOMPARE(QDir(w.storage()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"images", "voices"}));
    }
}

void TestImport::idDifferingOnlyInCaseIsRefused()
{
    // Windows keeps "p1" and "P1" in one storage folder: the second survey
    // must not write into, nor later delete, the first one's files.
    World w;
    Survey survey;
    w.import(survey.path());
    QVERIFY(stores::get<ProjectState>().findProjectByID("P1"));

    // A survey folder of its own with the same content, so the project id is the only thing that
    // differs from the first.
    Survey twin;
    twin.json()["project"]["id"] = "p1";
    twin.save();
    w.fakes.dialogs->clear();
    w.import(twin.path());

    w.verifyAllClosed();
    const FakeDialogs::Shown error = w.fakes.dialogs->lastMessage();
    QCOMPARE(error.title, QStringLiteral("import Project error"));
    // The user needs both ids to understand the clash, the one in the file and the one already
    // stored.
    QVERIFY2(error.content.contains("\"p1\"") && error.content.contains("\"P1\"")
                 && error.content.contains("only in letter case"),
             qPrintable(error.content));
    QVERIFY(!stores::get<ProjectState>().findProjectByID("p1"));
    // On a file system that tells the cases apart, a second folder "p1" would show up here.
    QCOMPARE(QDir(w.env.appPath() + "/storage").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"P1"});
}

void TestImport::stampOfStoredRecordThatIsNoNumber_data()
{
    QTest::addColumn<QString>("pointer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("storedLeaks");
    // An empty list means that the project was refused, so the second import adds nothing; the
    // test puts in the leak that the first import left.
    QTest::newRow("project") << "/project/update_at" << "import Project error" << QStringList{};
    QTest::newRow("leak") << "/leaks/0/update_at" << "import Project Error" << QStringList{"12_P1"};
}

void TestImport::stampOfStoredRecordThatIsNoNumber()
{
    QFETCH(QString, pointer);
    QFETCH(QString, title);
    QFETCH(QStringList, storedLeaks);
    World w;
    Survey survey;
    // Stored before: the project and the first leak, so the stamps are compared.
    ColumnMap first = survey.json();
    // first is a copy, so cutting it down leaves three leaks in survey.json() for the second
    // import.
    first["leaks"].erase(first["leaks"].begin() + 1, first["leaks"].end());
    survey.writeFile("project_leaks.json", QByteArray::fromStdString(first.dump()));
    w.import(survey.path());
    QCOMPARE(w.storedLeakIds(), QStringList{"12_P1"});

    // A stamp is read as a number when there is a stored record to compare it with, which is why
    // the first import has to come before this edit.
    survey.json()[ColumnMap::json_pointer(pointer.toStdString())] = "soon";
    survey.save();
    w.fakes.dialogs->clear();
    w.import(survey.path());

    w.verifyAllClosed();
    QCOMPARE(w.fakes.dialogs->lastMessage().title, title);
    // The offending text is quoted, so the user can find it in the file.
    QVERIFY(w.fakes.dialogs->lastMessage().content.contains("\"soon\""));
    if (storedLeaks.isEmpty())
        storedLeaks << "12_P1"; // what the first import stored stays
    // One leak in both rows. The third and the second leak of the file must not be stored, since
    // the import stopped in front of them.
    QCOMPARE(w.storedLeakIds(), storedLeaks);
}

void TestImport::databaseFailureOfProjectStopsBeforeLeaks()
{
    World w;
    Survey survey;
    // Opens the database first, so the project table exists when the trigger is made on it.
    QVERIFY(waitTask(DBManager::getDB()));
    // From here on the database refuses each new project row with this text, which stands in for a
    // real write failure. It is set through a separate connection and works inside the database
    // file, so the code under test is untouched.
    QVERIFY(sql::run(w.env.dbPath(), "CREATE TRIGGER refuse BEFORE INSERT ON project BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    w.import(survey.path());
    w.verifyAllClosed();
    QCOMPARE(w.fakes.dialogs->lastMessage().title, QStringLiteral("import Project error"));
    // The database's text reaches the user as it is, with nothing put in front.
    QCOMPARE(w.fakes.dialogs->lastMessage().content, QStringLiteral("disk full"));
    QVERIFY(w.out.has("Import exception; disk full"));
    QVERIFY(stores::get<ProjectState>().projectList().empty());
    QVERIFY(stores::get<LeakState>().leakList().empty());
    // The project is stored before its folder is made, so a failure there leaves nothing on disk,
    // and neither the cached projects nor the leaks show a trace of it.
    QVERIFY(!QFileInfo::exists(w.storage()));
}

void TestImport::reimportAfterFailedCopyFetchesMissingFiles_data()
{
    QTest::addColumn<bool>("memoTurnsUp");
    QTest::newRow("memo turns up") << true;
    // Lost in both folders: the unchanged leak is no reason to stop the leaks behind it.
    QTest::newRow("memo stays lost") << false;
}

void TestImport::reimportAfterFailedCopyFetchesMissingFiles()
{
    QFETCH(bool, memoTurnsUp);
    World w;
    Survey survey;
    // Taken away before the first import, so that import stops at the first leak: the record is
    // stored, one of its files is not.
    QVERIFY(QFile::remove(survey.path() + "/voices/12.wav"));
    w.import(survey.path());
    QCOMPARE(w.fakes.dialogs->lastMessage().title, QStringLiteral("import Project Error"));
    QCOMPARE(w.storedLeakIds(), QStringList{"12_P1"});

    if (memoTurnsUp)
        survey.writeFile("voices/12.wav", wavBytes(300));
    // Started after the first import, so the count at the end is that of the second alone.
    QSignalSpy leakNotices(&stores::get<LeakState>(), &Store::changed);
    w.fakes.dialogs->clear();
    w.out.clear();
    w.import(survey.path());
    QCOMPARE(w.fakes.dialogs->lastMessage().content, QStringLiteral("Done !"));
    // 300 samples instead of the usual 200 prove that the copy is the new memo. In the other row
    // the empty array stands for a file that is not there.
    QCOMPARE(Survey::readAll(w.stored("voices/12.wav")), memoTurnsUp ? wavBytes(300) : QByteArray());
    QCOMPARE(w.out.has("The file \"voices/12.wav\" of the leak 12_P1 is in neither the survey folder nor the "
                       "project folder; it stays missing"),
             !memoTurnsUp);
    QVERIFY(QFileInfo::exists(w.stored("images/12_b.png")));
    // Belongs to the second leak, so it shows that the import went on behind the incomplete one.
    QVERIFY(QFileInfo::exists(w.stored("voices/j2.wav")));
    QCOMPARE(w.storedLeakIds(), (QStringList{"12_P1", "ABCDEFGHIJ_P1", "ABCDEFGHIJK"}));
    // Two leaks were added and one was only completed, and still the store gives a single notice.
    QCOMPARE(leakNotices.count(), 1);
}

void TestImport::endsWithoutImport_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("folderIsDescription"); // project_leaks.json is a folder
    // With the chooser cancelled the folder is never handed over, so the second flag has no part
    // in this row.
    QTest::newRow("chooser cancelled") << true << false;
    QTest::newRow("no description file") << false << false;
    QTest::newRow("description is a folder") << false << true;
}

void TestImport::endsWithoutImport()
{
    QFETCH(bool, cancel);
    QFETCH(bool, folderIsDescription);
    World w;
    QTemporaryDir folder;
    if (folderIsDescription)
        QVERIFY(QDir(folder.path()).mkdir("project_leaks.json"));
    QSignalSpy projectNotices(&stores::get<ProjectState>(), &Store::changed);

    // The message about the missing description file spells its button "OK", the other two spell
    // it "Ok". The script has to name the button as the dialog does, so only the row with both
    // flags false gets the capitals.
    const QString button = !cancel && !folderIsDescription ? "OK" : "Ok";
    w.import(cancel ? std::nullopt : std::optional<QString>(folder.path()), button);

    w.verifyAllClosed();
    const FakeDialogs::Shown shown = w.fakes.dialogs->lastMessage();
    if (cancel) {
        QVERIFY(w.out.has("cancel select Dir"));
        QCOMPARE(shown.title, QStringLiteral("Select import folder"));
        QCOMPARE(shown.content, QStringLiteral("Cancel !"));
        QCOMPARE(shown.buttons, QStringList{"Ok"});
    } else if (!folderIsDescription) {
        QVERIFY(w.out.has("File " + folder.path() + "/project_leaks.json not exists"));
        QCOMPARE(shown.title, QStringLiteral("Import Project"));
        QCOMPARE(shown.content, "Project " + folder.path() + " not exists");
        QCOMPARE(shown.buttons, QStringList{"OK"});
    } else {
        QCOMPARE(shown.title, QStringLiteral("import Project error"));
        // The full path is expected in the text, while the rest of the message is left open.
        QVERIFY2(shown.content.contains(folder.path() + "/project_leaks.json"), qPrintable(shown.content));
    }
    QCOMPARE(projectNotices.count(), 0);
    // Not even the common storage folder may be made when there is nothing to import.
    QVERIFY(!QFileInfo::exists(w.env.appPath() + "/storage"));
}

namespace {

// Takes a full path, unlike Survey::writeFile, and also checks that every byte was accepted,
// because the copy tests compare whole trees.
void writeAll(const QString &file, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(bytes), bytes.size());
}

// Every folder and file below `folder`, hidden ones too, with the files' bytes.
std::map<QString, QByteArray> treeBelow(const QString &folder)
{
    // A sorted map, as the iterator gives no fixed order. Two trees are equal when they have the
    // same names and the same bytes.
    std::map<QString, QByteArray> tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Paths are kept relative to the folder asked for, so trees below different roots can be
        // compared. Folders get an entry too, so an empty one left behind is a difference.
        const QString relative = QDir(folder).relativeFilePath(path);
        tree[relative] = it.fileInfo().isDir() ? QByteArray("<folder>") : Survey::readAll(path);
    }
    return tree;
}

} // namespace

void TestImport::copiesAheadEndLikeCopiesLeakByLeak_data()
{
    QTest::addColumn<QString>("fault");
    // Counted from 0, so 39 is the last of the 40 leaks; -1 is for the row without a fault and is
    // never used as an index.
    QTest::addColumn<int>("leak"); // the leak the fault is at

    QTest::newRow("no fault") << "" << -1;
    QTest::newRow("first leak's picture missing") << "missing" << 0;
    // For this fault the parity of the leak picks the file: 37 % 2 is 1, the memo, and 0 % 2 is 0,
    // the picture.
    QTest::newRow("memo missing far into the survey") << "missing" << 37;
    QTest::newRow("picture is a folder") << "source folder" << 12;
    QTest::newRow("target's folder is a file") << "folder blocked" << 20;
    QTest::newRow("target is a folder with files") << "target folder" << 25;
    QTest::newRow("leak copies other than planned") << "unplanned" << 9;
    QTest::newRow("last leak's memo missing") << "missing" << 39;
}

// The same survey imported twice, once with the copies made ahead and once
// leak by leak: every leak's result and, when the import stops, what lies in
// the project folder are the same, and nothing staged is left behind.
void TestImport::copiesAheadEndLikeCopiesLeakByLeak()
{
    QFETCH(QString, fault);
    QFETCH(int, leak);
    using import_copies::FileCopy;

    const int leaks = 40;
    QTemporaryDir root;
    const QString survey = root.path() + "/survey";
    // Index 0 is the run with copies made ahead, index 1 the plain one. plans is what CopiesAhead
    // is told at the start, actual what each leak then asks for; some faults change only the
    // second, so the two disagree.
    std::vector<std::vector<FileCopy>> plans[2], actual[2];
    const QString storages[2] = {root.path() + "/ahead", root.path() + "/plain"};
    for (int i = 0; i < leaks; ++i) {
        const QString picture = QString("images/%1.jpg").arg(i);
        const QString memo = (i % 3 ? QString("voices/%1.wav") : QString("voices/sub/%1.wav")).arg(i);
        // The letters repeat after 26 leaks but the lengths do not: leaks 0 and 26 are both filled
        // with a, with 20000 and 20026 bytes. A copy that lands at the wrong leak is therefore
        // noticed.
        writeAll(survey + "/" + picture, QByteArray(20000 + i, char('a' + i % 26)));
        writeAll(survey + "/" + memo, wavBytes(100 + i));
        for (int s = 0; s < 2; ++s) {
            std::vector<FileCopy> copies{{survey + "/" + picture, storages[s] + "/images/", storages[s] + "/" + picture},
                                         {survey + "/" + memo, storages[s] + "/voices/", storages[s] + "/" + memo}};
            plans[s].push_back(copies);
            actual[s].push_back(copies);
        }
    }
    // The faults on the target side are made in both storage folders, so both runs meet the same
    // obstacle.
    for (int s = 0; s < 2; ++s) {
        QVERIFY(QDir().mkpath(storages[s]));
        if (fault == "folder blocked") {
            // A file takes the name of the folder this target needs, so the folder cannot be made.
            // The plan still names the old target, so the copy made ahead has to follow the
            // request and not the plan.
            actual[s][leak][1].target = storages[s] + "/voices/blocked/x.wav";
            writeAll(storages[s] + "/voices/blocked", "a file");
        } else if (fault == "target folder") {
            writeAll(actual[s][leak][0].target + "/inside.txt", "kept");
        } else if (fault == "unplanned") {
            // The leak asks for its picture only. The memo was planned and may have been staged,
            // but it must not turn up in the project folder.
            actual[s][leak].pop_back();
        }
    }
    // Both runs read the same source files, so damaging the one in plans[0] is enough. It has to
    // happen before CopiesAhead is created, which may begin to copy at once.
    if (fault == "missing")
        QVERIFY(QFile::remove(plans[0][leak][leak % 2].source));
    else if (fault == "source folder")
        QVERIFY(QFile::remove(plans[0][leak][0].source) && QDir().mkpath(plans[0][leak][0].source));

    import_copies::CopiesAhead ahead(storages[0], plans[0]);
    bool stopped = false;
    for (int i = 0; i < leaks && !stopped; ++i) {
        // The plain copy sets the standard for each leak: the same outcome and an error in the
        // same cases.
        const import_copies::CopyResult plain = import_copies::copyAll(actual[1][i]);
        const import_copies::CopyResult result = waitTask(ahead.copy(size_t(i), actual[0][i]));
        QCOMPARE(result.done, plain.done);
        QCOMPARE(bool(result.error), bool(plain.error));
        if (plain.error) {
            // The same text, with its own folder named.
            QCOMPARE(QString(*result.error).replace(storages[0], "<storage>"), QString(*plain.error).replace(storages[1], "<storage>"));
            // The error belongs to the leak with the fault, even if the copies ahead met it much
            // earlier.
            QCOMPARE(i, leak);
            stopped = true;
        }
    }
    // Each fault stops the import except the unplanned one, which is a deviation from the plan and
    // no error.
    QCOMPARE(stopped, !fault.isEmpty() && fault != "unplanned");
    // Has to come before the trees are compared, as files staged for leaks behind the stop may
    // still lie in the storage folder, and treeBelow sees hidden folders too.
    waitTask(ahead.finish());
    QCOMPARE(treeBelow(storages[0]), treeBelow(storages[1]));
}

void TestImport::staleStagingFoldersAreRemoved()
{
    QTemporaryDir storage;
    for (const char *name : {".import-old123/3.part", ".import-new456/4.part", "images/old.jpg"})
        writeAll(storage.path() + "/" + name, "bytes");
    // Moves the folder's own time two hours back. This is done after the files are written,
    // because a new entry sets the time of its folder to now.
    const auto age = [&](const char *name) {
        const std::filesystem::path folder = QFile::encodeName(storage.path() + "/" + name).toStdString();
        std::filesystem::last_write_time(folder, std::filesystem::last_write_time(folder) - std::chrono::hours(2));
    };
    age(".import-old123");
    // As old as the stale staging folder but with an ordinary name, so it shows that age alone
    // does not get a folder removed.
    age("images");
    import_copies::removeStaleStaging(storage.path());
    // Only the folder that is both old and named like a staging folder is gone. The fresh one
    // keeps its place, since age is what separates leftovers from staging still in use.
    QCOMPARE(QDir(storage.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{".import-new456", "images"}));
}

QTEST_MAIN(TestImport)
#include "test_import.moc"
