#include "state/survey_import.h"

#include "state/import_copies.h"
#include "state/media_cache.h"
#include "state/storage.h"
#include "state/storage_paths.h"
#include "state/stores.h"
#include "utils/console.h"
#include "utils/utils.h"

#include <QCoro/QCoroFuture>

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <exception>
#include <optional>
#include <stdexcept>

using import_copies::CopyResult;
using import_copies::FileCopy;

namespace survey_import {
namespace {

// Leaks whose records are committed together. A program killed in the middle
// of an import loses at most this many records (their files stay copied, and
// the next import of the survey copies them again).
constexpr int kLeaksPerCommit = 100;

[[noreturn]] void fail(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

QString textOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

qint64 instantOf(const QString &stamp, const char *record, const QString &id)
{
    const auto ms = Utils::millisecondsOfStamp(stamp);
    if (!ms)
        fail(QStringLiteral("The update_at \"%1\" of the %2 %3 is not a whole number of seconds")
                 .arg(stamp, QLatin1String(record), id));
    return *ms;
}

struct MediaField
{
    const QString *path;
    bool picture;
};

std::array<MediaField, 4> mediaFields(const Leak &leak)
{
    return {{{&leak.image1_url, true}, {&leak.image2_url, true}, {&leak.voice1_url, false}, {&leak.voice2_url, false}}};
}

struct LeakFiles
{
    std::vector<FileCopy> copies;
    QStringList lost; // named by an unchanged leak, in neither folder
};

// The copies of one leak. A created or replaced leak copies every file it
// names; an unchanged one only repairs the project folder: it copies the files
// missing there that the survey folder has (an earlier import may have stopped
// at a failed copy) and lists those missing in both, which are no reason to stop.
LeakFiles leakFiles(const QString &survey, const QString &storage, const Leak &leak, bool all)
{
    LeakFiles files;
    for (const MediaField &field : mediaFields(leak)) {
        if (field.path->isEmpty())
            continue;
        const QString source = survey + QLatin1Char('/') + *field.path;
        const QString target = storage + QLatin1Char('/') + *field.path;
        if (!all) {
            if (QFileInfo::exists(target))
                continue;
            if (!QFileInfo::exists(source)) {
                files.lost.push_back(*field.path);
                continue;
            }
        }
        files.copies.push_back(
            {source, storage + (field.picture ? QStringLiteral("/images/") : QStringLiteral("/voices/")), target});
    }
    return files;
}

// What the leaks are expected to copy, as far as that can be told before the
// import: a leak that will be created or replaced copies every file it names.
// The forecast ends at the first leak the import would stop at, and it never
// names a file outside the two folders.
std::vector<std::vector<FileCopy>> plannedCopies(const QString &survey, const QString &storage,
                                                 const std::vector<Leak> &surveyLeaks)
{
    const LeakState &leaks = stores::get<LeakState>();
    std::vector<std::vector<FileCopy>> plan;
    plan.reserve(surveyLeaks.size());
    try {
        for (const Leak &leak : surveyLeaks) {
            for (const MediaField &field : mediaFields(leak))
                storage_paths::checkMediaPath(*field.path);
            const QString id = storedLeakId(leak);
            const std::optional<Leak> stored = leaks.findLeakByID(id);
            const bool replaced = !stored || isLater(leak.update_at, stored->update_at, "leak", id);
            plan.push_back(replaced ? leakFiles(survey, storage, leak, true).copies : std::vector<FileCopy>{});
        }
    } catch (const std::exception &) {
        // That leak ends the import; its error is reported in its turn.
    }
    return plan;
}

// The project storage folder made, with what a killed import left in it removed.
std::optional<QString> makeStorage(const QString &storage)
{
    std::optional<QString> error = storage_paths::makeFolder(storage);
    if (!error)
        import_copies::removeStaleStaging(storage);
    return error;
}

} // namespace

QString descriptionFile(const QString &folder)
{
    return folder + QStringLiteral("/project_leaks.json");
}

bool hasDescriptionFile(const QString &folder)
{
    return QFileInfo::exists(descriptionFile(folder));
}

QString storedLeakId(const Leak &leak)
{
    return leak.id.size() <= 10 ? leak.id + QLatin1Char('_') + leak.project_id : leak.id;
}

bool isLater(const QString &fileStamp, const QString &storedStamp, const char *record, const QString &id)
{
    return instantOf(fileStamp, record, id) > instantOf(storedStamp, record, id);
}

void refuseCaseTwin(const QString &id)
{
    QStringList ids;
    for (const Project &stored : stores::get<ProjectState>().projectList())
        ids.push_back(stored.id);
    if (const std::optional<QString> twin = storage_paths::caseTwin(id, ids))
        throw storage_paths::PathRuleError(
            ("The project id \"" + id + "\" differs from the id of the project \"" + *twin
             + "\" only in letter case, and Windows keeps both in one folder. Delete that project first, or "
               "give this survey another id on the leak detector.")
                .toStdString());
}

QCoro::Task<bool> storeProject(Project project)
{
    ProjectState &projects = stores::get<ProjectState>();
    if (const std::optional<Project> stored = projects.findProjectByID(project.id)) {
        if (!isLater(project.update_at, stored->update_at, "project", project.id))
            co_return false;
        co_await projects.updateProject(project);
        console::print(QStringLiteral("update project: ") + project.id);
        co_return true;
    }
    co_await projects.createProject(project);
    co_return true;
}

QCoro::Task<LeaksImported> storeLeaks(QString survey, Project project, std::vector<Leak> surveyLeaks,
                                      std::function<void()> filesCopied)
{
    // The leaks' records are committed in batches, not one by one; a failure
    // commits the batch at that point, which keeps the same.
    LeaksImported result;
    LeakState &leaks = stores::get<LeakState>();
    std::optional<import_copies::CopiesAhead> copier;
    try {
        const QString storage = storage::projectFolder(project.id);
        const std::optional<QString> madeFolder = co_await QtConcurrent::run(&makeStorage, storage);
        if (madeFolder)
            fail(*madeFolder);
        console::print(QStringLiteral("Create dir: ") + storage);
        copier.emplace(storage, plannedCopies(survey, storage, surveyLeaks));

        leaks.beginBatch();
        int batched = 0;
        for (size_t index = 0; index < surveyLeaks.size(); ++index) {
            Leak leak = surveyLeaks[index];
            if (batched == kLeaksPerCommit) {
                leaks.commitBatch();
                leaks.beginBatch();
                batched = 0;
            }
            ++batched;

            leak.distance_unit = project.distance_unit;
            leak.currency_unit = project.currency_unit;
            leak.flow_unit = project.flow_unit;
            leak.pressure_unit = project.pressure_unit;
            leak.volume_unit = project.volume_unit;
            leak.cost_per_unit = project.cost_per_unit;
            leak.operating_hour_per_year = project.operating_hour_per_year;

            const QString id = storedLeakId(leak);
            if (id != leak.id) {
                leak.id = id;
                console::print(leak.id);
            }

            // A leak whose files would lie outside the project folder is never stored.
            for (const MediaField &field : mediaFields(leak))
                storage_paths::checkMediaPath(*field.path);

            bool replaced = false;
            if (const std::optional<Leak> stored = leaks.findLeakByID(leak.id)) {
                if (isLater(leak.update_at, stored->update_at, "leak", leak.id)) {
                    co_await leaks.updateLeakNoNotify(leak);
                    result.changed = true;
                    replaced = true;
                    console::print(QStringLiteral("update leak: ") + leak.id);
                }
            } else {
                co_await leaks.createLeakNoNotify(leak);
                result.changed = true;
                replaced = true;
            }

            LeakFiles files = leakFiles(survey, storage, leak, replaced);
            for (const QString &lost : files.lost)
                console::print(QStringLiteral("The file \"") + lost + QStringLiteral("\" of the leak ") + leak.id
                               + QStringLiteral(" is in neither the survey folder nor the project folder; it stays missing"));
            if (!replaced && files.copies.empty())
                continue;
            console::print(QStringLiteral("perform the real copy of pic & voice"));
            const std::vector<FileCopy> copies = std::move(files.copies);
            const CopyResult copied = co_await copier->copy(index, copies);
            QStringList stored, sources;
            for (size_t i = 0; i < copied.done; ++i) {
                console::print(QStringLiteral("COPY ") + copies[i].target);
                stored << copies[i].target.mid(storage.size() + 1);
                sources << copies[i].source;
            }
            // On a team server the files go into the leak's transaction too.
            co_await media_cache::storeProjectFiles(project.id, stored, sources);
            if (copied.error)
                fail(*copied.error);
            if (filesCopied)
                filesCopied();
        }
    } catch (const std::exception &error) {
        result.failure = textOf(error);
    } catch (...) {
        result.failure = QStringLiteral("unknown error");
    }
    // What was copied ahead for leaks the import did not reach goes again.
    if (copier)
        co_await copier->finish();
    try {
        leaks.commitBatch();
    } catch (const std::exception &error) {
        // The leaks of the last batch are not stored (and no longer cached).
        result.failure += (result.failure.isEmpty() ? QString() : QStringLiteral("\n")) + textOf(error);
    }
    co_return result;
}

} // namespace survey_import
