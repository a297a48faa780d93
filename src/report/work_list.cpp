#include "report/work_list.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <xlsxwriter.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <clocale>
#include <cmath>
#include <string>

namespace worklist {
namespace {

enum Column { LeakId, Tag, Location, Group, Grade, Flow, FlowUnit, Cost, Currency, State, Date, Comment, ColumnCount };

QString dateText(const QDate &date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

QString number(double value, int decimals)
{
    return std::isfinite(value) ? QString::number(value, 'f', decimals) : QString();
}

// The C library's number format for as long as it lives: the spreadsheet
// writer prints its numbers with printf, and the program runs in the user's
// locale, whose decimal mark may be a comma.
class CNumbers
{
public:
    CNumbers()
    {
        if (const char *current = std::setlocale(LC_NUMERIC, nullptr))
            m_saved = current;
        std::setlocale(LC_NUMERIC, "C");
    }
    ~CNumbers()
    {
        if (!m_saved.empty())
            std::setlocale(LC_NUMERIC, m_saved.c_str());
    }
    CNumbers(const CNumbers &) = delete;
    CNumbers &operator=(const CNumbers &) = delete;

private:
    std::string m_saved;
};

QString csvCell(const QString &text)
{
    QString cell = text;
    cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + cell + QLatin1Char('"');
}

// The cells of a CSV text (RFC 4180: quoted cells may hold separators, quotes
// doubled and line breaks), row by row.
std::vector<QStringList> parseCsv(const QString &text, QChar separator)
{
    std::vector<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    bool cellStarted = false;
    const auto endCell = [&] {
        row << cell;
        cell.clear();
        cellStarted = false;
    };
    const auto endRow = [&] {
        endCell();
        rows.push_back(row);
        row.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"') && !cellStarted) {
            quoted = true;
            cellStarted = true;
        } else if (c == separator) {
            endCell();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endRow();
        } else {
            cell += c;
            cellStarted = true;
        }
    }
    if (quoted)
        throw Refused("The work list ends inside a quoted cell: a quote mark is missing.");
    if (cellStarted || !cell.isEmpty() || !row.isEmpty())
        endRow();
    return rows;
}

bool blank(const QStringList &row)
{
    return std::all_of(row.begin(), row.end(), [](const QString &cell) { return cell.trimmed().isEmpty(); });
}

// A cell read back: without the apostrophe the export put before a text a
// spreadsheet program would take for a formula.
QString textOf(const QString &cell)
{
    if (cell.size() > 1 && cell.at(0) == QLatin1Char('\'') && neutralised(cell.mid(1)) == cell)
        return cell.mid(1);
    return cell;
}

} // namespace

const QStringList &headers()
{
    static const QStringList titles = {
        QStringLiteral("Leak ID"),  QStringLiteral("Tag"),      QStringLiteral("Location"),      QStringLiteral("Group"),
        QStringLiteral("Grade"),    QStringLiteral("Flow"),     QStringLiteral("Flow unit"),     QStringLiteral("Cost per year"),
        QStringLiteral("Currency"), QStringLiteral("State"),    QStringLiteral("Date"),          QStringLiteral("Comment"),
    };
    return titles;
}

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
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        const double ca = std::isfinite(a.costPerYear) ? a.costPerYear : 0;
        const double cb = std::isfinite(b.costPerYear) ? b.costPerYear : 0;
        if (ca != cb)
            return ca > cb;
        return a.tag < b.tag;
    });
    return rows;
}

QString neutralised(const QString &text)
{
    if (text.isEmpty())
        return text;
    static const QString risky = QStringLiteral("=+-@\t\r");
    return risky.contains(text.at(0)) ? QLatin1Char('\'') + text : text;
}

