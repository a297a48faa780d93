// The program killed with SIGKILL in the middle of an import or a report. The
// test runs itself as the child (`--child import|report ...`): the child imports
// a large generated survey, or saves a large report, round after round, and is
// killed at several moments. After every kill the database passes SQLite's
// integrity check, no report and no copied file is half written under its final
// name, and a fresh start on the same documents folder finds everything the child
// had committed before it was killed.

#include "fake_services.h"
#include "fixtures.h"
#include "poppler.h"
#include "wait_task.h"

#include "api/pdf_api.h"
#include "data/db_manager.h"
#include "data/storage_manager.h"
#include "pages/project/my_project_page.h"
#include "pdf/picture.h"
#include "pdf/text.h"
#include "state/stores.h"
#include "utils/assets.h"
#include "utils/utils.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <limits>
#include <map>

namespace {

constexpr int kLeaks = 120;
const QString kProject = QStringLiteral("P1");
const QString kReportProject = QStringLiteral("R1");
const QString kReportName = QStringLiteral("report_R1.pdf");

// Stamps grow with the round, so every round replaces every record.
QString stampOfRound(int round)
{
    return QString::number(1700000000 + round);
}

QString leakName(int i)
{
    return QStringLiteral("L%1").arg(i, 4, 10, QLatin1Char('0'));
}

QByteArray readAll(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

void writeAll(const QString &file, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        qFatal("cannot write %s", qPrintable(file));
}

QByteArray noise(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// Points the program at `docs` and forgets the connection and the stores, as a
// new start of the program does.
void startOn(const QString &docs)
{
    DBManager::resetForTesting();
    stores::resetForTesting();
    StorageManager::setDocumentsFolderForTesting(docs);
}

// Sets the stamps of the project and of every leak in the survey's description file.
void stampSurvey(const QString &survey, int round)
{
    const QString file = survey + QStringLiteral("/project_leaks.json");
    ColumnMap json = ColumnMap::parse(readAll(file).toStdString());
    const std::string stamp = stampOfRound(round).toStdString();
    json["project"]["update_at"] = stamp;
    for (ColumnMap &leak : json["leaks"])
        leak["update_at"] = stamp;
    writeAll(file, QByteArray::fromStdString(json.dump(1)));
}

// ---- the child ---------------------------------------------------------------

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Imports the survey again and again, from round `round` on, until killed.
int childImport(const QString &survey, int round)
{
    FakePlatform fakes;
    // As at start: the stores hold what an earlier run stored.
    waitTask(stores::get<ProjectState>().getAllProject());
    waitTask(stores::get<LeakState>().getAllLeak());
    MyProjectPage page(false);
    for (;; ++round) {
        stampSurvey(survey, round);
        say(QStringLiteral("round %1").arg(round));
        fakes.choosers->answerNextFolder(survey);
        fakes.dialogs->pressNext(QStringLiteral("Ok"));
        waitTask(page.state()->importProjectPressed());
    }
}

// Many pages of text and pictures of noise, which neither compress nor repeat.
pdf::Document bigReport()
{
    pdf::Document document;
    pdf::Section &section = document.addSection();
    for (int i = 0; i < 24; ++i) {
        QImage picture(640, 480, QImage::Format_RGB32);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(picture.bits()),
                                              int(picture.sizeInBytes() / 4));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        section.add(std::make_shared<pdf::Text>(QStringLiteral("Leak %1: ").arg(i) + QString(600, QLatin1Char('x'))));
        section.add(std::make_shared<pdf::Picture>(pdf::ImageSource::fromData(png, QStringLiteral("picture %1").arg(i))));
    }
    return document;
}

// Stores a new stamp of the report's project, then saves the report, round
// after round, until killed.
int childReport(int round)
{
    FakePlatform fakes;
    const pdf::Document document = bigReport();
    ProjectState &projects = stores::get<ProjectState>();
    waitTask(projects.getAllProject());
    Project project = projects.findProjectByID(kReportProject).value_or(fixtures::project(kReportProject));
    if (!projects.findProjectByID(kReportProject))
        waitTask(projects.createProject(project));
    for (;; ++round) {
        project.update_at = stampOfRound(round);
        waitTask(projects.updateProject(project));
        say(QStringLiteral("committed %1").arg(round));
        say(QStringLiteral("writing %1").arg(round));
        waitTask(PdfApi::saveDocument(kReportName, document, StorageManager::docPath()));
        say(QStringLiteral("saved %1").arg(round));
    }
}

int runChild(const QStringList &args)
{
    // --child import <docs> <survey> <round> | --child report <docs> <round>
    assets::setRoot(QStringLiteral(VXR_TEST_ASSETS_DIR));
    startOn(args.value(3));
    if (args.value(2) == QLatin1String("import"))
        return childImport(args.value(4), args.value(5).toInt());
    return childReport(args.value(4).toInt());
}

// ---- the parent --------------------------------------------------------------

// Runs the child and kills it with SIGKILL once `killWhen` says so for one of
// its lines, `delayMs` later. Every line goes to `onLine` first. False when the
// child ended by itself or did not reach the moment in time.
bool runAndKill(const QStringList &args, const std::function<void(const QString &)> &onLine,
                const std::function<bool(const QString &)> &killWhen, int delayMs)
{
    QStringList last; // the child's last lines, shown when it was not killed
    const auto showLast = [&] {
        for (const QString &line : last)
            qWarning().noquote() << "child:" << line;
    };
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child")} + args);
    if (!child.waitForStarted())
        return false;
    bool armed = false;
    bool killed = false;
    QByteArray pending;
    QEventLoop loop;
    QObject::connect(&child, &QProcess::readyReadStandardOutput, &loop, [&] {
        pending += child.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            if (killed)
                continue;
            last << line;
            if (last.size() > 12)
                last.removeFirst();
            onLine(line);
            if (!armed && killWhen(line)) {
                armed = true;
                QTimer::singleShot(delayMs, &loop, [&] {
                    child.kill(); // SIGKILL
                    killed = true;
                });
            }
        }
    });
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
        showLast();
        return false;
    }
    if (!killed)
        showLast();
    return killed && child.exitStatus() == QProcess::CrashExit;
}

