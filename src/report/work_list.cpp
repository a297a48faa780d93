/*
 * Carries a project's leaks out to a CSV work list and brings the edited list back as changes to
 * their repair states, dates and comments. Outward, rowsOf collects and sorts the rows and toCsv
 * writes them under headers(). Inward, readCsv checks the file against the leaks now stored and
 * refuses it whole at the first row it cannot accept, using dayOf for date cells. merge then
 * weighs each row that was read against the leak's present repair and its repair at export, giving
 * changes and conflicts. Nothing here stores a result: merge only returns what would change.
 */
#include "report/work_list.h"

#include "report/csv.h"

#include <QIODevice>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace worklist {
namespace {

// An invalid date becomes an empty cell, which readCsv takes as no date.
QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

// Infinity and NaN become an empty cell rather than the words "inf" or "nan". QString::number
// ignores the locale, so the decimal sign is a point everywhere.
QString number(double value, int decimals)
{
    return std::isfinite(value) ? QString::number(value, 'f', decimals) : QString();
}

// A row without any cells counts as blank too, since all_of holds for an empty range.
bool blank(const QStringList &row)
{
    return std::all_of(row.begin(), row.end(), [](const QString &cell) { return cell.trimmed().isEmpty(); });
}

} // namespace


const QStringList &headers()
{
    // The order must match the cells toCsv writes. readCsv finds its columns by these titles, so
    // renaming one here without changing it there makes an exported list unreadable.
    static const QStringList titles = {
        QStringLiteral("Leak ID"),  QStringLiteral("Tag"),      QStringLiteral("Location"),      QStringLiteral("Group"),
        QStringLiteral("Grade"),    QStringLiteral("Flow"),     QStringLiteral("Flow unit"),     QStringLiteral("Cost per year"),
        QStringLiteral("Currency"), QStringLiteral("State"),    QStringLiteral("Date"),          QStringLiteral("Comment"),
        QStringLiteral("Export ID"),
    };
    return titles;
}

// Leaks of other projects are skipped, and flow and currency units come from the project, not from
// the leak. repairOf is called without a check, so it must hold a function when there is a leak to
// list.
std::vector<Row> rowsOf(const Project &project, const std::vector<Leak> &leaks,
                        const std::function<LeakRepair(const QString &leakId)> &repairOf)
{
    std::vector<Row> rows;
    rows.reserve(leaks.size());
    for (const Leak &leak : leaks) {
        if (leak.project_id != project.id)
            continue;
        rows.push_back({leak.id, leak.tag, leak.location, leak.grp, leak.leakage_grade, leak.calculate_loss,
                        project.flow_unit, leak.calculate_costs, project.currency_unit, repairOf(leak.id)});
    }
    // Highest yearly cost first, equal costs by tag, and equal tags in the order given. Costs that
    // are not finite count as 0: NaN compares unequal to everything, which would break the strict
    // ordering the sort relies on.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        const double ca = std::isfinite(a.costPerYear) ? a.costPerYear : 0;
        const double cb = std::isfinite(b.costPerYear) ? b.costPerYear : 0;
        if (ca != cb)
            return ca > cb;
        return a.tag < b.tag;
    });
    return rows;
}

QByteArray toCsv(const std::vector<Row> &rows, const QString &exportId)
{
    // Text that people typed goes through neutralised before it is quoted, and readCsv takes it
    // back with unguarded. State and date are only quoted, because the reader parses those two
    // cells without unguarded.
    const auto text = [](const QString &value) { return csv::quoted(csv::neutralised(value)); };
    QString out;
    QStringList cells;
    for (const QString &title : headers())
        cells << csv::quoted(title);
    out += csv::record(cells);
    for (const Row &row : rows) {
        // One cell per title, in the order of headers(). The export ID is repeated on each row, so
        // a row still names its export after lists have been sorted, cut or joined.
        cells = {text(row.leakId),
                 text(row.tag),
                 text(row.location),
                 text(row.group),
                 QString::number(row.grade),
                 number(row.flow, 2),
                 text(row.flowUnit),
                 number(row.costPerYear, 2),
                 text(row.currency),
                 csv::quoted(LeakRepair::nameOf(row.repair.state)),
                 csv::quoted(dateText(row.repair.date)),
                 text(row.repair.comment),
                 text(exportId)};
        out += csv::record(cells);
    }
    // The byte order mark lets spreadsheet programs recognise UTF-8. Without it some open the file
    // in the local code page and spoil letters beyond ASCII.
    return csv::utf8WithBom(out);
}


