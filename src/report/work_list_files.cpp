/*
 * Does the disk work of exporting a work list and reading one back, turning each exception into
 * text in the returned value. writeFiles finishes the CSV before it starts the XLSX, and readFile
 * checks the size before any row is parsed. Nothing is shared between calls.
 */
#include "report/work_list_files.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <stdexcept>

namespace worklist {

bool makeFolder(const QString &folder)
{
    return QDir().mkpath(folder);
}

Written writeFiles(const std::vector<Row> &rows, const QString &csv, const QString &xlsx,
                   const QString &sheetTitle, const QString &exportId)
{
    Written written;
    try {
        // QSaveFile replaces the target only at commit(), so a failed or short write leaves an
        // earlier CSV as it was.
        QSaveFile file(csv);
        const QByteArray bytes = toCsv(rows, exportId);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw std::runtime_error(QStringLiteral("Cannot write the work list %1: %2")
                                         .arg(QDir::toNativeSeparators(csv), file.errorString())
                                         .toStdString());
        // Runs only once the CSV is in place: if this throws, `error` is set although the new CSV
        // stays on disk.
        written.notes = writeXlsx(rows, xlsx, sheetTitle, exportId);
    } catch (const std::exception &e) {
        written.error = QString::fromUtf8(e.what());
    }
    return written;
}

Read readFile(const QString &path, const QHash<QString, Current> &current)
{
    Read read;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("Cannot read %1: %2")
                                         .arg(QDir::toNativeSeparators(path), file.errorString())
                                         .toStdString());
        if (file.size() > kMaxListBytes)
            throw std::runtime_error(
                QStringLiteral("%1 is too large for a work list.").arg(QDir::toNativeSeparators(path)).toStdString());
        // An exception here skips the assignment, so `parsed` stays empty whenever `error` is set.
        read.parsed = readCsv(file, current);
    } catch (const std::exception &e) {
        read.error = QString::fromUtf8(e.what());
    }
    return read;
}

} // namespace worklist
