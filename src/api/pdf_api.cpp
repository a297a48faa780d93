/*
 * Checks a report's name and folder, then renders and writes the report on a worker thread while
 * the calling coroutine is suspended. An error on the worker comes back as text and is thrown
 * again in the coroutine, where the caller's await receives it.
 */
#include "api/pdf_api.h"

#include "api/file_opener.h"
#include "utils/windows_names.h"

#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <optional>
#include <stdexcept>

namespace {

// The folder the reports go to.
QString outputFolder(const QString &folder)
{
    if (folder.isEmpty())
        throw std::runtime_error("The documents folder cannot be determined, so the report cannot be saved");
    return folder;
}

// Renders into a temporary file beside `target` and renames it into place.
// Runs on a worker; returns the error text, if any.
std::optional<QString> writeReport(const pdf::Document &document, const QString &target)
{
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot save the report %1: %2").arg(target, file.errorString());
    try {
        document.write(&file);
    } catch (const std::exception &e) {
        file.cancelWriting();
        return QString::fromUtf8(e.what());
    }
    // commit() also fails when an earlier write did, for instance on a full disk, so this one
    // check covers the writing too.
    if (!file.commit())
        return QStringLiteral("Cannot save the report %1: %2").arg(target, file.errorString());
    return std::nullopt;
}

} // namespace

QString PdfApi::fileNameProblem(const QString &fileName)
{
    const QString quoted = QLatin1Char('"') + fileName + QLatin1Char('"');
    if (fileName.isEmpty())
        return QStringLiteral("The report file name is empty");
    for (const QChar c : fileName) {
        if (c.unicode() < 0x20)
            return QStringLiteral("The report file name %1 contains a control character, which is not allowed in file names")
                .arg(quoted);
        // Both texts go into a single arg() call, so a "%2" inside the file name is not taken for
        // a placeholder.
        if (windows_names::isForbidden(c))
            return QStringLiteral("The report file name %1 contains \"%2\", which is not allowed in file names")
                .arg(quoted, QString(c));
    }
    if (windows_names::hasForbiddenEnd(fileName))
        return QStringLiteral("The report file name %1 ends with a dot or a space, which is not allowed in file names")
            .arg(quoted);
    // Device names are reserved whatever extension follows them.
    if (windows_names::isDeviceName(fileName))
        return QStringLiteral("The report file name %1 is a device name reserved by Windows").arg(quoted);
    return {};
}

// The parameters are taken by value because a coroutine keeps its own copies across a suspension,
// while references could dangle.
QCoro::Task<QString> PdfApi::saveDocument(QString fileName, pdf::Document document, QString folder)
{
    // Checked before any rendering, so a refused name costs no work and creates no file.
    if (const QString problem = fileNameProblem(fileName); !problem.isEmpty())
        throw std::runtime_error(problem.toStdString());
    const QString target = outputFolder(folder) + QLatin1Char('/') + fileName;

    // The document moves into the closure and belongs to the worker from here on; `target` is
    // copied because it is needed again below.
    QFuture<std::optional<QString>> writing =
        QtConcurrent::run([document = std::move(document), target] { return writeReport(document, target); });
    const std::optional<QString> error = co_await writing;
    if (error)
        throw std::runtime_error(error->toStdString());
    co_return target;
}

QCoro::Task<> PdfApi::openFile(QString path)
{
    co_await file_opener::get().openFile(path);
}
