/*
 * Sends a project's leaks out as a work list for the repair team and brings the filled-in list
 * back. exportList records what it exported under a new id and writes that id into an XLSX and a
 * CSV file. importList reads a CSV file, fetches the exports recorded under the ids in it and
 * merges the file, the recorded state and the present state into changes and conflicts. The user
 * sees these first, and repairs are stored only after an answer and a second look at the store.
 * File work runs on worker threads, while the dialogs and store calls stay in the coroutines.
 */
#include "pages/project_detail/work_list_flow.h"

#include "api/pdf_api.h"
#include "platform/file_choosers.h"
#include "platform/platform.h"
#include "report/work_list.h"
#include "report/work_list_files.h"
#include "state/stores.h"
#include "utils/console.h"
#include "utils/windows_names.h"

#include <QCoro/QCoroFuture>
#include <QDate>
#include <QLocale>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

namespace work_list_flow {
namespace {

const QString kExportError = QStringLiteral("Export work list error");
const QString kImportError = QStringLiteral("Import work list error");

} // namespace

QString baseName(const Project &project)
{
    // Each forbidden character becomes an underscore and all trailing dots go, so "Hall 3.." gives
    // "worklist_Hall 3_" and today's date. A name of dots only leaves nothing between the two
    // underscores. The cut to 100 characters applies to the project name alone, and two exports of
    // a project on one day share a name.
    QString name = project.name.trimmed();
    for (QChar &c : name) {
        if (windows_names::isForbidden(c))
            c = QLatin1Char('_');
    }
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return QStringLiteral("worklist_") + name.left(100) + QLatin1Char('_') + QDate::currentDate().toString(Qt::ISODate);
}

namespace {

// The tags of a list of leaks for a dialog, the first twenty of them.
QString tagList(const QStringList &tags)
{
    constexpr int kShown = 20;
    // With 23 tags the text lists 20 and ends in " and 3 more"; with 20 or fewer it has no such
    // ending.
    QString text = QStringList(tags.mid(0, kShown)).join(QStringLiteral(", "));
    if (tags.size() > kShown)
        text += QStringLiteral(" and %1 more").arg(tags.size() - kShown);
    return text;
}

QStringList tagsOf(const std::vector<worklist::Change> &changes)
{
    QStringList tags;
    for (const worklist::Change &change : changes)
        tags << change.tag;
    return tags;
}

// What the project holds of each of its leaks, as a list read back is checked against it.
QHash<QString, worklist::Current> currentOf(const std::vector<Leak> &leaks)
{
    // Repairs come from the store, while tag, location and group come from the leaks passed in.
    // importList also keeps the result as its snapshot for noticing later changes, so the repairs
    // are taken exactly as repairOf gives them.
    const LeakState &leakState = stores::get<LeakState>();
    QHash<QString, worklist::Current> current;
    for (const Leak &leak : leaks)
        current.insert(leak.id, {leakState.repairOf(leak.id), leak.tag, leak.location, leak.grp});
    return current;
}

} // namespace

QCoro::Task<> exportList(Request request)
{
    const LeakState &leakState = stores::get<LeakState>();
    // The leaks are those of the request, but their repair state is read from the store now and
    // normalised. The same normalised state goes into the files and into the export record, so the
    // two agree.
    std::vector<worklist::Row> rows = worklist::rowsOf(
        request.project, request.leaks, [&](const QString &id) { return leakState.repairOf(id).normalised(); });
    // This reference stays valid across every co_await because request is a by-value parameter and
    // lives in the coroutine's frame.
    const QString &folder = request.folder;
    const QString base = QDir(folder).filePath(baseName(request.project));
    const QString xlsx = base + QStringLiteral(".xlsx");
    const QString csv = base + QStringLiteral(".csv");
    // The export's id goes into the files; what they say of each leak is kept
    // under it, so that the list read back changes only what the team changed.
    const QString exportId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Copied here because rows itself is moved into the file writer below.
    std::vector<std::pair<QString, LeakRepair>> exported;
    exported.reserve(rows.size());
    for (const worklist::Row &row : rows)
        exported.emplace_back(row.leakId, row.repair);
    std::optional<QString> error;
    worklist::XlsxNotes notes;
    try {
        // Runs on a worker thread so that a slow disk does not block the window. A false result is
        // turned into an exception, to be reported like the other failures.
        const bool made = co_await QtConcurrent::run(&worklist::makeFolder, folder);
        if (!made)
            throw std::runtime_error(
                QStringLiteral("Cannot make the folder %1").arg(QDir::toNativeSeparators(folder)).toStdString());
        // The record is stored before the files are written: if storing throws, no file goes out
        // with an id that import could not look up. A failed write, in turn, leaves a record
        // without files.
        co_await stores::get<LeakState>().recordWorkListExport(exportId, request.project.id, std::move(exported));
        const worklist::Written written =
            co_await QtConcurrent::run(&worklist::writeFiles, std::move(rows), csv, xlsx, request.project.name, exportId);
        // The writer reports its failure as a value, not an exception; both ways end in the same
        // error dialog below.
        error = written.error;
        notes = written.notes;
        if (!error)
            console::print(QStringLiteral("Work list: ") + xlsx);
    } catch (const std::exception &e) {
        error = platform::errorText(e);
    }
    if (error) {
        co_await platform::showError(QStringLiteral("Exception: "), kExportError, *error);
        co_return;
    }
    const QList<platform::DialogButton> buttons{platform::DialogButton(QStringLiteral("Ok"), QStringLiteral("confirm")),
                                                platform::DialogButton(QStringLiteral("Open"), QStringLiteral("open"))};
    const QString title = QStringLiteral("Work list for project: ") + request.project.name;
    QString content =
        QStringLiteral("Output: %1\n%2\nThe team fills in State (open, repaired or verified), Date (yyyy-mm-dd) and "
                       "Comment; import the CSV file back with \"Import work list\".")
            .arg(QDir::toNativeSeparators(xlsx), QDir::toNativeSeparators(csv));
    // The XLSX file can hold less text than the CSV file, so the user is told which leaks are
    // affected and where the full text is.
    if (!notes.cutCells.isEmpty())
        content += QStringLiteral("\nLonger than a spreadsheet cell holds (%1 characters), so cut short in the XLSX "
                                  "file and whole in the CSV file: the texts of %2.")
                       .arg(QLocale::c().toString(worklist::kMaxCellCharacters), tagList(notes.cutCells));
    const std::optional<QString> answer = co_await platform::showMessage(title, content, buttons);
    if (answer != QLatin1String("open"))
        co_return;
    try {
        co_await PdfApi::openFile(xlsx);
    } catch (const std::exception &e) {
        error = platform::errorText(e);
    }
    if (error)
        co_await platform::showError(QStringLiteral("Exception: "), QStringLiteral("Open work list error"), *error);
}

QCoro::Task<> importList(Request request)
{
    const QStringList extensions{QStringLiteral("csv")};
    const std::optional<platform::PickedFile> picked = co_await platform::fileChoosers().chooseFile(extensions);
    // No chosen file means the user backed out, so the flow ends without a message.
    if (!picked)
        co_return;
    std::optional<QString> error;
    std::optional<worklist::ReadBack> read;
    // Taken once, before the file is read. The parser, the merge and the final check all use this
    // same snapshot, so the preview and the check speak of the same state.
    const QHash<QString, worklist::Current> current = currentOf(request.leaks);
    try {
        if (!picked->path)
            throw std::runtime_error("The system gave no path for the chosen file. Copy it into a local folder and "
                                     "choose it there.");
        const worklist::Read file = co_await QtConcurrent::run(&worklist::readFile, *picked->path, current);
        error = file.error;
        if (file.parsed) {
            // The merge needs three states: what was exported, what the file says and what the
            // project holds now. The exported state tells an edit by the team from one made here
            // after the export.
            const auto exported =
                co_await stores::get<LeakState>().workListExports(file.parsed->exportIds, request.project.id);
            read = worklist::merge(*file.parsed, current, exported);
        }
    } catch (const std::exception &e) {
        error = platform::errorText(e);
    }
    if (error) {
        co_await platform::showError(QStringLiteral("Exception: "), kImportError, *error);
        co_return;
    }
    const QString title = QStringLiteral("Import work list");
    // From here on read must hold a value, which means readFile has to give an error whenever it
    // gives no parsed list.
    if (read->changes.empty() && read->conflicts.empty()) {
        co_await platform::showOk(title, QStringLiteral("The work list changes nothing in this project."));
        co_return;
    }
    QList<platform::DialogButton> buttons;
    // The buttons follow the content: 2 changes without conflicts offer Apply and cancel, while 3
    // conflicts without changes offer only the work list's values and cancel.
    if (!read->changes.empty())
        buttons << platform::DialogButton(QStringLiteral("Apply"), QStringLiteral("confirm"));
    if (!read->conflicts.empty())
        buttons << platform::DialogButton(QStringLiteral("Apply with the work list's values"), QStringLiteral("theirs"));
    buttons << platform::DialogButton(QStringLiteral("cancel"), QStringLiteral("cancel"));
    // Named before the co_await: g++ 12 destroys a conditional's temporary in
    // a co_await expression twice.
    const int n = int(read->changes.size());
    const QString leaks = n == 1 ? QStringLiteral("1 leak") : QStringLiteral("%1 leaks").arg(n);
    QStringList parts;
    parts << (n > 0 ? QStringLiteral("The work list changes %1: %2.").arg(leaks, read->summary())
                    : QStringLiteral("The work list changes no leak that was left as it was exported."));
    if (const QStringList reopened = worklist::reopenedTags(read->changes); !reopened.isEmpty())
        parts << QStringLiteral("Back to open: %1.").arg(tagList(reopened));
    if (!read->conflicts.empty()) {
        parts << QStringLiteral("Changed on this computer since the export and differently in the work list, so left "
                                "as they are unless you apply with the work list's values: %1.")
                     .arg(tagList(tagsOf(read->conflicts)));
        if (const QStringList reopened = worklist::reopenedTags(read->conflicts); !reopened.isEmpty())
            parts << QStringLiteral("With the work list's values, back to open as well: %1.").arg(tagList(reopened));
    }
    parts << (n > 0 ? QStringLiteral("Apply the changes?") : QStringLiteral("Apply the work list's values?"));
    // A plain statement and its question, two parts, stay on one line. Any note on reopened leaks
    // or conflicts makes it three or more, and then blank lines separate them.
    const QString question = parts.join(parts.size() > 2 ? QStringLiteral("\n\n") : QStringLiteral(" "));
    const std::optional<QString> answer = co_await platform::showMessage(title, question, buttons);
    // Cancel and a dialog closed without an answer both end here with nothing stored.
    if (answer != QLatin1String("confirm") && answer != QLatin1String("theirs"))
        co_return;
    // Applied only to what the preview showed: a leak changed or gone since
    // then makes the user look again.
    LeakState &leakState = stores::get<LeakState>();
    // Goes through every leak of the snapshot, not just those the list changes. Only a missing
    // leak or a different repair counts; a new tag or location does not stop the import.
    const auto unchanged = [&] {
        for (auto it = current.cbegin(); it != current.cend(); ++it) {
            if (!leakState.leakByID(it.key()) || leakState.repairOf(it.key()) != it->repair)
                return false;
        }
        return true;
    };
    // No co_await lies between a passed check and the call of setRepairs, so no other work on this
    // thread can change the leaks in between.
    if (!unchanged()) {
        co_await platform::showError(QStringLiteral("Exception: "), kImportError,
                                     QStringLiteral("The project's leaks changed while the work list was shown. "
                                                    "Nothing was changed; import the work list again to see what it "
                                                    "changes now."));
        co_return;
    }
    std::vector<std::pair<QString, LeakRepair>> repairs;
    repairs.reserve(read->changes.size() + read->conflicts.size());
    for (const worklist::Change &change : read->changes)
        repairs.emplace_back(change.leakId, change.after);
    // This answer adds the conflicts to the plain changes and does not replace them: with 4
    // changes and 2 conflicts, "confirm" stores 4 repairs and "theirs" 6.
    if (answer == QLatin1String("theirs")) {
        for (const worklist::Change &change : read->conflicts)
            repairs.emplace_back(change.leakId, change.after);
    }
    try {
        // All repairs go to the store in one call, and "Done !" appears only once it has finished
        // without an exception.
        co_await leakState.setRepairs(std::move(repairs));
    } catch (const std::exception &e) {
        error = platform::errorText(e);
    }
    if (error) {
        co_await platform::showError(QStringLiteral("Exception: "), kImportError, *error);
        co_return;
    }
    co_await platform::showOk(title, QStringLiteral("Done !"));
}

} // namespace work_list_flow
