#include "pages/project_detail/work_list_flow.h"

#include "api/pdf_api.h"
#include "platform/file_choosers.h"
#include "platform/platform.h"
#include "report/work_list.h"
#include "state/storage.h"
#include "state/stores.h"
#include "utils/console.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace work_list_flow {
namespace {

// Larger files are no work list of this program.
constexpr qint64 kMaxBytes = 50 * 1024 * 1024;

const QString kExportError = QStringLiteral("Export work list error");
const QString kImportError = QStringLiteral("Import work list error");

} // namespace

QString baseName(const Project &project)
{
    QString name = project.name.trimmed();
    for (QChar &c : name) {
        if (c.unicode() < 0x20 || QStringLiteral("<>:\"/\\|?*").contains(c))
            c = QLatin1Char('_');
    }
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return QStringLiteral("worklist_") + name.left(100) + QLatin1Char('_') + QDate::currentDate().toString(Qt::ISODate);
}

QCoro::Task<> exportList(MyProjectDetailPage::Build inputs)
{
    const LeakState &leakState = stores::get<LeakState>();
    const std::vector<worklist::Row> rows = worklist::rowsOf(
        inputs.project, inputs.leaks, [&](const QString &id) { return leakState.repairOf(id); });
    const QString folder = storage::documentsFolder();
    const QString base = QDir(folder).filePath(baseName(inputs.project));
    const QString xlsx = base + QStringLiteral(".xlsx");
    const QString csv = base + QStringLiteral(".csv");
    std::optional<QString> error;
    try {
        if (!QDir().mkpath(folder))
            throw std::runtime_error(
                QStringLiteral("Cannot make the folder %1").arg(QDir::toNativeSeparators(folder)).toStdString());
        QSaveFile file(csv);
        const QByteArray bytes = worklist::toCsv(rows);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw std::runtime_error(QStringLiteral("Cannot write the work list %1: %2")
                                         .arg(QDir::toNativeSeparators(csv), file.errorString())
                                         .toStdString());
        worklist::writeXlsx(rows, xlsx, inputs.project.name);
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
    const QString title = QStringLiteral("Work list for project: ") + inputs.project.name;
    const QString content =
        QStringLiteral("Output: %1\n%2\nThe team fills in State (open, repaired or verified), Date (yyyy-mm-dd) and "
                       "Comment; import the CSV file back with \"Import work list\".")
            .arg(QDir::toNativeSeparators(xlsx), QDir::toNativeSeparators(csv));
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

QCoro::Task<> importList(MyProjectDetailPage::Build inputs)
{
    const QStringList extensions{QStringLiteral("csv")};
    const std::optional<platform::PickedFile> picked = co_await platform::fileChoosers().chooseFile(extensions);
    if (!picked)
        co_return;
    std::optional<QString> error;
    std::optional<worklist::ReadBack> read;
    try {
        if (!picked->path)
            throw std::runtime_error("The system gave no path for the chosen file. Copy it into a local folder and "
                                     "choose it there.");
        QFile file(*picked->path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("Cannot read %1: %2")
                                         .arg(QDir::toNativeSeparators(*picked->path), file.errorString())
                                         .toStdString());
        if (file.size() > kMaxBytes)
            throw std::runtime_error(QStringLiteral("%1 is too large for a work list.")
                                         .arg(QDir::toNativeSeparators(*picked->path))
                                         .toStdString());
        const QByteArray bytes = file.readAll();
        const LeakState &leakState = stores::get<LeakState>();
        QHash<QString, LeakRepair> current;
        for (const Leak &leak : inputs.leaks)
            current.insert(leak.id, leakState.repairOf(leak.id));
        read = worklist::readCsv(bytes, current);
    } catch (const std::exception &e) {
        error = platform::errorText(e);
    }
    if (error) {
        co_await platform::showError(QStringLiteral("Exception: "), kImportError, *error);
        co_return;
    }
    const QString title = QStringLiteral("Import work list");
    if (read->changes.empty()) {
        co_await platform::showOk(title, QStringLiteral("The work list changes nothing in this project."));
        co_return;
    }
    const QList<platform::DialogButton> buttons{platform::DialogButton(QStringLiteral("Apply"), QStringLiteral("confirm")),
                                                platform::DialogButton(QStringLiteral("cancel"), QStringLiteral("cancel"))};
    // Named before the co_await: g++ 12 destroys a conditional's temporary in
    // a co_await expression twice.
    const int n = int(read->changes.size());
    const QString leaks = n == 1 ? QStringLiteral("1 leak") : QStringLiteral("%1 leaks").arg(n);
    const QString question =
        QStringLiteral("The work list changes %1: %2. Apply the changes?").arg(leaks, read->summary());
    const std::optional<QString> answer = co_await platform::showMessage(title, question, buttons);
    if (answer != QLatin1String("confirm"))
        co_return;
    std::vector<std::pair<QString, LeakRepair>> repairs;
    repairs.reserve(read->changes.size());
    for (const worklist::Change &change : read->changes)
        repairs.emplace_back(change.leakId, change.after);
    try {
        co_await stores::get<LeakState>().setRepairs(std::move(repairs));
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