QByteArray toCsv(const std::vector<Row> &rows)
{
    QString out;
    QStringList cells;
    for (const QString &title : headers())
        cells << csvCell(title);
    out += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const Row &row : rows) {
        cells = {csvCell(neutralised(row.leakId)),
                 csvCell(neutralised(row.tag)),
                 csvCell(neutralised(row.location)),
                 csvCell(neutralised(row.group)),
                 QString::number(row.grade),
                 number(row.flow, 2),
                 csvCell(neutralised(row.flowUnit)),
                 number(row.costPerYear, 2),
                 csvCell(neutralised(row.currency)),
                 csvCell(LeakRepair::nameOf(row.repair.state)),
                 csvCell(dateText(row.repair.date)),
                 csvCell(neutralised(row.repair.comment))};
        out += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

namespace {

// `folder` as the spreadsheet library can open it. The library takes 8-bit
// names, which on Windows are those of the ANSI code page (it is built with
// MinGW, where it does not widen them): a folder whose name the code page
// cannot hold, such as a user folder named in another script, is given in its
// short 8.3 form, which is plain ASCII where the volume keeps short names.
// Empty when there is no such name.
QByteArray eightBitFolder(const QString &folder)
{
    const QString native = QDir::toNativeSeparators(folder);
    if (QFile::decodeName(QFile::encodeName(native)) == native)
        return QFile::encodeName(native);
#ifdef _WIN32
    const std::wstring wide = native.toStdWString();
    std::wstring shortName(MAX_PATH, L'\0');
    DWORD length = GetShortPathNameW(wide.c_str(), shortName.data(), DWORD(shortName.size()));
    if (length >= shortName.size()) {
        shortName.resize(length);
        length = GetShortPathNameW(wide.c_str(), shortName.data(), DWORD(shortName.size()));
    }
    if (length > 0 && length < shortName.size()) {
        const QString plain = QString::fromWCharArray(shortName.data(), qsizetype(length));
        if (QFile::decodeName(QFile::encodeName(plain)) == plain)
            return QFile::encodeName(plain);
    }
#endif
    return {};
}

} // namespace

void writeXlsx(const std::vector<Row> &rows, const QString &path, const QString &sheetTitle)
{
    // Written beside the target under a plain ASCII name and renamed over it
    // once complete: the target's name (the project's) never has to pass
    // through the library's 8-bit names, only its folder's.
    const CNumbers numbers;
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray folderName = eightBitFolder(folder);
    if (folderName.isEmpty())
        throw std::runtime_error(QStringLiteral("Cannot write the work list %1: Windows gives its folder no name the "
                                                "spreadsheet writer can use. The CSV work list is written all the "
                                                "same; open that one in the spreadsheet program.")
                                     .arg(QDir::toNativeSeparators(path))
                                     .toStdString());
    const QString partFile = QStringLiteral("~worklist-%1.xlsx.part").arg(QCoreApplication::applicationPid());
    const QString part = QDir(folder).filePath(partFile);
    QFile::remove(part);
    const QByteArray partName = folderName + QDir::separator().toLatin1() + partFile.toLatin1();
    lxw_workbook_options options{};
    options.tmpdir = const_cast<char *>(folderName.constData());
    lxw_workbook *book = workbook_new_opt(partName.constData(), &options);
    if (!book)
        throw std::runtime_error(QStringLiteral("Cannot write the work list %1").arg(QDir::toNativeSeparators(path)).toStdString());
    // Sheet names: at most 31 characters, none of []:*?/\ .
    QString name = sheetTitle;
    for (const QChar c : QStringLiteral("[]:*?/\\"))
        name.replace(c, QLatin1Char(' '));
    name = name.trimmed().left(31);
    if (name.isEmpty())
        name = QStringLiteral("Work list");
    lxw_worksheet *sheet = workbook_add_worksheet(book, name.toUtf8().constData());
    if (!sheet)
        sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format *wrap = workbook_add_format(book);
    format_set_text_wrap(wrap);
    const auto text = [&](lxw_row_t r, lxw_col_t c, const QString &value, lxw_format *format = nullptr) {
        // Written as text cells: nothing in them is ever taken for a formula.
        if (!value.isEmpty())
            worksheet_write_string(sheet, r, c, value.toUtf8().constData(), format);
    };
    for (int c = 0; c < headers().size(); ++c)
        text(0, lxw_col_t(c), headers()[c], bold);
    lxw_row_t r = 1;
    for (const Row &row : rows) {
        text(r, LeakId, row.leakId);
        text(r, Tag, row.tag);
        text(r, Location, row.location);
        text(r, Group, row.group);
        worksheet_write_number(sheet, r, Grade, double(row.grade), nullptr);
        if (std::isfinite(row.flow))
            worksheet_write_number(sheet, r, Flow, row.flow, nullptr);
        text(r, FlowUnit, row.flowUnit);
        if (std::isfinite(row.costPerYear))
            worksheet_write_number(sheet, r, Cost, row.costPerYear, nullptr);
        text(r, Currency, row.currency);
        text(r, State, LeakRepair::nameOf(row.repair.state));
        text(r, Date, dateText(row.repair.date));
        text(r, Comment, row.repair.comment, wrap);
        ++r;
    }
    worksheet_freeze_panes(sheet, 1, 0);
    worksheet_set_column(sheet, LeakId, LeakId, 14, nullptr);
    worksheet_set_column(sheet, Tag, Group, 18, nullptr);
    worksheet_set_column(sheet, Comment, Comment, 40, nullptr);
    const lxw_error result = workbook_close(book);
    if (result != LXW_NO_ERROR) {
        QFile::remove(part);
        throw std::runtime_error(QStringLiteral("Cannot write the work list %1: %2")
                                     .arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(result)))
                                     .toStdString());
    }
    QFile::remove(path);
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        throw std::runtime_error(QStringLiteral("Cannot write the work list %1: the file is in use or the folder is "
                                                "read-only. Close it in the spreadsheet program and try again.")
                                     .arg(QDir::toNativeSeparators(path))
                                     .toStdString());
    }
}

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

