// Import of a big survey folder (default: 500 leaks, 1,000 photos of 4000x3000,
// 500 memos) through the project page, against `cp -r` of the same folder.
//
// Usage: bench_import [leaks=500] [--runs N] [--survey DIR] [--keep DIR]
//   --survey DIR  import this survey folder instead of a generated one
//   --keep DIR    keep the documents folder of the last import (database, media)

#include "bench_app.h"
#include "bench_support.h"

#include "fake_services.h"
#include "wait_task.h"

#include "data/db_manager.h"
#include "data/storage_manager.h"
#include "pages/project/my_project_page.h"
#include "state/stores.h"
#include "utils/assets.h"
#include "utils/console.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bench::Options options = bench::Options::parse(argc, argv);
    assets::setRoot(QStringLiteral(VXR_TEST_ASSETS_DIR));
    console::setSink([](const QString &) {});

    QTemporaryDir temp;
    const QString survey = bench::surveyFolder(options, temp.path(), "import");
    const double mb = bench::folderBytes(survey) / 1048576.0;

    FakePlatform fakes;
    const QString docs = temp.path() + QStringLiteral("/docs");
    const auto fresh = [&] {
        QDir(docs).removeRecursively();
        QDir(temp.path() + QStringLiteral("/copy")).removeRecursively();
        QDir().mkpath(docs);
        DBManager::resetForTesting();
        stores::resetForTesting();
        StorageManager::setDocumentsFolderForTesting(docs);
        bench::shell(QStringLiteral("sync"));
    };

    bench::resetPeak();
    QString lastDialog;
    const double import = bench::medianSeconds(
        options.runs,
        [&] { lastDialog = bench::importThroughPage(fakes, survey); },
        fresh, QStringLiteral("import"));
    const double peak = bench::peakMb();
    const int leaks = int(stores::get<LeakState>().leakList().size());
    if (options.keep) {
        QDir().mkpath(*options.keep);
        bench::shell(QStringLiteral("cp -r '%1/.' '%2/'").arg(docs, *options.keep));
    }
    const double copy = bench::medianSeconds(
        options.runs, [&] { bench::shell(QStringLiteral("cp -r '%1' '%2/copy'").arg(survey, temp.path())); }, fresh,
        QStringLiteral("cp -r"));
    bench::printRow(QStringLiteral("import of %1 leaks (%2 MB)").arg(leaks).arg(mb, 0, 'f', 0), import, copy,
                    QStringLiteral("<= 1.3 x"),
                    QStringLiteral("cp -r: reference; peak %1 MB; %2").arg(peak, 0, 'f', 0).arg(lastDialog));
    return 0;
}
