// The team database on a local PostgreSQL server (a throwaway cluster the
// benchmark starts itself):
// - start-up until the project table shows 2,000 projects (100,000 leaks),
//   against start-up on an empty server database plus psql reading both tables;
// - a leak changed by another computer, until this program's store shows it.
//
// Usage: bench_team_startup [projects=2000] [leaks=100000] [--runs N]

#include "bench_app.h"
#include "bench_support.h"

#include "fake_services.h"
#include "pg_cluster.h"
#include "wait_task.h"

#include "data/database.h"
#include "data/db_manager.h"
#include "data/storage_manager.h"
#include "my_app/init.h"
#include "my_app/my_app.h"
#include "state/live_refresh.h"
#include "state/stores.h"
#include "utils/assets.h"
#include "utils/console.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Copies every row of the SQLite file's tables into the server database
// (through the program's own tables, made by its first connection).
void copyToServer(const QString &file, const std::string &conninfo)
{
    // Both ends are plain connections, so the server tables must already exist. main opens and
    // drops the program's own connection first for that reason.
    Database from(file);
    Database to(Database::Server{conninfo, {}});
    // One transaction spans the three tables, so the server commits once instead of once per row,
    // and a failure part-way leaves none of the rows behind.
    to.transaction([&] {
        for (const char *table : {"project", "leak", "customer"}) {
            Statement read(from, std::string("SELECT * FROM ") + table);
            // The insert can only be built from a first row, because the column names come from
            // it. An empty table therefore prepares and writes nothing.
            std::optional<Statement> write;
            while (read.step()) {
                const ColumnMap row = read.row();
                if (!write) {
                    std::string names, marks;
                    for (const auto &item : row.items()) {
                        names += (names.empty() ? "" : ", ") + quoteIdentifier(item.key());
                        // Builds one placeholder per column: three columns give "?, ?, ?",
                        // matching the three names collected beside it.
                        marks += marks.empty() ? "?" : ", ?";
                    }
                    write.emplace(to, std::string("INSERT INTO ") + table + " (" + names + ") VALUES (" + marks + ")");
                }
                // Parameters count from 1 and are bound by position, so every row must list its
                // columns in the order of the first row, whose names are fixed in the statement.
                int i = 1;
                for (const auto &item : row.items())
                    write->bind(i++, item.value());
                write->run();
                // Makes the prepared insert ready for the next row's values, so it is prepared
                // once per table.
                write->reset();
            }
        }
    });
}

} // namespace

// Fills one server database and leaves a second one empty, times start-ups on both and a psql
// read, then times one changed leak. The sections share the process-wide connection and stores, so
// each switch of VXR_DATABASE_URL follows a freshProcess().
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bench::Options options = bench::Options::parse(argc, argv);
    const int projects = options.number(0, 2000);
    const int leaks = options.number(1, 100000);
    assets::setRoot(QStringLiteral(VXR_TEST_ASSETS_DIR));
    console::setSink([](const QString &) {});
    // Without this, Init's delay would count into every timed start-up.
    Init::setDelayForTesting(std::chrono::milliseconds(0));

    QTemporaryDir temp;
    FakePlatform fakes;
    PgCluster &cluster = PgCluster::shared();
    cluster.recreateDatabase("bench_full");
    cluster.recreateDatabase("bench_empty");
    const std::string full = cluster.conninfo("bench_full");
    const std::string empty = cluster.conninfo("bench_empty");
    const QString docs = temp.path() + QStringLiteral("/docs");
    QDir().mkpath(docs + "/vxr");

    std::printf("team start-up: writing %d projects and %d leaks to the server\n", projects, leaks);
    std::fflush(stdout);
    const QString file = temp.path() + QStringLiteral("/rows.db");
    bench::writeDatabase(file, projects, leaks);
    qputenv("VXR_DATABASE_URL", QByteArray::fromStdString(full));
    StorageManager::setDocumentsFolderForTesting(docs);
    waitTask(DBManager::getDB()); // the program's tables
    // Drops the connection that made the tables, so the copy runs with the program disconnected.
    bench::freshProcess();
    copyToServer(file, full);
    // Settles the tables after the bulk load: the planner gets current statistics, and autovacuum
    // has less reason to start during a timed run.
    cluster.exec("bench_full", "VACUUM ANALYZE");

    // Keeps the memory used for generating and copying rows out of the reported peak, which is
    // read right after the large start-ups.
    bench::resetPeak();
    const double big = bench::medianSeconds(
        options.runs, [&] { bench::startUp(docs, projects); }, bench::freshProcess,
        QStringLiteral("team start-up, %1 projects").arg(projects));
    const double peak = bench::peakMb();
    bench::freshProcess();
    qputenv("VXR_DATABASE_URL", QByteArray::fromStdString(empty));
    const double none = bench::medianSeconds(
        options.runs, [&] { bench::startUp(docs, 0); }, bench::freshProcess, QStringLiteral("team start-up, empty database"));
    // Needs no reset between runs, since psql is a process of its own. -X skips the user's psqlrc,
    // and /dev/null keeps terminal output out of the time.
    const double read = bench::medianSeconds(
        options.runs,
        [&] {
            bench::shell(QStringLiteral("psql -X -q -d '%1' -c 'SELECT * FROM project' -c 'SELECT * FROM leak' > /dev/null")
                             .arg(QString::fromStdString(full)));
        },
        {}, QStringLiteral("psql reading both tables"));
    // The reference is the sum of both medians: 0.4 s for the empty start-up and 0.6 s for psql
    // give 1.0 s, so the target allows 1.3 s.
    bench::printRow(QStringLiteral("team start-up until the table shows %1 projects").arg(projects), big, none + read,
                    QStringLiteral("<= 1.3 x"),
                    QStringLiteral("empty start-up %1 s + psql reading both tables %2 s: reference; peak %3 MB")
                        .arg(none, 0, 'f', 3)
                        .arg(read, 0, 'f', 3)
                        .arg(peak, 0, 'f', 0));

    // Another computer changes a leak: until this program's store has it.
    bench::freshProcess();
    qputenv("VXR_DATABASE_URL", QByteArray::fromStdString(full));
    // The window is gone when this returns, but the stores it filled stay, and the live feed
    // started next updates them.
    bench::startUp(docs, projects);
    live_refresh::start();
    LeakState &store = stores::get<LeakState>();
    // Takes the first cached leak, so this part needs a database with at least one leak.
    const QString id = store.leakList().front().id;
    int round = 0;
    const double seen = bench::medianSeconds(options.runs, [&] {
        // The counter makes each run's note new; a repeated text would already be in the store and
        // end the wait at once.
        const QString note = QStringLiteral("changed elsewhere %1").arg(++round);
        // The notification carries the table and the leak's id. The update itself is inside the
        // timed call, so the figure covers the whole way from write to store.
        cluster.exec("bench_full", QStringLiteral("UPDATE leak SET note = '%1' WHERE id = '%2'; "
                                            "SELECT pg_notify('vxr_changes', 'leak %2')")
                                 .arg(note, id)
                                 .toStdString());
        QElapsedTimer waited;
        waited.start();
        // Events must be processed here for the change to reach the store while main is waiting.
        // The leak is looked up again on each pass, and after 5000 ms the wait ends, which leaves
        // a figure far above the 1 s target.
        while (store.findLeakByID(id)->note != note && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    });
    bench::printRow(QStringLiteral("a leak changed on another computer, until the store has it"), seen, 1.0,
                    QStringLiteral("<= 1 s"), QStringLiteral("reference: 1 s"));
    bench::freshProcess();
    return 0;
}
