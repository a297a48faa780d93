// The deletion of a project with its stored files, leaks and customer. Each of
// the four removals is tried even when an earlier one failed.

#include "data/db_manager.h"
#include "pages/project/my_project_page.h"
#include "state/storage.h"
#include "state/storage_paths.h"
#include "platform/platform.h"
#include "state/stores.h"
#include "utils/console.h"

#include <QCoro/QCoroFuture>

#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <stdexcept>

QCoro::Task<QString> MyProjectPageState::_deleteProject(Project project)
{
    console::print(QStringLiteral("ask customer to confirm deleting project"));
    const QList<platform::DialogButton> buttons{{QStringLiteral("yes"), QStringLiteral("confirm")},
                                                {QStringLiteral("cancel"), QStringLiteral("cancel")}};
    const std::optional<QString> answer = co_await platform::showMessage(
        QStringLiteral("Delete Project: ") + project.name, QStringLiteral("Are you sure to delete ?"), buttons);
    console::print(answer.value_or(QStringLiteral("null")));
    if (answer != QStringLiteral("confirm"))
        co_return QStringLiteral("Cancel");

    _showProgressDialog(QStringLiteral("Delete project ..."));
    console::print(QStringLiteral("perform the real delete here"));

    QString failure;
    try {
        // A project id that is no single folder name would point the deletion
        // at the storage root or above it.
        storage_paths::checkProjectId(project.id);
        if (storage_paths::foldersIgnoreCase()) {
            QStringList ids;
            for (const Project &stored : stores::get<ProjectState>().projectList())
                ids.push_back(stored.id);
            if (const std::optional<QString> twin = storage_paths::caseTwin(project.id, ids))
                throw std::runtime_error(("The storage folder of this project is also the folder of the project \""
                                          + *twin + "\" (their ids differ only in letter case); it is kept.")
                                             .toStdString());
        }
        const QString folder = storage_paths::projectStorageFolder(project.id);
        // On a team server this computer's files of a project are a copy of
        // the server's, made when needed: a project imported on another
        // computer may have no folder here, and then nothing is to delete.
        const bool nothingHere = DBManager::isTeamServer() && !storage::exists(folder);
        if (!nothingHere) {
            if (const auto error = co_await QtConcurrent::run(&storage_paths::removeFolder, folder))
                throw std::runtime_error(error->toStdString());
        }
        console::print(QStringLiteral("Delete dir : ") + folder);
    } catch (const std::exception &error) {
        failure = platform::errorText(error);
    }
    if (!failure.isEmpty())
        co_await platform::showError(QStringLiteral("Delete files exception:"), QStringLiteral("Delete files error"), failure);

    failure.clear();
    try {
        // One transaction for all of them: a failure leaves every leak of the
        // project in place, and 100,000 leaks go in well under a second.
        LeakState &leaks = stores::get<LeakState>();
        co_await leaks.deleteProjectLeaksNoNotify(project.id);
        leaks.nofity();
    } catch (const std::exception &error) {
        failure = platform::errorText(error);
    }
    if (!failure.isEmpty())
        co_await platform::showError(QStringLiteral("Delete leaks exception:"), QStringLiteral("Delete leaks error"), failure);

    failure.clear();
    try {
        CustomerState &customers = stores::get<CustomerState>();
        if (const std::optional<Customer> customer = customers.findCustomerByID(project.id))
            co_await customers.deleteCustomer(*customer);
    } catch (const std::exception &error) {
        failure = platform::errorText(error);
    }
    if (!failure.isEmpty())
        co_await platform::showError(QStringLiteral("Delete project exception:"),
                             QStringLiteral("Delete project relate customer error"), failure);

    failure.clear();
    try {
        co_await stores::get<ProjectState>().deleteProject(project);
    } catch (const std::exception &error) {
        failure = platform::errorText(error);
    }
    if (!failure.isEmpty())
        co_await platform::showError(QStringLiteral("Delete project exception:"), QStringLiteral("Delete project error"), failure);

    console::print(QStringLiteral("Delete project completed"));
    platform::closeTopMostDialog();
    console::print(QStringLiteral("pop the delete... dialog"));
    co_return QStringLiteral("Done");
}
