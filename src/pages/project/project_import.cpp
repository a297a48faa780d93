// The import of a survey folder: the description file, the project and its
// leaks into the stores, and the pictures and memos into the project storage folder.

#include "pages/project/my_project_page.h"
#include "models/project_leak_response.h"
#include "platform/platform.h"
#include "state/storage_paths.h"
#include "state/stores.h"
#include "state/survey_import.h"
#include "utils/console.h"

#include <QCoro/QCoroFuture>

#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <functional>

// Works in stages, each of which ends the import with a message when it fails. Error texts are
// collected in failure and shown after the try blocks, because C++ allows no co_await inside a
// catch handler.
QCoro::Task<> MyProjectPageState::_importProject()
{
    const std::optional<QString> chosen = co_await platform::fileChoosers().chooseFolder();
    if (!chosen) {
        console::print(QStringLiteral("cancel select Dir"));
        co_await platform::showOk(QStringLiteral("Select import folder"), QStringLiteral("Cancel !"));
        co_return;
    }
    const QString path = *chosen;
    console::print(path);
    console::print(QStringLiteral("path :") + path);

    const QString descriptionPath = survey_import::descriptionFile(path);
    console::print(QStringLiteral("import leaks from json file   ...."));
    if (!survey_import::hasDescriptionFile(path)) {
        console::print(QStringLiteral("File ") + path + QStringLiteral("/project_leaks.json not exists"));
        co_await platform::showOk(QStringLiteral("Import Project"),
                                  QStringLiteral("Project ") + path + QStringLiteral(" not exists"), QStringLiteral("OK"));
        co_return;
    }
    console::print(QStringLiteral("project_leaks.json file exists"));

    // Reading, decoding and the project: a failure here leaves the leaks untouched.
    QString failure;
    // Empty until the description has been parsed. The code further down dereferences it without a
    // test and relies on the early return for a non-empty failure.
    std::optional<ProjectLeakResponse> response;
    bool changed = false;
    // Reads on a pool thread, so the window keeps responding. A read error comes back in the
    // result's error field, which then skips parsing and storing.
    const storage_paths::TextFile file = co_await QtConcurrent::run(&storage_paths::readUtf8File, descriptionPath);
    failure = file.error;
    if (failure.isEmpty()) {
        console::print(QStringLiteral("parse the meta data"));
        try {
            response = ProjectLeakResponse::parse(file.text);
            // The id comes from the imported file and names the storage folder, so both checks
            // must pass before the project is stored.
            storage_paths::checkProjectId(response->project.id);
            survey_import::refuseCaseTwin(response->project.id);
        } catch (const std::exception &error) {
            failure = platform::errorText(error);
        }
    }
    if (failure.isEmpty()) {
        try {
            changed = co_await survey_import::storeProject(response->project);
        } catch (const std::exception &error) {
            failure = platform::errorText(error);
        } catch (...) {
            failure = QStringLiteral("unknown error");
        }
    }
    if (!failure.isEmpty()) {
        co_await platform::showError(QStringLiteral("Import exception; "), QStringLiteral("import Project error"), failure);
        co_return;
    }

    // The storage folder and the leaks: a failure keeps what was done before it.
    const std::function<void()> clearPictures = [] { platform::pictureCache().clear(); };
    // The leaks are moved out of the response, so response->leaks must not be read after this
    // call.
    const survey_import::LeaksImported imported =
        co_await survey_import::storeLeaks(path, response->project, std::move(response->leaks), clearPictures);
    // Either step may have changed something: a project stored before without differences but with
    // one new leak still gives true.
    changed = changed || imported.changed;
    failure = imported.failure;
    if (!failure.isEmpty()) {
        co_await platform::showError(QStringLiteral("import exception "), QStringLiteral("import Project Error"), failure);
        co_return;
    }

    // An import that changed nothing sends no notification from here, and so causes no needless
    // redraw, but still ends with the "Done !" message.
    if (changed) {
        stores::get<LeakState>().nofity();
        console::print(QStringLiteral("Notify leak change.."));
    }
    console::print(QStringLiteral("import completed"));
    co_await platform::showOk(QStringLiteral("import Project"), QStringLiteral("Done !"));
}