// Counts of zero are left out. One leak can count in several parts: a single leak set to repaired
// with a day gives "1 leak repaired, 1 date".
QString ReadBack::summary() const
{
    QStringList parts;
    const auto add = [&](int n, const QString &one, const QString &many) {
        if (n > 0)
            parts << (n == 1 ? one : many.arg(n));
    };
    add(repaired, QStringLiteral("1 leak repaired"), QStringLiteral("%1 leaks repaired"));
    add(verified, QStringLiteral("1 leak verified"), QStringLiteral("%1 leaks verified"));
    add(reopened, QStringLiteral("1 leak open again"), QStringLiteral("%1 leaks open again"));
    add(dates, QStringLiteral("1 date"), QStringLiteral("%1 dates"));
    add(comments, QStringLiteral("1 comment"), QStringLiteral("%1 comments"));
    return parts.isEmpty() ? QStringLiteral("no changes") : parts.join(QStringLiteral(", "));
}

// Takes changes that lead from a fixed state to one that is not; a step from verified to repaired
// is not among them. Where the leak has no tag, merge has put the leak ID in its place.
QStringList reopenedTags(const std::vector<Change> &changes)
{
    QStringList tags;
    for (const Change &change : changes) {
        if (change.before.isFixed() && !change.after.isFixed())
            tags << change.tag;
    }
    return tags;
}

