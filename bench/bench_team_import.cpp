// Import of a big survey folder (default: 500 leaks, 1,000 photos of 4000x3000,
// 500 memos) through the project page into a team database on a local
// PostgreSQL server (a throwaway cluster the benchmark starts itself): the
// records and every photo and memo go to the server, the files into this
// computer's copy. Against `cp -r` of the folder plus psql copying the same
// rows and media into the same tables.
//
// Usage: bench_team_import [leaks=500] [--runs N] [--survey DIR]

#include "bench_app.h"
#include "bench_support.h"

#include "fake_services.h"
#include "pg_cluster.h"
#include "wait_task.h"

#include "data/db_manager.h"
#include "data/storage_manager.h"
#include "state/stores.h"
#include "utils/assets.h"
#include "utils/console.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bench::Options options = bench::Options::parse(argc, argv);
    assets::setRoot(QStringLiteral(VXR_TEST_ASSETS_DIR));
    console::setSink([](const QString &) {});

    QTemporaryDir temp;
    const QString survey = bench::surveyFolder(options, temp.path(), "team import");
    const double mb = bench::folderBytes(survey) / 1048576.0;

    PgCluster &cluster = PgCluster::shared();
    cluster.recreateDatabase("bench_import");
    const std::string conninfo = cluster.conninfo("bench_import");
    const QString psql = QStringLiteral("psql -X -q -v ON_ERROR_STOP=1 -d '%1'").arg(QString::fromStdString(conninfo));
    qputenv("VXR_DATABASE_URL", QByteArray::fromStdString(conninfo));

    FakePlatform fakes;
    const QString docs = temp.path() + QStringLiteral("/docs");
    const auto fresh = [&] {
        bench::freshProcess();
        QDir(docs).removeRecursively();
        QDir(temp.path() + QStringLiteral("/copy")).removeRecursively();
        QDir().mkpath(docs);
        StorageManager::setDocumentsFolderForTesting(docs);
        // The program's tables, empty (made by its first connection).
        waitTask(DBManager::getDB());
        cluster.exec("bench_import", "TRUNCATE project, leak, customer, leak_repair, project_energy, media");
        cluster.exec("bench_import", "CHECKPOINT");
        bench::freshProcess();
        bench::shell(QStringLiteral("sync"));
    };

    bench::resetPeak();
    QString lastDialog;
    const double import = bench::medianSeconds(
        options.runs, [&] { lastDialog = bench::importThroughPage(fakes, survey); }, fresh,
        QStringLiteral("team import"));
    const double peak = bench::peakMb();
    const int leaks = int(stores::get<LeakState>().leakList().size());

    // What the import stored, as files psql copies back in.
    const QString rows = temp.path() + QStringLiteral("/rows");
    QDir().mkpath(rows);
    for (const char *table : {"project", "leak", "media"})
        bench::shell(QStringLiteral("%1 -c \"\\copy %2 TO '%3/%2.bin' WITH (FORMAT binary)\"").arg(psql, table, rows));
    const double copy = bench::medianSeconds(
        options.runs,
        [&] {
            bench::shell(QStringLiteral("cp -r '%1' '%2/copy'").arg(survey, temp.path()));
            bench::shell(QStringLiteral("%1 -c 'BEGIN' -c \"\\copy project FROM '%2/project.bin' WITH (FORMAT binary)\" "
                                        "-c \"\\copy leak FROM '%2/leak.bin' WITH (FORMAT binary)\" "
                                        "-c \"\\copy media FROM '%2/media.bin' WITH (FORMAT binary)\" -c 'COMMIT'")
                             .arg(psql, rows));
        },
        fresh, QStringLiteral("cp -r + psql copying rows and media"));
    bench::printRow(QStringLiteral("team import of %1 leaks (%2 MB) to a local server").arg(leaks).arg(mb, 0, 'f', 0),
                    import, copy, QStringLiteral("<= 1.5 x"),
                    QStringLiteral("cp -r + psql \\copy of the rows and media: reference; peak %1 MB; %2")
                        .arg(peak, 0, 'f', 0)
                        .arg(lastDialog));
    bench::freshProcess();
    return 0;
}