// The sqlite3 command-line tool's verdict on the database file.
QString integrityCheck(const QString &db)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {db, QStringLiteral("PRAGMA integrity_check;")});
    if (!sqlite.waitForFinished(60000))
        return QStringLiteral("sqlite3 did not finish");
    return QString::fromUtf8(sqlite.readAllStandardOutput() + sqlite.readAllStandardError()).trimmed();
}

// Files below `folder` with their bytes relative to it, leaving out the
// temporary copies that a kill may leave beside their targets.
std::map<QString, QByteArray> filesBelow(const QString &folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(QLatin1String(".part")))
            files[QDir(folder).relativeFilePath(path)] = readAll(path);
    }
    return files;
}

} // namespace

class TestKill : public QObject
{
    Q_OBJECT

    QTemporaryDir m_survey;
    std::map<QString, QByteArray> m_media; // relative path -> bytes

    // The committed state that the child's lines tell of.
    struct Committed
    {
        bool project = false;
        std::map<QString, qint64> leakStamps; // leak id -> at least this update_at
    };

    // After a kill: the database is sound and a new start finds what was committed.
    void verifyAfterKill(const QString &docs, const Committed &committed)
    {
        const QString db = docs + QStringLiteral("/vxr/vxr.db");
        QCOMPARE(integrityCheck(db), QStringLiteral("ok"));

        startOn(docs);
        waitTask(stores::get<ProjectState>().getAllProject());
        waitTask(stores::get<LeakState>().getAllLeak());
        if (committed.project)
            QVERIFY2(stores::get<ProjectState>().findProjectByID(kProject), "the committed project is gone");
        for (const auto &[id, stamp] : committed.leakStamps) {
            const std::optional<Leak> leak = stores::get<LeakState>().findLeakByID(id);
            QVERIFY2(leak, qPrintable(id + " was committed but is gone"));
            QVERIFY2(Utils::millisecondsOfStamp(leak->update_at).value_or(0) >= stamp * 1000,
                     qPrintable(id + " lost its update " + QString::number(stamp)));
        }
        // What an interrupted import left is a whole beginning of it: in file
        // order, the leaks of the round that was killed, then those of the
        // round before (or none yet).
        qint64 previous = std::numeric_limits<qint64>::max();
        qint64 newest = 0;
        for (int i = 0; i < kLeaks; ++i) {
            const std::optional<Leak> leak = stores::get<LeakState>().findLeakByID(leakName(i) + QLatin1Char('_') + kProject);
            const qint64 stamp = leak ? Utils::millisecondsOfStamp(leak->update_at).value_or(-1) / 1000 : 0;
            QVERIFY2(stamp >= 0, qPrintable(leakName(i) + " has no readable stamp"));
            QVERIFY2(stamp <= previous, qPrintable(leakName(i) + " is newer than a leak before it: a gap in the import"));
            newest = std::max(newest, stamp);
            if (leak)
                QVERIFY2(newest - stamp <= 1, qPrintable(leakName(i) + " is more than one round behind"));
            previous = stamp;
        }
        // Every copied file at its final name is whole.
        for (const auto &[relative, bytes] : filesBelow(docs + QStringLiteral("/vxr/storage/") + kProject)) {
            QVERIFY2(m_media.count(relative), qPrintable("unexpected file " + relative));
            QVERIFY2(bytes == m_media.at(relative), qPrintable(relative + " is not the whole copy"));
        }
        DBManager::resetForTesting();
    }

private slots:
    void initTestCase()
    {
        // A survey of kLeaks leaks, each with a picture and a memo of its own.
        ColumnMap json = ColumnMap::object();
        Project project = fixtures::project(kProject);
        json["project"] = project.toJson();
        json["leaks"] = ColumnMap::array();
        for (int i = 0; i < kLeaks; ++i) {
            Leak leak = fixtures::leak(leakName(i), kProject);
            leak.image1_url = QStringLiteral("images/%1.jpg").arg(leakName(i));
            leak.image2_url.clear();
            leak.voice1_url = QStringLiteral("voices/%1.wav").arg(leakName(i));
            leak.voice2_url.clear();
            json["leaks"].push_back(leak.toJson());
            m_media[leak.image1_url] = noise(48 * 1024);
            m_media[leak.voice1_url] = noise(24 * 1024);
        }
        writeAll(m_survey.path() + QStringLiteral("/project_leaks.json"), QByteArray::fromStdString(json.dump(1)));
        for (const auto &[relative, bytes] : m_media)
            writeAll(m_survey.path() + QLatin1Char('/') + relative, bytes);
    }