ReadBack readCsv(const QByteArray &csv, const QHash<QString, LeakRepair> &current)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(csv);
    if (decoder.hasError())
        throw Refused("The work list is not UTF-8 text. Save it from the spreadsheet program as \"CSV UTF-8\" and "
                      "import it again.");
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Comma, or the semicolon that spreadsheet programs write where the comma is the decimal mark.
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    const QString firstLine = text.left(lineEnd < 0 ? text.size() : lineEnd);
    const QChar separator = firstLine.count(QLatin1Char(';')) > firstLine.count(QLatin1Char(','))
                                ? QLatin1Char(';')
                                : QLatin1Char(',');
    std::vector<QStringList> rows = parseCsv(text, separator);

    const QString needed = QStringLiteral("a header row with the columns Leak ID, State, Date and Comment");
    if (rows.empty() || blank(rows.front()))
        throw Refused(("The work list is empty: it needs " + needed + ".").toStdString());
    QHash<QString, int> columnOf;
    for (int c = 0; c < rows.front().size(); ++c)
        columnOf.insert(rows.front()[c].trimmed().toLower(), c);
    const auto column = [&](const char *title) {
        const int c = columnOf.value(QString::fromLatin1(title).toLower(), -1);
        if (c < 0)
            throw Refused(QStringLiteral("The work list has no column \"%1\": it needs %2. Export the work list "
                                         "again and fill in that file.")
                              .arg(QString::fromLatin1(title), needed)
                              .toStdString());
        return c;
    };
    const int idColumn = column("Leak ID");
    const int stateColumn = column("State");
    const int dateColumn = column("Date");
    const int commentColumn = column("Comment");
    const int width = int(rows.front().size());

    ReadBack result;
    QSet<QString> seen;
    for (size_t i = 1; i < rows.size(); ++i) {
        const QStringList &cells = rows[i];
        if (blank(cells))
            continue;
        const int rowNumber = int(i) + 1;
        const auto refuse = [&](const QString &reason) {
            throw Refused(QStringLiteral("Row %1 of the work list: %2 Nothing was changed.").arg(rowNumber).arg(reason)
                              .toStdString());
        };
        if (cells.size() != width)
            refuse(QStringLiteral("it has %1 cells where the header has %2 (a shifted or split column?).")
                       .arg(cells.size())
                       .arg(width));
        const QString leakId = textOf(cells[idColumn]).trimmed();
        if (!current.contains(leakId))
            refuse(QStringLiteral("the leak id \"%1\" is not a leak of this project.").arg(leakId));
        if (seen.contains(leakId))
            refuse(QStringLiteral("the leak id \"%1\" is listed twice.").arg(leakId));
        seen.insert(leakId);

        LeakRepair after;
        const auto state = LeakRepair::stateNamed(cells[stateColumn]);
        if (!state)
            refuse(QStringLiteral("the state \"%1\" is none of open, repaired and verified.")
                       .arg(cells[stateColumn].trimmed()));
        after.state = *state;
        const QString date = cells[dateColumn].trimmed();
        if (!date.isEmpty()) {
            after.date = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
            if (!after.date.isValid())
                refuse(QStringLiteral("the date \"%1\" is not a day written as year-month-day (2026-03-31).").arg(date));
        }
        after.comment = textOf(cells[commentColumn]).trimmed();

        const LeakRepair before = current.value(leakId);
        if (after == before)
            continue;
        if (after.state != before.state) {
            if (after.state == LeakRepair::State::Repaired)
                ++result.repaired;
            else if (after.state == LeakRepair::State::Verified)
                ++result.verified;
            else
                ++result.reopened;
        }
        if (after.date != before.date)
            ++result.dates;
        if (after.comment != before.comment)
            ++result.comments;
        result.changes.push_back({leakId, before, after});
    }
    return result;
}

} // namespace worklist
