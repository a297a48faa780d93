// The project detail page at the scale of a big survey: opening the page of a
// 1,000-leak project (two 4000x3000 photos per leak) until it is painted, against
// a 10-leak project; and saving its settings with a unit change (every leak
// converted and written), against writing the same 1,000 rows with the sqlite3
// command-line tool in one transaction.
//
// Usage: bench_detail_page [leaks=1000] [--runs N] [--db FILE] [--keep DIR]
//   --db FILE   measure the project with the most leaks of this database (a copy)
//   --keep DIR  keep the documents folder (database and media) in DIR

#include "bench_support.h"

#include "fake_services.h"
#include "wait_task.h"

#include "data/database.h"
#include "data/db_manager.h"
#include "data/table_ops.h"
#include "my_app/routes.h"
#include "my_scaffold/my_scaffold.h"
#include "data/storage_manager.h"
#include "state/storage_paths.h"
#include "pages/project_detail/leak_editor.h"
#include "pages/project_detail/leak_list_section.h"
#include "pages/project_detail/project_detail_page.h"
#include "pages/project_detail/project_settings_section.h"
#include "platform/picture_cache.h"
#include "platform/platform.h"
#include "state/stores.h"
#include "utils/assets.h"
#include "utils/console.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <unistd.h>

#include <cstdio>
#include <map>