    void killDuringImport()
    {
        QTemporaryDir docs;
        Committed committed;
        int round = 0;      // the round the child runs
        int roundsRun = 0;  // rounds this child started
        int copies = 0;     // files copied in this round
        const auto onLine = [&](const QString &line) {
            if (line.startsWith(QLatin1String("round "))) {
                round = line.mid(6).toInt();
                ++roundsRun;
                copies = 0;
            } else if (line.startsWith(QLatin1String("Create dir: "))) {
                committed.project = true;
            } else if (line.startsWith(QLatin1String("COPY "))) {
                ++copies;
            } else if (line == QLatin1String("import completed")) {
                // The leaks' records are committed in batches, all of them by now.
                for (int i = 0; i < kLeaks; ++i)
                    committed.leakStamps[leakName(i) + QLatin1Char('_') + kProject] = stampOfRound(round).toLongLong();
            }
        };

        // Killed in the child's n-th round once it copied this many files, this
        // long after: early in the first import, in its middle, as a later import
        // starts (replacing the project), and late in a later import.
        const struct
        {
            int round;
            int copies;
            int delayMs;
        } moments[] = {{1, 1, 0}, {1, 101, 0}, {2, 0, 0}, {1, 150, 5}, {2, 0, 40}, {3, 233, 0}};
        for (const auto &moment : moments) {
            roundsRun = 0;
            const bool killed = runAndKill(
                {QStringLiteral("import"), docs.path(), m_survey.path(), QString::number(round + 1)}, onLine,
                [&](const QString &) { return roundsRun >= moment.round && copies >= moment.copies; },
                moment.delayMs);
            QVERIFY2(killed, qPrintable(QStringLiteral("the child was not killed in round %1").arg(round)));
            verifyAfterKill(docs.path(), committed);
            if (QTest::currentTestFailed())
                return;
        }

        // The program starts again and imports the survey in full.
        startOn(docs.path());
        waitTask(stores::get<ProjectState>().getAllProject());
        waitTask(stores::get<LeakState>().getAllLeak());
        {
            FakePlatform fakes;
            MyProjectPage page(false);
            stampSurvey(m_survey.path(), round + 1);
            fakes.choosers->answerNextFolder(m_survey.path());
            fakes.dialogs->pressNext(QStringLiteral("Ok"));
            waitTask(page.state()->importProjectPressed());
            QCOMPARE(fakes.dialogs->lastMessage().content, QStringLiteral("Done !"));
        }
        QCOMPARE(int(stores::get<LeakState>().leakList().size()), kLeaks);
        QCOMPARE(filesBelow(docs.path() + QStringLiteral("/vxr/storage/") + kProject), m_media);
        DBManager::resetForTesting();
        QCOMPARE(integrityCheck(docs.path() + QStringLiteral("/vxr/vxr.db")), QStringLiteral("ok"));
    }

