// Entry point of the application library.

#include "data/db_manager.h"
#include "data/storage_manager.h"
#include "embedder/run_app.h"
#include "my_app/my_app.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QThreadPool>

#include <QCoro/QCoroTask>

#if defined(_WIN32)
#define VXR_EXPORT extern "C" __declspec(dllexport)
#else
#define VXR_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// A program that calls the entry point without having started Qt gets an
// application object that lives for the rest of the run.
void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "VXR";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// The application's own logging category takes every level, errors included.
// Nothing logs through it: diagnostic lines go to standard output as plain lines.
void configureLogging()
{
    QLoggingCategory::setFilterRules(QStringLiteral("vxr.*=true"));
}

// Runs while the application object is destroyed: once the last background
// task has ended, the database is closed, so its write-ahead log is folded back
// into vxr.db before the process ends, whichever way the host ends it.
void closeDatabaseAtExit()
{
    QThreadPool::globalInstance()->waitForDone();
    DBManager::close();
}

} // namespace

VXR_EXPORT void vxr_app_main()
{
    ensureApplication();
    configureLogging();
    qAddPostRoutine(closeDatabaseAtExit);
    // The documents folder has to be known before the stores' first database request.
    StorageManager &storage = StorageManager::instance();
    QCoro::waitFor(storage.init());
    embedder::runApp(new MyApp);
}
