// Start-up until the project table shows its rows, on a database of 2,000
// projects and 100,000 leaks, against start-up on an empty database plus the
// sqlite3 command-line tool reading every row of both tables.
// Then the deletion of a project of 100,000 leaks through the project page,
// against sqlite3 deleting the same rows.
//
// Usage: bench_startup [projects=2000] [leaks=100000] [--runs N] [--db FILE] [--keep DIR]

#include "bench_app.h"
#include "bench_support.h"

#include "fake_dialogs.h"
#include "fake_services.h"
#include "wait_task.h"

#include "data/database.h"
#include "data/db_manager.h"
#include "data/storage_manager.h"
#include "my_app/init.h"
#include "my_app/my_app.h"
#include "pages/project/my_project_page.h"
#include "state/stores.h"
#include "utils/assets.h"
#include "utils/console.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The deletion of the only project of a database of `leaks` leaks, confirmed
// on the project page, from the press until the flow returns; against sqlite3
// deleting the same rows (leaks, customer, project) with the same journal.
void deletion(const bench::Options &options, const QString &dir, int leaks, FakePlatform &fakes)
{
    // Written once and never opened by the timed runs; each run works on its own copy, because a
    // deletion uses up the project.
    const QString original = dir + QStringLiteral("/one-project.db");
    std::printf("deletion: writing a database of 1 project and %d leaks\n", leaks);
    std::fflush(stdout);
    bench::writeDatabase(original, 1, leaks);
    {
        Database db(original);
        // SQLite stores WAL mode in the database file, so the copies made below inherit it and
        // both sides of the comparison run with the same journal.
        db.exec("PRAGMA journal_mode=WAL");
    }
    const QString docs = dir + QStringLiteral("/deletion");
    const QString db = docs + QStringLiteral("/vxr/vxr.db");
    // The folder has to go first: QFile::copy does not overwrite an existing file, and journal
    // files of the previous run would otherwise lie beside the new copy. The mkpath also creates
    // the vxr folder that the copy goes into.
    const auto fresh = [&] {
        DBManager::resetForTesting();
        stores::resetForTesting();
        QDir(docs).removeRecursively();
        QDir().mkpath(docs + QStringLiteral("/vxr/storage/P0/images"));
        QFile::copy(original, db);
    };
    // Projects and leaks still in the stores after the last run. 0 adds no note to the row; if
    // nothing were deleted from 1 project with 100,000 leaks, it would report 100001.
    size_t left = 0;
    const double app = bench::medianSeconds(
        options.runs,
        [&] {
            MyProjectPage page(false);
            // The answer is queued before the deletion starts, because waitTask does not return
            // until the flow that asks for it has ended.
            fakes.dialogs->pressNext(QStringLiteral("yes"));
            waitTask(page.state()->deleteProjectPressed(stores::get<ProjectState>().projectList().front()));
            left = stores::get<LeakState>().leakList().size() + stores::get<ProjectState>().projectList().size();
        },
        [&] {
            // The order matters: new files and reset stores first, then the documents folder, then
            // the loading that reads from it. The timed part takes front() of the project list, so
            // that list must be filled here.
            fresh();
            StorageManager::setDocumentsFolderForTesting(docs);
            waitTask(stores::get<ProjectState>().getAllProject());
            waitTask(stores::get<LeakState>().getAllLeak());
            waitTask(stores::get<CustomerState>().getAllCustomer());
        });
    const double reference = bench::medianSeconds(
        options.runs,
        [&] {
            // Unlike the journal mode, synchronous belongs to the connection and is not kept in
            // the file, so it is set in the same command as the deletes.
            bench::shell(QStringLiteral("sqlite3 '%1' \"PRAGMA synchronous=NORMAL; DELETE FROM leak WHERE project_id = "
                                        "'P0'; DELETE FROM customer WHERE id = 'P0'; DELETE FROM project WHERE id = 'P0';\"")
                             .arg(db));
        },
        fresh);
    bench::printRow(QStringLiteral("delete of a project of %1 leaks").arg(leaks), app, reference,
                    QStringLiteral("<= 2 x"),
                    QStringLiteral("sqlite3 deleting the same rows: reference%1")
                        .arg(left == 0 ? QString() : QStringLiteral("; NOT ALL DELETED (%1 left)").arg(left)));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bench::Options options = bench::Options::parse(argc, argv);
    const int projects = options.number(0, 2000);
    const int leaks = options.number(1, 100000);
    assets::setRoot(QStringLiteral(VXR_TEST_ASSETS_DIR));
    console::setSink([](const QString &) {});
    // A wait built into the initialisation would otherwise count as start-up time.
    Init::setDelayForTesting(std::chrono::milliseconds(0));

    QTemporaryDir temp;
    FakePlatform fakes;
    // With --keep the big database goes into the given folder and outlives the run; the empty one
    // stays in the temporary folder.
    const QString full = options.keep ? *options.keep : temp.path() + QStringLiteral("/full");
    const QString empty = temp.path() + QStringLiteral("/empty");
    QDir().mkpath(full + "/vxr");
    QDir().mkpath(empty + "/vxr");
    const QString db = full + QStringLiteral("/vxr/vxr.db");
    // A kept folder may still hold the database of an earlier run, which QFile::copy would not
    // replace.
    QFile::remove(db);
    // The number of projects the table has to show; with --db it is counted in the copied file,
    // since the projects argument says nothing about that.
    int rows = projects;
    if (options.db) {
        QFile::copy(*options.db, db);
        Database counted(db);
        Statement st(counted, "SELECT count(*) FROM project");
        // A count(*) without grouping gives one row with one column, so one step and the first
        // value are enough.
        st.step();
        rows = int(st.row().begin()->get<qint64>());
    } else {
        std::printf("start-up: writing a database of %d projects and %d leaks\n", projects, leaks);
        std::fflush(stdout);
        bench::writeDatabase(db, projects, leaks);
    }

    // Reset after the database is written and read before the empty start-ups, so that the peak
    // covers the start-ups on the big database.
    bench::resetPeak();
    const double big = bench::medianSeconds(
        options.runs, [&] { bench::startUp(full, rows); }, bench::freshProcess, QStringLiteral("start-up, %1 projects").arg(rows));
    const double peak = bench::peakMb();
    bench::freshProcess();
    const double none = bench::medianSeconds(
        options.runs, [&] { bench::startUp(empty, 0); }, bench::freshProcess, QStringLiteral("start-up, empty database"));
    // The rows go to /dev/null so that showing them costs nothing, and no preparation is passed
    // because reading leaves the file as it was.
    const double read = bench::medianSeconds(
        options.runs,
        [&] {
            bench::shell(
                QStringLiteral("sqlite3 '%1' 'SELECT * FROM project; SELECT * FROM leak;' > /dev/null").arg(db));
        },
        {}, QStringLiteral("sqlite3 reading both tables"));
    // The reference is a sum: with 0.3 s for the empty start-up and 0.5 s for reading, it is 0.8
    // s, and 1.3 x allows 1.04 s.
    bench::printRow(QStringLiteral("start-up until the table shows %1 projects").arg(rows), big, none + read,
                    QStringLiteral("<= 1.3 x"),
                    QStringLiteral("empty start-up %1 s + sqlite3 reading both tables %2 s: reference; peak %3 MB")
                        .arg(none, 0, 'f', 3)
                        .arg(read, 0, 'f', 3)
                        .arg(peak, 0, 'f', 0));
    // The deletion builds its own database from the leaks argument, which does not describe a file
    // given with --db.
    if (!options.db)
        deletion(options, temp.path(), leaks, fakes);
    return 0;
}
