#pragma once

#include "models/leak.h"
#include "models/leak_repair.h"
#include "models/project.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <stdexcept>
#include <vector>

// The work list a maintenance team fills in: the leaks of a project ordered by
// yearly cost, each with its repair state, date and comment. Written as CSV
// (UTF-8 with a byte order mark, so spreadsheet programs read any script) and
// as XLSX; read back from CSV, where only the leak id and the three repair
// columns count.
namespace worklist {

struct Row
{
    QString leakId;
    QString tag;
    QString location;
    QString group;
    qint64 grade = 0;
    double flow = 0;
    QString flowUnit;
    double costPerYear = 0;
    QString currency;
    LeakRepair repair;
};

// The column titles, in order.
const QStringList &headers();

// The project's leaks as rows, highest yearly cost first (ties in tag order).
std::vector<Row> rowsOf(const Project &project, const std::vector<Leak> &leaks,
                        const std::function<LeakRepair(const QString &leakId)> &repairOf);

// A text cell as written to CSV: a text that a spreadsheet program would take
// for a formula (it begins with =, +, -, @, a tab or a carriage return) gets
// a leading apostrophe, which such programs show as "text follows".
QString neutralised(const QString &text);

QByteArray toCsv(const std::vector<Row> &rows);
// Writes the XLSX file at `path` (replaced whole, or left as it was); throws
// std::runtime_error naming the cause.
void writeXlsx(const std::vector<Row> &rows, const QString &path, const QString &sheetTitle);

// A work list that cannot be read back; the message names the row (counted
// as a spreadsheet program counts them, the header being row 1) and the reason.
class Refused : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct Change
{
    QString leakId;
    LeakRepair before;
    LeakRepair after;
};

struct ReadBack
{
    // Only the leaks whose repair differs from `current`.
    std::vector<Change> changes;
    int repaired = 0;    // now repaired, before not
    int verified = 0;    // now verified, before not
    int reopened = 0;    // now open, before repaired or verified
    int comments = 0;    // comment changed
    int dates = 0;       // date changed
    // "5 leaks repaired, 1 verified, 2 comments" and the like.
    QString summary() const;
};

// Reads a CSV work list against the repairs of the project's leaks (every
// leak of the project is a key of `current`). Throws Refused, changing nothing.
ReadBack readCsv(const QByteArray &csv, const QHash<QString, LeakRepair> &current);

} // namespace worklist
