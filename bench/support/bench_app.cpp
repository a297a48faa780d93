/*
 * Drives the real user interface inside the benchmark process. Connection and stores are
 * process-wide, so freshProcess() has to run between start-ups for the next one to load from the
 * database again; startUp() then pumps events until the rows are there. The remaining helpers
 * supply survey folders, import them through the page and measure their size.
 */
#include "bench_app.h"

#include "fake_dialogs.h"
#include "fake_services.h"
#include "wait_task.h"

#include "data/db_manager.h"
#include "data/storage_manager.h"
#include "my_app/my_app.h"
#include "pages/project/my_project_page.h"
#include "state/live_refresh.h"
#include "state/stores.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDirIterator>
#include <QTableView>

#include <cstdio>

namespace bench {

void freshProcess()
{
    // The feed stops first, so it is no longer running when the connection and stores are reset.
    live_refresh::stop();
    DBManager::resetForTesting();
    stores::resetForTesting();
}

void startUp(const QString &docs, int projects)
{
    StorageManager::setDocumentsFolderForTesting(docs);
    MyApp window;
    window.resize(1280, 900);
    window.show();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // With `projects` 0, a model that has not loaded yet would also match, so an opened
        // database is required first.
        if (DBManager::openingCount() == 0)
            continue;
        QTableView *table = nullptr;
        for (QTableView *view : window.findChildren<QTableView *>())
            if (view->isVisible())
                table = view;
        // The count must match exactly; there is no time limit.
        if (table && table->model() && table->model()->rowCount() == projects)
            break;
    }
    // Paints immediately rather than on a later event, so painting is part of the measured time.
    window.repaint();
}

QString importThroughPage(FakePlatform &fakes, const QString &survey)
{
    MyProjectPage page(false);
    // Both answers are queued before the import starts, because it asks for them while waitTask
    // runs.
    fakes.choosers->answerNextFolder(survey);
    fakes.dialogs->pressNext(QStringLiteral("Ok"));
    waitTask(page.state()->importProjectPressed());
    return fakes.dialogs->lastMessage().title + QStringLiteral(": ") + fakes.dialogs->lastMessage().content;
}

QString surveyFolder(const Options &options, const QString &scratch, const char *label)
{
    // A given folder is used as it is, and the leak count is then ignored.
    if (options.survey)
        return *options.survey;
    const QString survey = scratch + QStringLiteral("/survey");
    SurveySize size;
    size.leaks = options.number(0, 500);
    std::printf("%s: writing a survey of %d leaks\n", label, size.leaks);
    std::fflush(stdout);
    writeSurvey(survey, QStringLiteral("P-bench"), size);
    return survey;
}

qint64 folderBytes(const QString &folder)
{
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return bytes;
}

} // namespace bench
