/*
 * Turns a project's stored records into a PDF report and offers to open the result. The flow runs
 * in stages: look the project up, check customer and company, fetch the pictures, gather the
 * input, generate, ask. A stage that fails shows its own dialog and ends the flow, so later stages
 * can rely on what earlier ones found. The file name is worked out once and serves both the
 * generator and the closing message.
 */
#include "pages/project_detail/report_flow.h"

#include "api/pdf_api.h"
#include "api/pdf_vxr_api.h"
#include "state/media_cache.h"
#include "state/storage.h"
#include "state/stores.h"
#include "platform/platform.h"
#include "utils/console.h"
#include "utils/utils.h"

#include <QDir>
#include <QHash>

#include <optional>

namespace report_flow {

QString reportFileName(const Project &project)
{
    // The first 19 characters are date and time down to the second; colons then become underscores
    // because Windows refuses them in file names. For a project "Plant", "2024-03-05 14:07:09"
    // gives "report_Plant_2024-03-05 14_07_09.pdf".
    QString time = Utils::formatDateFromSecondFromEpoch(project.create_at).left(19);
    time.replace(QLatin1Char(':'), QLatin1Char('_'));
    return QStringLiteral("report_") + project.name + QLatin1Char('_') + time + QStringLiteral(".pdf");
}

namespace {

// The leaks of `ids` found among `leaks`, in the order of `ids`.
std::vector<Leak> chosenLeaks(const std::vector<Leak> &leaks, const QStringList &ids)
{
    // The map points into `leaks`, which stays unchanged while the pointers are in use; the result
    // holds copies.
    QHash<QString, const Leak *> byId;
    for (const Leak &leak : leaks)
        byId.insert(leak.id, &leak);
    std::vector<Leak> chosen;
    for (const QString &id : ids) {
        // An id without a leak yields a null pointer and is skipped: ids c, x, a over leaks a, b,
        // c give c, a.
        if (const Leak *leak = byId.value(id))
            chosen.push_back(*leak);
    }
    return chosen;
}

} // namespace

QCoro::Task<> run(ReportRequest request)
{
    const QString emptyFields = QStringLiteral("name or address1 can not be empty!");
    const QList<platform::DialogButton> yes{platform::DialogButton(QStringLiteral("yes"))};
    const QString generateError = QStringLiteral("Generate PDF Error");

    const std::optional<Project> project = stores::get<ProjectState>().findProjectByID(request.projectId);
    if (!project) {
        QCoro::Task<> showing = platform::showError(QStringLiteral("Exception: "), generateError,
                                                    QStringLiteral("Error, can not find the project"));
        co_await std::move(showing);
        co_return;
    }
    // The customer is looked up under the project's own id. A missing record becomes an empty one,
    // so the check below covers both a missing customer and one without name or address.
    const Customer customer = stores::get<CustomerState>().findCustomerByID(project->id).value_or(Customer{});
    const ServiceCompany company =
        stores::get<ServiceCompanyState>().findServiceCompanyByID(QStringLiteral("0")).value_or(ServiceCompany{});

    if (customer.name.isEmpty() || customer.address1.isEmpty()) {
        const QString title = QStringLiteral("Customer info error");
        co_await platform::showMessage(title, emptyFields, yes);
        co_return;
    }
    if (company.name.isEmpty() || company.address1.isEmpty()) {
        const QString title = QStringLiteral("Service Company info error");
        co_await platform::showMessage(title, emptyFields, yes);
        co_return;
    }

    // On a team server the pictures and the logo the report shows come to
    // this computer first.
    std::optional<QString> fetchError;
    // C++ allows no co_await inside a catch handler, so the text is kept and the dialog shown
    // after the block. If the project's fetch throws, the logo's is not started.
    try {
        co_await media_cache::fetchProject(project->id);
        co_await media_cache::fetchLogo();
    } catch (const std::exception &e) {
        fetchError = platform::errorText(e);
    }
    if (fetchError) {
        QCoro::Task<> showing = platform::showError(QStringLiteral("Exception: "), generateError, *fetchError);
        co_await std::move(showing);
        co_return;
    }

    // The records as stored now; the leaks listed are those the request names.
    const LeakState &leakState = stores::get<LeakState>();
    PdfVXRApi::Input input;
    input.project = *project;
    input.customer = customer;
    input.company = company;
    input.leaks = leakState.leaksOfProject(project->id);
    // The totals cover all leaks of the project, so input.leaks must be set first; the ids in the
    // request narrow only selectedLeaks.
    input.summary = ProjectSummary::of(input.project, input.leaks);
    input.selectedLeaks = chosenLeaks(input.leaks, request.leakIds);
    input.folders = {storage::appFolder(), storage::logoFile(), storage::documentsFolder()};
    input.options.summary = request.summary;
    input.options.energy = stores::get<ProjectState>().energyOf(project->id);
    // Only fixed leaks get an entry, so a leak missing from the map is one not reported as fixed.
    for (const Leak &leak : input.leaks) {
        if (const LeakRepair repair = leakState.repairOf(leak.id); repair.isFixed())
            input.options.repairs.insert(leak.id, repair);
    }
    input.options.comparison = std::move(request.comparison);
    for (const Leak &leak : input.selectedLeaks)
        console::print(QStringLiteral("Print ") + leak.toString());

    std::optional<QString> error;
    QString fileName;
    QString path;
    try {
        // Kept in a local as well, because `input` is moved into generate() and the closing
        // message still needs the name. An unreadable creation time throws here and ends up in the
        // same error dialog as a failed generation.
        fileName = reportFileName(input.project);
        input.fileName = fileName;
    } catch (const std::exception &e) {
        error = platform::errorText(e);
    }
    if (!error) {
        QCoro::Task<QString> generating = PdfVXRApi::generate(std::move(input));
        try {
            path = co_await std::move(generating);
        } catch (const std::exception &e) {
            error = platform::errorText(e);
        }
    }
    if (error) {
        QCoro::Task<> showing = platform::showError(QStringLiteral("Exception: "), generateError, *error);
        co_await std::move(showing);
        co_return;
    }

    const QString title = QStringLiteral("Generated PDF report for project: ") + project->name;
    const QString content = QStringLiteral("Output: ") + QDir::toNativeSeparators(storage::documentsFolder()) + QLatin1Char('\\') + fileName;
    const QList<platform::DialogButton> buttons{platform::DialogButton(QStringLiteral("Ok"), QStringLiteral("confirm")),
                                                platform::DialogButton(QStringLiteral("Open"), QStringLiteral("open"))};
    // A dialog closed without an answer gives an empty optional, which differs from "open" and
    // ends the flow just as "Ok" does.
    const std::optional<QString> answer = co_await platform::showMessage(title, content, buttons);
    if (answer != QLatin1String("open"))
        co_return;

    // Opens the path that generate() returned, not the text composed for the message. `error` is
    // still empty here, since a set one has already ended the flow, so it can be used again.
    QCoro::Task<> opening = PdfApi::openFile(path);
    try {
        co_await std::move(opening);
    } catch (const std::exception &e) {
        error = platform::errorText(e);
    }
    if (error) {
        QCoro::Task<> showing =
            platform::showError(QStringLiteral("Exception: "), QStringLiteral("Open PDF Error"), *error);
        co_await std::move(showing);
    }
}

} // namespace report_flow
