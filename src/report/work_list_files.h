#pragma once

#include "report/work_list.h"
#include "report/xlsx_writer.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

// The work list's files, for a worker thread: each step returns its failure as
// text rather than throwing, so that it crosses the thread as a value.
namespace worklist {

// Larger files are no work list of this program.
constexpr qint64 kMaxListBytes = 50 * 1024 * 1024;

bool makeFolder(const QString &folder);

// The two files written, or why not.
struct Written
{
    std::optional<QString> error;
    XlsxNotes notes;
};

// The CSV file and then the XLSX file, each written beside its target and
// renamed into place.
Written writeFiles(const std::vector<Row> &rows, const QString &csv, const QString &xlsx,
                   const QString &sheetTitle, const QString &exportId);

// A list read back, or why it cannot be.
struct Read
{
    std::optional<QString> error;
    std::optional<Parsed> parsed;
};

Read readFile(const QString &path, const QHash<QString, Current> &current);

} // namespace worklist
