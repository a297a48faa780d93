#pragma once

#include "report/work_list.h"

#include <QString>
#include <QStringList>

#include <vector>

// The work list as an XLSX file (libxlsxwriter): every cell a text, number or
// date cell, so that nothing in it is ever taken for a formula.
namespace worklist {

// What a written XLSX file could not hold as it is.
struct XlsxNotes
{
    // Tags (or leak ids) whose location, group or comment is longer than a
    // spreadsheet cell holds: the XLSX shows its beginning, the CSV all of it.
    QStringList cutCells;
};

// Writes the XLSX file at `path` (replaced whole, or left as it was); throws
// std::runtime_error naming the cause. Dates are date cells shown as yyyy-mm-dd.
XlsxNotes writeXlsx(const std::vector<Row> &rows, const QString &path, const QString &sheetTitle,
                    const QString &exportId);

} // namespace worklist
