/*
 * Merges the projects of this computer's database into the team server's, one transaction for each
 * project. For each one the local records are read, a plan is made against the server's records,
 * and the plan is carried out with the leaks' repairs and media files. Counts are added to the
 * outcome only after the transaction has returned; an exception becomes the failure text and ends
 * the loop. The stores are then reloaded for the projects that went over, even if a later one
 * failed.
 */
#include "state/server_copy.h"

#include "data/db_manager.h"
#include "data/leak_manager.h"
#include "data/leak_repair_manager.h"
#include "data/media_manager.h"
#include "data/project_energy_manager.h"
#include "data/table_ops.h"
#include "state/live_refresh.h"
#include "state/storage.h"
#include "state/storage_paths.h"
#include "state/stores.h"
#include "state/survey_import.h"
#include "utils/console.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <exception>
#include <stdexcept>

using project_records::ProjectRecords;

namespace server_copy {
namespace {

QString textOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// counted(1, "leak", "leaks") gives "1 leak"; 0 and 2 take the plural.
QString counted(int n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// The created leaks, then the replaced ones. Kept leaks are left out, so their repairs and files
// are not sent either.
std::vector<Leak> writtenLeaks(const Plan &plan)
{
    std::vector<Leak> leaks = plan.createLeaks;
    leaks.insert(leaks.end(), plan.replaceLeaks.begin(), plan.replaceLeaks.end());
    return leaks;
}

struct Written
{
    int files = 0;
    QStringList missing; // console lines
};

// Writes the plan on the server, in the transaction that is open, with the
// files of the leaks it writes from the project's storage folder `folder`.
// The files are read one by one as they are sent, so a project of a thousand
// photos never holds more than one of them in memory. A file that is not
// there, or lies outside the folder, is skipped; one that is there and cannot
// be read fails the project.
Written writePlan(Database &server, const ProjectRecords &local, const Plan &plan, const QString &folder)
{
    const QString &id = local.project.id;
    // Row::Keep matches neither branch and leaves the server's project row alone; its leaks may
    // still be written below.
    if (plan.project == Plan::Row::Create)
        tableops::insertRow(server, "project", local.project);
    else if (plan.project == Plan::Row::Replace)
        tableops::updateRows(server, "project", std::vector<Project>{local.project});
    if (plan.writeEnergy && local.energy)
        ProjectEnergyManager::write(server, id, *local.energy);
    if (plan.createCustomer && local.customer)
        tableops::insertRow(server, "customer", *local.customer);
    for (const Leak &leak : plan.createLeaks)
        tableops::insertRow(server, "leak", leak);
    tableops::updateRows(server, "leak", plan.replaceLeaks);

    Written written;
    // A path named by two leaks, or twice by one, is sent, or reported as missing, only once.
    QSet<QString> seen;
    for (const Leak &leak : writtenLeaks(plan)) {
        // A leak's repair goes with it; a leak without one here leaves the
        // server's as it is (no row is no decision).
        if (const auto repair = local.repairs.constFind(leak.id); repair != local.repairs.cend())
            LeakRepairManager::write(server, leak.id, *repair);
        // An empty path is a slot without a file, not a missing one.
        for (const QString *path : {&leak.image1_url, &leak.image2_url, &leak.voice1_url, &leak.voice2_url}) {
            if (path->isEmpty() || seen.contains(*path))
                continue;
            seen.insert(*path);
            // Checked before the path is joined to the folder, so no file outside it is opened.
            try {
                storage_paths::checkMediaPath(*path);
            } catch (const storage_paths::PathRuleError &) {
                written.missing << QStringLiteral(
                                       "The file \"%1\" of the leak %2 lies outside its project folder; it is "
                                       "not copied")
                                       .arg(*path, leak.id);
                continue;
            }
            QFile file(folder + QLatin1Char('/') + *path);
            if (!QFileInfo(file.fileName()).isFile()) {
                written.missing << QStringLiteral("The file \"%1\" of the leak %2 is not in %3; it is not copied")
                                       .arg(*path, leak.id, folder);
                continue;
            }
            QByteArray bytes;
            if (file.open(QIODevice::ReadOnly))
                bytes = file.readAll();
            // isOpen() catches a failed open, error() a read that broke off. The exception leaves
            // the transaction's function, so the project fails as a whole and is not stored with a
            // cut-off file.
            if (!file.isOpen() || file.error() != QFileDevice::NoError)
                throw std::runtime_error(
                    QStringLiteral("Cannot read %1: %2").arg(file.fileName(), file.errorString()).toStdString());
            MediaManager::put(server, id, MediaManager::projectFilePath(id, *path), bytes);
            ++written.files;
        }
    }
    return written;
}

// The name "North" with the id p1 gives "North" (p1); without a name only the id is shown, in
// quotes.
QString projectNamed(const Project &project)
{
    return project.name.isEmpty() ? QStringLiteral("\"%1\"").arg(project.id)
                                  : QStringLiteral("\"%1\" (%2)").arg(project.name, project.id);
}

// Relies on projectsDone not yet counting the failed project: with 3 done, the text says that the
// 3 projects before it are on the server. The three arguments go in with one arg() call, so a
// percent sign and digit inside the reason or a name is not taken for a placeholder.
QString failureText(const Outcome &outcome, const Project &project, const QString &reason)
{
    const QString before =
        outcome.projectsDone == 0 ? QStringLiteral("No project was copied before it.")
        : outcome.projectsDone == 1
            ? QStringLiteral("The project before it is on the team server.")
            : QStringLiteral("The %1 projects before it are on the team server.").arg(outcome.projectsDone);
    return QStringLiteral("Copying the project %1 to the team server failed: %2\n\nNothing of this project was "
                          "written to the server. %3 Remove the cause (ask whoever runs the server if it refused "
                          "the rows), then press \"Copy to team server\" again: what the server has already is kept.")
        .arg(projectNamed(project), reason, before);
}

// The stores read what was copied, so that the pages show it.
QCoro::Task<> refreshStores(QStringList projectIds)
{
    // Each reload is awaited before the next starts; one that throws leaves the later ones undone,
    // and copyToServer reports it.
    const QString leaksOfProject = QString::fromLatin1(LeakManager::leaksOfProjectChange);
    co_await live_refresh::reload(leaksOfProject, projectIds);
    const QString customer = QStringLiteral("customer");
    co_await live_refresh::reload(customer, projectIds);
    co_await stores::get<ProjectState>().getAllProject();
}

} // namespace

// Only decides and writes nothing. The project and each leak are judged on their own stamps, so a
// kept project can still receive leaks. Say this computer has leaks A, B and C stamped 100, 200
// and 300, and the server has A at 100 and B at 150: C is created, B is replaced, A is kept and
// leaksKept is 1. Leaks that only the server has do not appear in the plan and stay as they are.
Plan planOf(const ProjectRecords &local, const std::optional<ProjectRecords> &server)
{
    Plan plan;
    const QString &id = local.project.id;
    if (!server) {
        plan.project = Plan::Row::Create;
        plan.writeEnergy = local.energy.has_value();
        plan.createCustomer = local.customer.has_value();
        plan.createLeaks = local.leaks;
        return plan;
    }
    if (survey_import::isLater(local.project.update_at, server->project.update_at, "project", id))
        plan.project = Plan::Row::Replace;
    // No stamp is compared for the energy figures, so they follow the project row: if the server's
    // row is kept, its figures are too.
    plan.writeEnergy = plan.project == Plan::Row::Replace && local.energy.has_value();
    // Only presence counts here; differing customer data is not compared.
    plan.createCustomer = local.customer && !server->customer;
    // Holds pointers into server->leaks, which must not change while the plan is made.
    QHash<QString, const Leak *> stored;
    for (const Leak &leak : server->leaks)
        stored.insert(leak.id, &leak);
    for (const Leak &leak : local.leaks) {
        const Leak *there = stored.value(leak.id);
        if (!there)
            plan.createLeaks.push_back(leak);
        else if (survey_import::isLater(leak.update_at, there->update_at, "leak", leak.id))
            plan.replaceLeaks.push_back(leak);
        else
            ++plan.leaksKept;
    }
    return plan;
}

int localProjectCount()
{
    if (!DBManager::isTeamServer())
        return 0;
    // A missing file is an ordinary case and counts 0 silently; only a file that is there and
    // fails to be read prints a line.
    const QString path = DBManager::databasePath();
    if (!QFileInfo(path).isFile())
        return 0;
    try {
        const std::unique_ptr<Database> local = project_records::openForReading(path);
        return project_records::countProjects(*local);
    } catch (const std::exception &error) {
        console::print(QStringLiteral("This computer's database cannot be read for copying: ") + textOf(error));
        return 0;
    }
}

// Works through the list in order and stops at the first failure. Running it again is harmless to
// what went over before: equal stamps make planOf keep those rows, so only new or newer records
// are written.
QCoro::Task<Outcome> copyToServer(QString localPath)
{
    Outcome outcome;
    if (localPath.isEmpty())
        localPath = DBManager::databasePath();
    std::unique_ptr<Database> local;
    std::vector<Project> projects;
    // The local file is opened before the server is asked for, so a failure here ends the copy
    // with nothing sent.
    try {
        local = project_records::openForReading(localPath);
        projects = project_records::readProjects(*local);
    } catch (const std::exception &error) {
        outcome.failure = QStringLiteral("VXR could not read this computer's database %1: %2\n\nNothing was copied. "
                                         "Check that the file is there and that your user may read it, then try "
                                         "again.")
                              .arg(localPath, textOf(error));
        co_return outcome;
    }
    outcome.projectsTotal = int(projects.size());

    Database *server = co_await DBManager::getDB();
    // No database means no connection; one that is not a server means this run works on the local
    // file. Both end the copy, with different reasons in the text.
    if (!server || !server->isServer()) {
        outcome.failure = QStringLiteral("VXR could not reach the team server: %1\n\nNothing was copied. Check the "
                                         "connection to the server, then press \"Copy to team server\" again.")
                              .arg(server ? QStringLiteral("this run uses this computer's database")
                                          : DBManager::noConnectionMessage());
        co_return outcome;
    }

    // Ids whose transaction went through, used for the reload at the end.
    QStringList done;
    for (const Project &listed : projects) {
        console::print(QStringLiteral("Copy to team server: project %1 (%2 of %3)")
                           .arg(listed.id)
                           .arg(done.size() + 1)
                           .arg(projects.size()));
        try {
            // The id is checked before it is used to build the storage folder's path.
            storage_paths::checkProjectId(listed.id);
            const std::optional<ProjectRecords> mine = project_records::readProject(*local, listed.id);
            if (!mine)
                continue; // the file's list and rows disagree: nothing to copy
            // Asked for anew for each project and inside the try, so that trouble with the
            // connection between two projects is reported as this project's failure.
            server = &tableops::require(co_await DBManager::getDB());
            const QString folder = storage::projectFolder(listed.id);
            // Declared outside the transaction's function because the counts and the console lines
            // are taken from them afterwards.
            Plan plan;
            Written written;
            // The function has no co_await, so reading the server's rows, planning and writing run
            // without giving way to other coroutines on this thread.
            server->transaction([&] {
                // Planned in the transaction: a leak another computer wrote
                // since is judged as the server has it now.
                plan = planOf(*mine, project_records::readProject(*server, listed.id));
                written = writePlan(*server, *mine, plan, folder);
            });
            for (const QString &line : written.missing)
                console::print(line);
            // From here on the transaction has succeeded; a project that threw never gets here and
            // adds to none of the counts.
            outcome.filesMissing += int(written.missing.size());
            outcome.filesCopied += written.files;
            (plan.project == Plan::Row::Keep ? outcome.projectsKept : outcome.projectsCopied) += 1;
            outcome.leaksCopied += int(plan.createLeaks.size() + plan.replaceLeaks.size());
            outcome.leaksKept += plan.leaksKept;
            outcome.customersCreated += plan.createCustomer ? 1 : 0;
            ++outcome.projectsDone;
            done << listed.id;
        } catch (const std::exception &error) {
            outcome.failure = failureText(outcome, listed, textOf(error));
            // Leaves the loop, not the coroutine, so that the projects copied before are still
            // reloaded below.
            break;
        }
    }
    console::print(QStringLiteral("Copied %1 of %2 project(s) to the team server")
                       .arg(outcome.projectsDone)
                       .arg(outcome.projectsTotal));

    if (!done.isEmpty()) {
        // The rows are already stored at this point, so a failing reload takes nothing back and
        // only asks for a restart.
        try {
            co_await refreshStores(done);
        } catch (const std::exception &error) {
            const QString refresh = QStringLiteral("The copied projects are on the team server, but VXR could not "
                                                   "read them again (%1): start VXR again to see them.")
                                        .arg(textOf(error));
            // Joined to an earlier failure with an empty line between, so the dialog shows both;
            // after a copy without failure it stands alone.
            outcome.failure += (outcome.failure.isEmpty() ? QString() : QStringLiteral("\n\n")) + refresh;
        }
    }
    co_return outcome;
}

// With 2 projects, 1 leak and 3 files the first line reads "Copied to the team server: 2 projects
// and 1 leak, with 3 pictures and memos." The part on files is dropped when none was copied.
QString summaryOf(const Outcome &outcome)
{
    QString text =
        QStringLiteral("Copied to the team server: %1 and %2")
            .arg(counted(outcome.projectsCopied, "project", "projects"), counted(outcome.leaksCopied, "leak", "leaks"));
    if (outcome.filesCopied > 0)
        text += QStringLiteral(", with %1").arg(counted(outcome.filesCopied, "picture or memo", "pictures and memos"));
    text += QLatin1Char('.');
    // One count above zero is enough for the line, and both are then shown, as in "0 projects and
    // 4 leaks".
    if (outcome.projectsKept > 0 || outcome.leaksKept > 0)
        text +=
            QStringLiteral("\nKept as the team server had them (the same or newer): %1 and %2.")
                .arg(counted(outcome.projectsKept, "project", "projects"), counted(outcome.leaksKept, "leak", "leaks"));
    if (outcome.filesMissing > 0)
        text += QStringLiteral("\n%1 named by the leaks %2 not on this computer and stayed behind.")
                    .arg(counted(outcome.filesMissing, "file", "files"),
                         QLatin1String(outcome.filesMissing == 1 ? "was" : "were"));
    text += QStringLiteral("\nThis computer's database is unchanged.");
    return text;
}

} // namespace server_copy