namespace {

// The short date forms of a locale as a spreadsheet program writes them:
// with or without leading zeros, the year in two or four digits. Made once
// per locale, as a list is read cell by cell.
struct ShortForms
{
    // Both forms are empty when the locale's short date is not made of plain numbers; readingsOf
    // then reads year-month-day alone.
    QString twoDigitYear;
    QString fourDigitYear;
    QString separators; // the characters between the fields
};

// The returned reference points to storage of this thread that the next call with another locale
// overwrites, so use it before calling again. A format of dd/MM/yyyy gives the forms d/M/yy and
// d/M/yyyy with "/" as separator.
const ShortForms &shortFormsOf(const QLocale &locale)
{
    static thread_local QString key;
    static thread_local ShortForms forms;
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    // The format is part of the key beside the name, so a changed short format under the same
    // locale name makes the forms anew.
    if (key != locale.name() + QLatin1Char('|') + format) {
        key = locale.name() + QLatin1Char('|') + format;
        QString form = format;
        // The lookarounds match exactly two letters, so the day name forms ddd and dddd stay as
        // they are; the next step does the same for MMM and MMMM.
        form.replace(QRegularExpression(QStringLiteral("(?<!d)dd(?!d)")), QStringLiteral("d"));
        form.replace(QRegularExpression(QStringLiteral("(?<!M)MM(?!M)")), QStringLiteral("M"));
        form.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yy"));
        // A form with a month name is rejected, as is one that lacks day, month or year.
        const bool numeric = form.contains(QLatin1Char('d')) && form.contains(QLatin1Char('M'))
                          && form.contains(QLatin1Char('y')) && !form.contains(QStringLiteral("MMM"));
        forms.twoDigitYear = numeric ? form : QString();
        forms.fourDigitYear = numeric ? QString(form).replace(QStringLiteral("yy"), QStringLiteral("yyyy")) : QString();
        forms.separators.clear();
        // Letters are field codes; what remains is kept once each, so "d. M. yy" yields a point
        // and a blank.
        for (const QChar c : form) {
            if (!c.isLetter() && !forms.separators.contains(c))
                forms.separators += c;
        }
    }
    return forms;
}

// The days a date cell may be read as.
std::vector<QDate> readingsOf(const QString &text, const QLocale &locale)
{
    std::vector<QDate> readings;
    // The same day reached through two forms is kept once, otherwise dayOf would call an
    // unambiguous date ambiguous.
    const auto add = [&](const QDate &day) {
        if (day.isValid() && std::find(readings.begin(), readings.end(), day) == readings.end())
            readings.push_back(day);
    };
    // Year-month-day is tried whatever the locale, with or without leading zeros, and comes first
    // in the list.
    add(QDate::fromString(text, QStringLiteral("yyyy-M-d")));
    const ShortForms &forms = shortFormsOf(locale);
    // The locale's forms are tried only if the text has each of their separators, blanks aside.
    // With d/M/yy, "31.3.26" gets no locale reading.
    if (forms.twoDigitYear.isEmpty()
        || std::any_of(forms.separators.begin(), forms.separators.end(),
                       [&](QChar c) { return !c.isSpace() && !text.contains(c); }))
        return readings;
    // A two-digit year is one of this century: 26 is 2026.
    QDate day = locale.toDate(text, forms.twoDigitYear);
    // Qt places two-digit years in the 1900s: 26 is read as 1926 and moved to 2026. A year written
    // with four digits is read by the other form below and is not moved.
    if (day.isValid() && day.year() < 2000)
        day = day.addYears(100);
    add(day);
    add(locale.toDate(text, forms.fourDigitYear));
    return readings;
}

// `text` as a spreadsheet program in a Windows code page leaves `stored`:
// every character the code page lacks became "?" (one per character, or one
// per UTF-16 unit). False unless at least one such character was lost.
bool lostToCodePage(const QString &text, const QString &stored)
{
    // A lost character leaves a "?" behind, so a cell without one needs no comparison.
    if (text.isEmpty() || !text.contains(QLatin1Char('?')))
        return false;
    // Both sides must have equal length and differ only where the cell has "?" and the original a
    // character beyond ASCII. "?ód?" matches "Łódź"; "?odz" does not, as its "o" is a real
    // difference. A "?" in place of an ASCII character is an edit, because Windows code pages hold
    // ASCII.
    const auto compare = [](const auto &cell, const auto &original) {
        if (cell.size() != original.size())
            return false;
        bool lost = false;
        for (size_t i = 0; i < size_t(cell.size()); ++i) {
            if (cell[i] == original[i])
                continue;
            if (cell[i] != u'?' || original[i] < 0x80)
                return false;
            lost = true;
        }
        return lost;
    };
    const QList<uint> cell = text.toUcs4();
    const QList<uint> original = stored.toUcs4();
    if (compare(cell, original))
        return true;
    std::u16string cellUnits(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
    std::u16string storedUnits(reinterpret_cast<const char16_t *>(stored.utf16()), size_t(stored.size()));
    return compare(cellUnits, storedUnits);
}

} // namespace

// Returns the one plausible day the cell can mean, or throws std::invalid_argument with a sentence
// readCsv puts behind the row number. An empty cell has no reading and throws as well, so callers
// handle it first.
QDate dayOf(const QString &cell, const DateRule &rule)
{
    const QString text = cell.trimmed();
    const auto readings = readingsOf(text, rule.locale);
    const QString example = QStringLiteral("2026-03-31");
    if (readings.empty())
        throw std::invalid_argument(QStringLiteral("the date \"%1\" is neither a day written as year-month-day (%2) "
                                                   "nor one as this computer writes short dates (%3).")
                                        .arg(text, example, rule.locale.toString(QDate(2026, 3, 31), QLocale::ShortFormat))
                                        .toStdString());
    // Plausibility is applied before ambiguity is judged: a second reading far in the past or
    // future does not make a date ambiguous.
    std::vector<QDate> plausible;
    for (const QDate &reading : readings) {
        if (LeakRepair::isPlausibleDay(reading, rule.today))
            plausible.push_back(reading);
    }
    if (plausible.size() > 1)
        throw std::invalid_argument(QStringLiteral("the date \"%1\" can be read as %2 and as %3. Write it as "
                                                   "year-month-day (%4).")
                                        .arg(text, plausible[0].toString(Qt::ISODate), plausible[1].toString(Qt::ISODate),
                                             example)
                                        .toStdString());
    // There is at least one reading at this point, so front() exists; the message names it to show
    // how the cell was understood.
    if (plausible.empty())
        throw std::invalid_argument(QStringLiteral("the date \"%1\" (%2) is before %3 or more than a year from today. "
                                                   "Correct it.")
                                        .arg(text, readings.front().toString(Qt::ISODate),
                                             LeakRepair::earliestDay().toString(Qt::ISODate))
                                        .toStdString());
    return plausible.front();
}

// The try block spans the whole body, so malformed CSV met at any row ends up as Refused. Rows are
// returned only when the entire list has passed; a fault in the last row discards those before it.
Parsed readCsv(QIODevice &in, const QHash<QString, Current> &current, const DateRule &rule)
try {
    csv::Reader reader(in);
    // Comes before the first next(), so that the header is already split at the separator the file
    // uses.
    reader.detectSeparator();
    QStringList header;
    const QString needed = QStringLiteral("a header row with the columns Leak ID, State, Date and Comment");
    if (!reader.next(header) || blank(header))
        throw Refused(("The work list is empty: it needs " + needed + ".").toStdString());
    // Titles are matched trimmed and in lower case, so columns may be moved or added. Untitled
    // columns are ignored here but still count towards the width.
    QHash<QString, int> columnOf;
    for (int c = 0; c < header.size(); ++c) {
        const QString title = header[c].trimmed();
        if (title.isEmpty())
            continue;
        if (columnOf.contains(title.toLower()))
            throw Refused(QStringLiteral("The header row of the work list has the column \"%1\" twice, so it is not "
                                         "clear which one to read. Delete one of them and import it again.")
                              .arg(title)
                              .toStdString());
        columnOf.insert(title.toLower(), c);
    }
    // Gives -1 for an optional column that is absent; its users test for that before indexing a
    // row.
    const auto column = [&](const char *title, bool required) {
        const int c = columnOf.value(QString::fromLatin1(title).toLower(), -1);
        if (c < 0 && required)
            throw Refused(QStringLiteral("The work list has no column \"%1\": it needs %2. Export the work list "
                                         "again and fill in that file.")
                              .arg(QString::fromLatin1(title), needed)
                              .toStdString());
        return c;
    };
    const int idColumn = column("Leak ID", true);
    const int stateColumn = column("State", true);
    const int dateColumn = column("Date", true);
    const int commentColumn = column("Comment", true);
    const int exportColumn = column("Export ID", false);
    // Columns that are not read back, but show whether characters were lost.
    struct Witness
    {
        const char *name;
        int column;
        QString Current::*stored;
    };
    // These columns are optional. One that was deleted from the list just means one check less.
    const std::array<Witness, 3> witnesses = {Witness{"tag", column("Tag", false), &Current::tag},
                                              Witness{"location", column("Location", false), &Current::location},
                                              Witness{"group", column("Group", false), &Current::group}};
    const int width = int(header.size());

    Parsed parsed;
    QSet<QString> seen;
    QStringList cells;
    // The header is row 1, so data starts at 2. Blank rows are skipped but still counted, which
    // keeps the number in a message in step with the rows read.
    for (int rowNumber = 2; reader.next(cells); ++rowNumber) {
        if (blank(cells))
            continue;
        // Never returns. The code after each call relies on that, for instance when it uses the
        // leak that was looked up. The reason is inserted last, so a "%1" typed into a cell is not
        // taken for a placeholder.
        const auto refuse = [&](const QString &reason) {
            throw Refused(QStringLiteral("Row %1 of the work list: %2 Nothing was changed.").arg(rowNumber).arg(reason)
                              .toStdString());
        };
        // With the width equal to the header's, each column index found there is valid in this
        // row. It also stops cells that slid sideways from being read under the wrong title.
        if (cells.size() != width)
            refuse(QStringLiteral("it has %1 cells where the header has %2 (a shifted or split column?).")
                       .arg(cells.size())
                       .arg(width));
        const QString leakId = csv::unguarded(cells[idColumn]).trimmed();
        const auto known = current.constFind(leakId);
        if (known == current.constEnd())
            refuse(QStringLiteral("the leak id \"%1\" is not a leak of this project.").arg(leakId));
        // Two rows for one leak could contradict each other, and nothing says which one should
        // count.
        if (seen.contains(leakId))
            refuse(QStringLiteral("the leak id \"%1\" is listed twice.").arg(leakId));
        seen.insert(leakId);

        const QString codePageAdvice =
            QStringLiteral("the %1 \"%2\" stands for \"%3\": the spreadsheet program saved the file in a Windows code "
                           "page, which has no place for some of its characters. Save it as \"CSV UTF-8\" and import it "
                           "again.");
        // Nobody's edits to these cells are imported. They are compared because damage here shows
        // that the file went through a code page, even when this row's comment looks intact. The
        // trimmed comparison covers blanks lost at the ends.
        for (const Witness &witness : witnesses) {
            if (witness.column < 0)
                continue;
            const QString &stored = (*known).*witness.stored;
            const QString cell = csv::unguarded(cells[witness.column]);
            if (lostToCodePage(cell, stored) || lostToCodePage(cell.trimmed(), stored.trimmed()))
                refuse(codePageAdvice.arg(QString::fromLatin1(witness.name), cell, stored));
        }

        FileRow row;
        row.leakId = leakId;
        const auto state = LeakRepair::stateNamed(cells[stateColumn]);
        if (!state)
            refuse(QStringLiteral("the state \"%1\" is none of open, repaired and verified.")
                       .arg(cells[stateColumn].trimmed()));
        row.repair.state = *state;
        // An empty cell leaves the repair's date as it is by default instead of going to dayOf,
        // which would refuse it.
        if (!cells[dateColumn].trimmed().isEmpty()) {
            try {
                row.repair.date = dayOf(cells[dateColumn], rule);
            } catch (const std::invalid_argument &e) {
                refuse(QString::fromUtf8(e.what()));
            }
        }
        row.repair.comment = csv::unguarded(cells[commentColumn]);
        // merge normalises the stored and exported repairs as well, so differences in form alone
        // do not show up as changes.
        row.repair = row.repair.normalised();
        // Without this check a damaged comment would look like the team's edit and could replace
        // the stored one with question marks.
        if (lostToCodePage(row.repair.comment, known->repair.comment.trimmed()))
            refuse(codePageAdvice.arg(QStringLiteral("comment"), row.repair.comment, known->repair.comment.trimmed()));
        if (exportColumn >= 0)
            row.exportId = csv::unguarded(cells[exportColumn]).trimmed();
        // Collects the distinct IDs, as rows from several exports may stand in one list; merge
        // looks up the base by each row's own ID.
        if (!row.exportId.isEmpty())
            parsed.exportIds.insert(row.exportId);
        parsed.rows.push_back(std::move(row));
    }
    return parsed;
} catch (const csv::Malformed &e) {
    if (e.fault == csv::Malformed::Fault::NotUtf8)
        throw Refused("The work list is not UTF-8 text. Save it from the spreadsheet program as \"CSV UTF-8\" and "
                      "import it again.");
    throw Refused("The work list ends inside a quoted cell: a quote mark is missing.");
}

namespace {

// A cell of a spreadsheet cell's size that begins `whole`: cut off on the way
// through a spreadsheet, not changed by the team.
bool cutOff(const QString &cell, const QString &whole)
{
    // A cell counts as cut only if it is shorter than the whole text yet within one character of
    // the limit or beyond it. A shorter beginning is an edit: somebody deleted the rest. Length is
    // checked in characters, not UTF-16 units.
    if (cell.size() >= whole.size() || cell.toUcs4().size() < kMaxCellCharacters - 1)
        return false;
    // Cut by the spreadsheet program, or by our XLSX (its beginning and "…").
    return whole.startsWith(cell) || (cell.endsWith(QChar(0x2026)) && whole.startsWith(cell.chopped(1)));
}

} // namespace

// A three-way merge for each row: the repair at export is the base, the stored repair is one side
// and the list the other. Row IDs are expected to be in `current`, which holds for rows readCsv
// accepted against the same leaks.
ReadBack merge(const Parsed &parsed, const QHash<QString, Current> &current,
               const QHash<QString, QHash<QString, LeakRepair>> &exported)
{
    ReadBack result;
    for (const FileRow &row : parsed.rows) {
        const Current &now = current[row.leakId];
        const LeakRepair here = now.repair.normalised();
        LeakRepair file = row.repair;
        // Puts the full comment back before comparing, so that a cut does not pass for a change
        // and shorten the stored text.
        if (cutOff(file.comment, here.comment))
            file.comment = here.comment;
        const auto exportIt = exported.constFind(row.exportId);
        // Stays null when the export is unknown or did not contain this leak; the row is then
        // judged without a base.
        const LeakRepair *base = nullptr;
        if (exportIt != exported.constEnd()) {
            const auto leakIt = exportIt->constFind(row.leakId);
            if (leakIt != exportIt->constEnd())
                base = &*leakIt;
        }
        // The repair (state with its day) and the comment are merged apart:
        // the list's change of one is taken where nobody here changed it.
        LeakRepair merged = here;
        bool conflict = false;
        if (base) {
            const LeakRepair was = base->normalised();
            // Nothing to do if the list left the part alone or both sides arrived at the same
            // value. Base open, stored open, list repaired: the list's value is taken. Base open,
            // stored repaired, list verified: both changed it differently, which is a conflict.
            const auto part = [&](auto same, auto take) {
                if (same(file, was) || same(file, here))
                    return;
                if (same(here, was))
                    take(merged, file);
                else
                    conflict = true;
            };
            // State and date move together, so a state is never paired with the day that belonged
            // to the other side's state.
            part([](const LeakRepair &a, const LeakRepair &b) { return a.state == b.state && a.date == b.date; },
                 [](LeakRepair &to, const LeakRepair &from) {
                     to.state = from.state;
                     to.date = from.date;
                 });
            part([](const LeakRepair &a, const LeakRepair &b) { return a.comment == b.comment; },
                 [](LeakRepair &to, const LeakRepair &from) { to.comment = from.comment; });
        } else {
            // A list of no export known here: what it says, unless that takes
            // a repaired or verified leak back to open.
            merged = file;
            // With no base there is no telling whether an open row is a decision or just old, so
            // it may not silently undo a fix.
            conflict = here.isFixed() && !file.isFixed();
        }
        // Taken on request, a conflict's leak gets the list's row as it stands.
        const LeakRepair theirs = file;
        const QString tag = now.tag.trimmed().isEmpty() ? row.leakId : now.tag;
        // A conflict in one part holds back the whole leak: a comment that merged well is not
        // applied either, and the leak enters neither the changes nor the counts.
        if (conflict) {
            result.conflicts.push_back({row.leakId, tag, here, theirs});
            continue;
        }
        if (merged == here)
            continue;
        // Counts follow the merged result, not the list. An open leak that becomes repaired with a
        // day and keeps its comment adds one to repaired and one to dates, and makes a single
        // change.
        if (merged.state != here.state) {
            if (merged.state == LeakRepair::State::Repaired)
                ++result.repaired;
            else if (merged.state == LeakRepair::State::Verified)
                ++result.verified;
            else
                ++result.reopened;
        }
        if (merged.date != here.date)
            ++result.dates;
        if (merged.comment != here.comment)
            ++result.comments;
        result.changes.push_back({row.leakId, tag, here, merged});
    }
    return result;
}

} // namespace worklist