    void killDuringReport()
    {
        QTemporaryDir docs;
        const QString report = docs.path() + QLatin1Char('/') + kReportName;
        int committedRound = 0; // the last round whose project stamp was stored
        int writes = 0;         // reports this child began
        bool saved = false;     // a report was saved under its name
        const auto onLine = [&](const QString &line) {
            if (line.startsWith(QLatin1String("committed ")))
                committedRound = line.mid(10).toInt();
            else if (line.startsWith(QLatin1String("writing ")))
                ++writes;
            else if (line.startsWith(QLatin1String("saved ")))
                saved = true;
        };
        // Killed while the child writes its n-th report, this long after it began.
        const struct
        {
            int write;
            int delayMs;
        } moments[] = {{1, 0}, {1, 150}, {2, 30}, {3, 400}, {1, 5}};
        for (const auto &moment : moments) {
            writes = 0;
            const bool killed = runAndKill(
                {QStringLiteral("report"), docs.path(), QString::number(committedRound + 1)}, onLine,
                [&](const QString &) { return writes >= moment.write; }, moment.delayMs);
            QVERIFY2(killed, qPrintable(QStringLiteral("the child was not killed in write %1").arg(moment.write)));

            QCOMPARE(integrityCheck(docs.path() + QStringLiteral("/vxr/vxr.db")), QStringLiteral("ok"));
            startOn(docs.path());
            waitTask(stores::get<ProjectState>().getAllProject());
            const std::optional<Project> project = stores::get<ProjectState>().findProjectByID(kReportProject);
            QVERIFY(project);
            QVERIFY(project->update_at.toLongLong() >= stampOfRound(committedRound).toLongLong());
            DBManager::resetForTesting();

            // Under its name there is either no report yet or a whole one.
            if (saved)
                QVERIFY(QFileInfo::exists(report));
            if (QFileInfo::exists(report)) {
                QVERIFY2(readAll(report).trimmed().endsWith("%%EOF"), "the report is cut short");
                QVERIFY(poppler::pageCount(report) > 0);
            }
        }
        QVERIFY2(saved, "no report was saved before the last kill");
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--child"))
        return runChild(args);
    TestKill test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_kill.moc"
