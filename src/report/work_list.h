#pragma once

#include "models/leak.h"
#include "models/leak_repair.h"
#include "models/project.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QString>

#include <functional>
#include <stdexcept>
#include <vector>

class QIODevice;

// The work list a maintenance team fills in: the leaks of a project ordered by
// yearly cost, each with its repair state, date and comment. Written as CSV
// (UTF-8 with a byte order mark, so spreadsheet programs read any script) and
// as XLSX; read back from CSV, where only the leak id and the three repair
// columns count (the tag, location and group only witness the encoding).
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

// The column titles, in order. The last, "Export ID", names the export that
// wrote the file, so that reading it back knows what the team changed.
const QStringList &headers();

// The project's leaks (LeakState::leaksOfProject; any other is left out) as rows,
// highest yearly cost first (ties in tag order).
std::vector<Row> rowsOf(const Project &project, const std::vector<Leak> &leaks,
                        const std::function<LeakRepair(const QString &leakId)> &repairOf);

// The most characters a spreadsheet cell holds.
constexpr int kMaxCellCharacters = 32767;

// The list as CSV, each text cell guarded against formulas (csv::neutralised).
// The XLSX file is written by writeXlsx (report/xlsx_writer.h).
QByteArray toCsv(const std::vector<Row> &rows, const QString &exportId);

// A work list that cannot be read back; the message names the row (counted
// as a spreadsheet program counts them, the header being row 1) and the reason.
class Refused : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What the project holds of a leak when its list is read back: its repair,
// and the texts the list repeats beside it (they are not read back, but tell
// whether a spreadsheet program lost characters on the way).
struct Current
{
    LeakRepair repair;
    QString tag;
    QString location;
    QString group;
};

// How the dates of a list are read: year-month-day, or the short date of
// `locale` (which a spreadsheet program writes when it took the cell for a
// date); a day outside LeakRepair's plausible range is refused.
struct DateRule
{
    // The system's: the program's default locale is set for its own number texts.
    QLocale locale = QLocale::system();
    QDate today = QDate::currentDate();
};

// The day a date cell holds; throws Refused's reason text (without the row)
// as std::invalid_argument when it holds none, more than one or an implausible one.
QDate dayOf(const QString &cell, const DateRule &rule);

// One leak's row of a list read back.
struct FileRow
{
    QString leakId;
    LeakRepair repair;
    QString exportId;
};

struct Parsed
{
    std::vector<FileRow> rows;
    // The export ids the rows name (none for a list of an earlier version).
    QSet<QString> exportIds;
};

// Reads a CSV work list (UTF-8, comma or semicolon, any line ends) from `in`
// row by row, without holding the file whole. Every leak of the project is a
// key of `current`. Throws Refused.
Parsed readCsv(QIODevice &in, const QHash<QString, Current> &current, const DateRule &rule = {});

struct Change
{
    QString leakId;
    QString tag;
    LeakRepair before;
    LeakRepair after;
};

struct ReadBack
{
    // What Apply writes: the leaks whose repair the list changes, where nobody
    // changed them on this computer since the export (or in the same way).
    std::vector<Change> changes;
    // Leaks changed here since the export and differently in the list; their
    // `after` holds the list's values. Left alone unless the user takes them.
    std::vector<Change> conflicts;
    int repaired = 0;    // now repaired, before not
    int verified = 0;    // now verified, before not
    int reopened = 0;    // now open, before repaired or verified
    int comments = 0;    // comment changed
    int dates = 0;       // date changed
    // "5 leaks repaired, 1 verified, 2 comments" and the like, over `changes`.
    QString summary() const;
};

// The tags of the changes that take a repaired or verified leak back to open.
QStringList reopenedTags(const std::vector<Change> &changes);

// Merges a list read back with the project: a cell equal to what its export
// wrote changes nothing; a leak whose repair (state and day) or comment was
// changed both here since the export and, differently, in the list is a
// conflict. Without a known export (a list of an earlier version),
// every difference is a change, except one taking a repaired or verified leak
// back to open, which is a conflict. `exported` holds the repairs of each known
// export by leak id.
ReadBack merge(const Parsed &parsed, const QHash<QString, Current> &current,
               const QHash<QString, QHash<QString, LeakRepair>> &exported);

} // namespace worklist