namespace {

void loadStores()
{
    waitTask(stores::get<ProjectState>().getAllProject());
    waitTask(stores::get<LeakState>().getAllLeak());
    waitTask(stores::get<CustomerState>().getAllCustomer());
    waitTask(stores::get<ServiceCompanyState>().getAllServiceCompany());
    waitTask(stores::get<UnitSystemState>().getAllUnitSystem());
}

// A fresh start of the program on the documents folder `docs`.
void restart(const QString &docs)
{
    DBManager::resetForTesting();
    stores::resetForTesting();
    StorageManager::setDocumentsFolderForTesting(docs);
    platform::pictureCache().clear();
    loadStores();
}

// Gives every leak of the project its two photos (hard links of a few encoded ones).
void linkPhotos(const QString &projectId, const QStringList &photos)
{
    const QString folder = StorageManager::appPath() + QStringLiteral("/storage/") + projectId + "/images";
    QDir().mkpath(folder);
    int i = 0;
    for (const Leak &leak : stores::get<LeakState>().leakList()) {
        if (leak.project_id != projectId)
            continue;
        for (const QString &url : {leak.image1_url, leak.image2_url}) {
            const QString target = folder + '/' + QFileInfo(url).fileName();
            if (!url.isEmpty() && !QFile::exists(target))
                ::link(QFile::encodeName(photos[i++ % photos.size()]).constData(), QFile::encodeName(target).constData());
        }
    }
}

struct Opened
{
    double painted = 0;  // until the window showed the page once
    double pictures = 0; // until the pictures on screen were decoded and shown
};

Opened openPage(const Project &project)
{
    Opened o;
    QElapsedTimer timer;
    timer.start();
    QWidget window;
    window.resize(1280, 900);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *page = new MyProjectDetailPage(project);
    layout->addWidget(new MyScaffold(page, routes::leak, &window));
    window.show();
    // Painted with the editors in view (they are made once the page is laid out).
    while (page->leakList()->editorCount() == 0 && page->lastSnapshot()
           && !page->lastSnapshot()->leaks.empty())
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    window.repaint();
    o.painted = timer.nsecsElapsed() / 1e9;
    while (platform::pictureCache().pendingDecodes() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QCoreApplication::processEvents();
    window.repaint();
    o.pictures = timer.nsecsElapsed() / 1e9;
    return o;
}

Opened openMedian(int runs, const Project &project)
{
    std::vector<double> painted, pictures;
    for (int i = 0; i < runs; ++i) {
        platform::pictureCache().clear();
        const Opened o = openPage(project);
        painted.push_back(o.painted);
        pictures.push_back(o.pictures);
    }
    return {bench::median(painted), bench::median(pictures)};
}

// The project with the most leaks.
Project biggestProject()
{
    std::map<QString, int> counts;
    for (const Leak &leak : stores::get<LeakState>().leakList())
        ++counts[leak.project_id];
    const auto &projects = stores::get<ProjectState>().projectList();
    Project best = projects.front();
    for (const Project &p : projects)
        if (counts[p.id] > counts[best.id])
            best = p;
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bench::Options options = bench::Options::parse(argc, argv);
    const int leaks = options.number(0, 1000);
    assets::setRoot(QStringLiteral(VXR_TEST_ASSETS_DIR));
    console::setSink([](const QString &) {});

    QTemporaryDir temp;
    const QString docs = options.keep ? *options.keep : temp.path();
    QDir().mkpath(docs);
    FakePlatform fakes;

    std::printf("detail page: building the data (%d leaks) in %s\n", leaks, qPrintable(docs));
    std::fflush(stdout);
    const QString appPath = docs + QStringLiteral("/vxr");
    QDir().mkpath(appPath);
    if (options.db) {
        QFile::remove(appPath + "/vxr.db");
        QFile::copy(*options.db, appPath + "/vxr.db");
    } else {
        QFile::remove(appPath + "/vxr.db");
        // P0 holds `leaks` leaks, P1 the 10 of the small project.
        bench::writeDatabase(appPath + "/vxr.db", 1, leaks);
        Database db(appPath + "/vxr.db");
        db.transaction([&] {
            Statement insertProject(db, tableops::insertSql("project", bench::project("P1", 1).toJson()));
            tableops::bindColumns(insertProject, bench::project("P1", 1).toJson());
            insertProject.run();
            for (int i = 0; i < 10; ++i) {
                const ColumnMap columns = bench::leak(QStringLiteral("S%1").arg(i), "P1", i).toJson();
                Statement st(db, tableops::insertSql("leak", columns));
                tableops::bindColumns(st, columns);
                st.run();
            }
        });
    }
    restart(docs);
    QStringList photos;
    for (int i = 0; i < 6; ++i)
        photos << bench::makePhoto(QStringLiteral("%1/photos/%2.jpg").arg(temp.path()).arg(i), QSize(4000, 3000), i);
    const Project big = biggestProject();
    Project small = big;
    for (const Project &p : stores::get<ProjectState>().projectList())
        if (p.id == QLatin1String("P1") && !options.db)
            small = p;
    linkPhotos(big.id, photos);
    linkPhotos(small.id, photos);
    const int bigCount = stores::get<LeakState>().leakCountByProject().value(big.id);
    const int smallCount = stores::get<LeakState>().leakCountByProject().value(small.id);

    bench::resetPeak();
    const Opened smallOpen = openMedian(options.runs, small);
    const Opened bigOpen = openMedian(options.runs, big);
    const double peak = bench::peakMb();
    bench::printRow(QStringLiteral("open detail page, %1 leaks, until painted").arg(bigCount), bigOpen.painted,
                    smallOpen.painted, QStringLiteral("<= 5 x and < 0.5 s"),
                    QStringLiteral("%1 leaks: reference; pictures on screen after %2 s (reference %3 s); peak %4 MB")
                        .arg(smallCount)
                        .arg(bigOpen.pictures, 0, 'f', 3)
                        .arg(smallOpen.pictures, 0, 'f', 3)
                        .arg(peak, 0, 'f', 0));

    // Settings save with a unit change: every leak converted and rewritten.
    QWidget window;
    window.resize(1280, 900);
    auto *layout = new QVBoxLayout(&window);
    auto *page = new MyProjectDetailPage(big);
    layout->addWidget(new MyScaffold(page, routes::leak, &window));
    window.show();
    QCoreApplication::processEvents();
    bool toM3h = true;
    const double save = bench::medianSeconds(
        options.runs,
        [&] {
            fakes.dialogs->pressNext(QStringLiteral("Ok"));
            waitTask(page->saveProjectSettings());
        },
        [&] {
            page->settings()->chooseFlowUnit(toM3h ? FlowUnit::M3_PER_H : FlowUnit::L_PER_MIN);
            toM3h = !toM3h;
        });
    const QString last = fakes.dialogs->lastMessage().content;

    // Reference: the same number of rows rewritten by sqlite3 in one transaction.
    const QString sqlFile = temp.path() + "/update.sql";
    {
        QFile sql(sqlFile);
        sql.open(QIODevice::WriteOnly);
        sql.write("BEGIN;\n");
        int i = 0;
        for (const Leak &leak : stores::get<LeakState>().leakList())
            if (leak.project_id == big.id)
                sql.write(QStringLiteral("UPDATE leak SET calculate_loss = calculate_loss * 1.0001, update_at = "
                                         "'%1', flow_unit = 'm3/h' WHERE id = '%2';\n")
                              .arg(1700000000 + i++)
                              .arg(leak.id)
                              .toUtf8());
        sql.write("COMMIT;\n");
    }
    const QString copy = temp.path() + "/reference.db";
    const double reference = bench::medianSeconds(
        options.runs,
        [&] { bench::shell(QStringLiteral("sqlite3 '%1' < '%2'").arg(copy, sqlFile)); },
        [&] {
            QFile::remove(copy);
            QFile::copy(appPath + "/vxr.db", copy);
        });
    bench::printRow(QStringLiteral("save settings with a unit change, %1 leaks").arg(bigCount), save, reference,
                    QStringLiteral("<= 3 x"), QStringLiteral("sqlite3 rewriting the rows: reference; dialog: %1").arg(last));
    return 0;
}
