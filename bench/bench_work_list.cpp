// The work list of a big project: exporting the 5,000 leaks of a project (XLSX
// and CSV) through the detail page, against sqlite3 writing the same rows as
// CSV; and importing the filled-in CSV back (every row changed, confirmed),
// against sqlite3 writing the same 5,000 repair rows in one transaction.
// Both should stay under 1 s. And reading a 50 MB work list (long comments)
// row by row from the file, against reading it whole and decoding it, with
// the peak memory each adds.
//
// Usage: bench_work_list [leaks=5000] [--runs N]

#include "bench_support.h"

#include "fake_services.h"
#include "wait_task.h"

#include "data/db_manager.h"
#include "data/storage_manager.h"
#include "pages/project_detail/project_detail_page.h"
#include "pages/project_detail/work_list_flow.h"
#include "report/work_list.h"
#include "platform/platform.h"
#include "state/stores.h"
#include "utils/assets.h"
#include "utils/console.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bench::Options options = bench::Options::parse(argc, argv);
    const int leaks = options.number(0, 5000);
    assets::setRoot(QStringLiteral(VXR_TEST_ASSETS_DIR));
    console::setSink([](const QString &) {});

    QTemporaryDir temp;
    const QString docs = temp.path();
    FakePlatform fakes;
    const QString appPath = docs + QStringLiteral("/vxr");
    QDir().mkpath(appPath);
    // One project means that every leak belongs to it, since the generator deals leaks out by
    // index modulo the number of projects.
    bench::writeDatabase(appPath + "/vxr.db", 1, leaks);
    // Connection and stores are dropped before the folder is set, so the loads below read the
    // database just written.
    DBManager::resetForTesting();
    stores::resetForTesting();
    StorageManager::setDocumentsFolderForTesting(docs);
    // Both stores are filled before the page is made: the project is taken from the loaded list,
    // and at(0) needs that list to have an entry.
    waitTask(stores::get<ProjectState>().getAllProject());
    waitTask(stores::get<LeakState>().getAllLeak());
    const Project project = stores::get<ProjectState>().projectList().at(0);
    MyProjectDetailPage page(project);

    const double exported = bench::medianSeconds(options.runs, [&] {
        // The button is chosen ahead of the export, because waitTask() returns only when the
        // export is over and leaves no moment to press it in between.
        fakes.dialogs->pressNext(QStringLiteral("Ok"));
        waitTask(page.exportWorkList());
    });
    // The export and this program derive the file name from the same function, which is how the
    // written files are found again. Each run writes to the same two names.
    const QString base = QDir(docs).filePath(work_list_flow::baseName(project));
    const qint64 xlsxBytes = QFileInfo(base + ".xlsx").size();

    // Reference: the same rows out of the database as CSV.
    const double exportReference = bench::medianSeconds(options.runs, [&] {
        bench::shell(QStringLiteral("sqlite3 -csv -header '%1' 'SELECT id, tag, location, grp, leakage_grade, "
                                    "calculate_loss, flow_unit, calculate_costs, currency_unit FROM leak ORDER BY "
                                    "calculate_costs DESC' > '%2/reference.csv'")
                         .arg(appPath + "/vxr.db", docs));
    });
    bench::printRow(QStringLiteral("work list export, %1 leaks (XLSX and CSV)").arg(leaks), exported, exportReference,
                    QStringLiteral("< 1 s"),
                    QStringLiteral("sqlite3 writing the rows as CSV: reference; XLSX %1 KB").arg(xlsxBytes / 1024));

    // The team's file: every leak repaired, or open again, run after run, each
    // filled into a fresh export (untimed) as a team does.
    const auto filled = [&](bool repaired) {
        // The export carries the state left by the previous import, so the text to be replaced
        // below is what that import stored.
        fakes.dialogs->pressNext(QStringLiteral("Ok"));
        waitTask(page.exportWorkList());
        QFile csvFile(base + ".csv");
        csvFile.open(QIODevice::ReadOnly);
        QString text = QString::fromUtf8(csvFile.readAll());
        csvFile.close();
        // The three cells for state, date and comment as the export quotes them. Replacing the
        // whole group changes a row only if it is in the opposite state: going to repaired, the
        // open group becomes the done group, and the other way round for opening again.
        const QString open = QStringLiteral("\"open\",\"\",\"\",");
        const QString done = QStringLiteral("\"repaired\",\"2026-05-04\",\"new seal fitted\",");
        text.replace(repaired ? open : done, repaired ? done : open);
        const QString path = docs + "/filled.csv";
        // Closed by its destructor on return, so the content is on disk before the caller hands
        // the path to the import.
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(text.toUtf8());
        return path;
    };
    // Flipped after each prepared file: run 1 repairs all leaks, run 2 opens them again, run 3
    // repairs them. Importing the same file twice would leave the later run with nothing to
    // change.
    bool repaired = true;
    const double imported = bench::medianSeconds(
        options.runs,
        [&] {
            // Two answers in the order the import asks: first the confirmation of the changes,
            // then the closing message.
            fakes.dialogs->pressNext(QStringLiteral("Apply"));
            fakes.dialogs->pressNext(QStringLiteral("Ok"));
            waitTask(page.importWorkList());
        },
        [&] {
            fakes.choosers->answerNextFile(platform::PickedFile::fromPath(filled(repaired)));
            repaired = !repaired;
        });
    // The import ends with two dialogs, so the last but one message is the confirmation; its text
    // goes into the result row. The size check keeps the index from going below zero.
    const QString dialog = fakes.dialogs->messages().size() > 1
                               ? fakes.dialogs->messages().at(fakes.dialogs->messages().size() - 2).content
                               : QString();

    const QString sqlFile = docs + "/repairs.sql";
    {
        QFile sql(sqlFile);
        sql.open(QIODevice::WriteOnly);
        // BEGIN and COMMIT around the inserts make SQLite commit once. Without them each insert
        // would be its own transaction, and the reference would mostly measure disk syncs.
        sql.write("BEGIN;\nCREATE TABLE IF NOT EXISTS leak_repair(leak_id TEXT PRIMARY KEY, state TEXT NOT NULL, "
                  "date TEXT, comment TEXT);\n");
        for (const Leak &leak : stores::get<LeakState>().leakList())
            sql.write(QStringLiteral("INSERT OR REPLACE INTO leak_repair (leak_id, state, date, comment) VALUES "
                                     "('%1', 'repaired', '2026-05-04', 'new seal fitted');\n")
                          .arg(leak.id)
                          .toUtf8());
        sql.write("COMMIT;\n");
    }
    const QString copy = docs + "/reference.db";
    const double importReference = bench::medianSeconds(
        options.runs, [&] { bench::shell(QStringLiteral("sqlite3 '%1' < '%2'").arg(copy, sqlFile)); },
        [&] {
            // QFile::copy does not overwrite, so the old copy has to go first. Both steps run
            // untimed, and each run writes its rows into a fresh copy.
            QFile::remove(copy);
            QFile::copy(appPath + "/vxr.db", copy);
        });
    bench::printRow(QStringLiteral("work list import, %1 leaks changed (CSV, confirmed)").arg(leaks), imported,
                    importReference, QStringLiteral("< 1 s"),
                    QStringLiteral("sqlite3 writing the repair rows in one transaction: reference; dialog: %1").arg(dialog));

    // A 50 MB list: every leak with a comment of about 10,000 characters.
    const QString bigCsv = docs + "/big.csv";
    {
        fakes.dialogs->pressNext(QStringLiteral("Ok"));
        waitTask(page.exportWorkList());
        QFile exportedFile(base + ".csv");
        exportedFile.open(QIODevice::ReadOnly);
        QString text = QString::fromUtf8(exportedFile.readAll());
        // With 5,000 leaks this is 50,000,000 / 5,000 = 10,000 characters for each comment.
        const qsizetype perRow = 50LL * 1000 * 1000 / leaks;
        const QString comment = QStringLiteral("\"%1\",").arg(QString(perRow, QLatin1Char('x')));
        // The last import left all leaks repaired after an odd number of runs and open after an
        // even number. One replacement serves each case, so the file grows to its size whatever
        // --runs was.
        text.replace(QStringLiteral("\"new seal fitted\","), comment);
        text.replace(QStringLiteral("\"open\",\"\",\"\","), QStringLiteral("\"open\",\"\",") + comment);
        QFile out(bigCsv);
        out.open(QIODevice::WriteOnly);
        out.write(text.toUtf8());
    }
    const qint64 bigBytes = QFileInfo(bigCsv).size();
    // Built once outside the timing, so the measured part is only the reading and its comparison
    // with these values.
    QHash<QString, worklist::Current> current;
    for (const Leak &leak : stores::get<LeakState>().leakList())
        current.insert(leak.id, {stores::get<LeakState>().repairOf(leak.id), leak.tag, leak.location, leak.grp});
    double readPeak = 0;
    const double read = bench::medianSeconds(options.runs, [&] {
        // Resetting brings the peak down to the memory in use now, so the difference taken after
        // the read is what the read added on top. The largest difference of all runs is kept.
        bench::resetPeak();
        const double before = bench::peakMb();
        QFile in(bigCsv);
        in.open(QIODevice::ReadOnly);
        const worklist::Parsed parsed = worklist::readCsv(in, current);
        readPeak = std::max(readPeak, bench::peakMb() - before);
        // Guards the figure: a reader that dropped rows would look fast. The mismatch is reported,
        // and the run still counts.
        if (int(parsed.rows.size()) != leaks)
            std::fprintf(stderr, "read %zu rows of %d\n", parsed.rows.size(), leaks);
    });
    double wholePeak = 0;
    const double whole = bench::medianSeconds(options.runs, [&] {
        bench::resetPeak();
        const double before = bench::peakMb();
        QFile in(bigCsv);
        in.open(QIODevice::ReadOnly);
        // The bytes stay alive while the text is made, and QString takes two bytes for each
        // character: a 50 MB ASCII file needs about 50 + 100 = 150 MB at its peak.
        const QByteArray bytes = in.readAll();
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(bytes);
        wholePeak = std::max(wholePeak, bench::peakMb() - before);
    });
    bench::printRow(QStringLiteral("work list read, %1 MB CSV").arg(bigBytes / 1000000), read, whole,
                    QStringLiteral("peak below reading it whole"),
                    QStringLiteral("reading the file whole and decoding it: reference; peak +%1 MB (reference +%2 MB)")
                        .arg(readPeak, 0, 'f', 0)
                        .arg(wholePeak, 0, 'f', 0));
    return 0;
}
