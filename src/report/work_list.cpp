#include "report/work_list.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <xlsxwriter.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <string>

namespace worklist {
namespace {

enum Column { LeakId, Tag, Location, Group, Grade, Flow, FlowUnit, Cost, Currency, State, Date, Comment, ExportId, ColumnCount };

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

bool blank(const QStringList &row)
{
    return std::all_of(row.begin(), row.end(), [](const QString &cell) { return cell.trimmed().isEmpty(); });
}

// A cell read back: without the apostrophe the export put before a text a
// spreadsheet program would take for a formula or that begins with an
// apostrophe of its own.
QString textOf(const QString &cell)
{
    if (cell.size() > 1 && cell.at(0) == QLatin1Char('\'') && neutralised(cell.mid(1)) != cell.mid(1))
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
        QStringLiteral("Export ID"),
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
    static const QString risky = QStringLiteral("=+-@\t\r'");
    return risky.contains(text.at(0)) ? QLatin1Char('\'') + text : text;
}

QByteArray toCsv(const std::vector<Row> &rows, const QString &exportId)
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
                 csvCell(neutralised(row.repair.comment)),
                 csvCell(neutralised(exportId))};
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

XlsxNotes writeXlsx(const std::vector<Row> &rows, const QString &path, const QString &sheetTitle,
                    const QString &exportId)
{
    XlsxNotes notes;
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
    lxw_format *day = workbook_add_format(book);
    format_set_num_format(day, "yyyy-mm-dd");
    const Row *current = nullptr;
    const auto text = [&](lxw_row_t r, lxw_col_t c, const QString &value, lxw_format *format = nullptr) {
        // Written as text cells: nothing in them is ever taken for a formula.
        if (value.isEmpty())
            return;
        QByteArray utf8 = value.toUtf8();
        if (worksheet_write_string(sheet, r, c, utf8.constData(), format) != LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
            return;
        // Longer than a cell holds: its beginning, marked as cut, and a word to the user.
        const QList<uint> characters = value.toUcs4();
        const QString head = QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()),
                                               kMaxCellCharacters - 1);
        utf8 = (head + QChar(0x2026)).toUtf8();
        worksheet_write_string(sheet, r, c, utf8.constData(), format);
        if (current) {
            const QString name = current->tag.trimmed().isEmpty() ? current->leakId : current->tag;
            if (!notes.cutCells.contains(name))
                notes.cutCells << name;
        }
    };
    for (int c = 0; c < headers().size(); ++c)
        text(0, lxw_col_t(c), headers()[c], bold);
    lxw_row_t r = 1;
    for (const Row &row : rows) {
        current = &row;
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
        if (row.repair.date.isValid()) {
            lxw_datetime when{};
            when.year = row.repair.date.year();
            when.month = row.repair.date.month();
            when.day = row.repair.date.day();
            worksheet_write_datetime(sheet, r, Date, &when, day);
        }
        text(r, Comment, row.repair.comment, wrap);
        text(r, ExportId, exportId);
        ++r;
    }
    current = nullptr;
    worksheet_freeze_panes(sheet, 1, 0);
    worksheet_set_column(sheet, LeakId, LeakId, 14, nullptr);
    worksheet_set_column(sheet, Tag, Group, 18, nullptr);
    worksheet_set_column(sheet, Date, Date, 12, nullptr);
    worksheet_set_column(sheet, Comment, Comment, 40, nullptr);
    worksheet_set_column(sheet, ExportId, ExportId, 38, nullptr);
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
    return notes;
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
    QString twoDigitYear;
    QString fourDigitYear;
    QString separators; // the characters between the fields
};

const ShortForms &shortFormsOf(const QLocale &locale)
{
    static thread_local QString key;
    static thread_local ShortForms forms;
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    if (key != locale.name() + QLatin1Char('|') + format) {
        key = locale.name() + QLatin1Char('|') + format;
        QString form = format;
        form.replace(QRegularExpression(QStringLiteral("(?<!d)dd(?!d)")), QStringLiteral("d"));
        form.replace(QRegularExpression(QStringLiteral("(?<!M)MM(?!M)")), QStringLiteral("M"));
        form.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yy"));
        const bool numeric = form.contains(QLatin1Char('d')) && form.contains(QLatin1Char('M'))
                          && form.contains(QLatin1Char('y')) && !form.contains(QStringLiteral("MMM"));
        forms.twoDigitYear = numeric ? form : QString();
        forms.fourDigitYear = numeric ? QString(form).replace(QStringLiteral("yy"), QStringLiteral("yyyy")) : QString();
        forms.separators.clear();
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
    const auto add = [&](const QDate &day) {
        if (day.isValid() && std::find(readings.begin(), readings.end(), day) == readings.end())
            readings.push_back(day);
    };
    add(QDate::fromString(text, QStringLiteral("yyyy-M-d")));
    const ShortForms &forms = shortFormsOf(locale);
    if (forms.twoDigitYear.isEmpty()
        || std::any_of(forms.separators.begin(), forms.separators.end(),
                       [&](QChar c) { return !c.isSpace() && !text.contains(c); }))
        return readings;
    // A two-digit year is one of this century: 26 is 2026.
    QDate day = locale.toDate(text, forms.twoDigitYear);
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
    if (text.isEmpty() || !text.contains(QLatin1Char('?')))
        return false;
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

// Reads CSV records one by one from a device, decoding UTF-8 in pieces
// (RFC 4180: quoted cells may hold separators, quotes doubled and line breaks).
class CsvReader
{
public:
    explicit CsvReader(QIODevice &in) : m_in(in) {}

    // The separator: comma, or the semicolon that spreadsheet programs write
    // where the comma is the decimal mark, whichever the first line has more of.
    void detectSeparator()
    {
        qsizetype end = -1;
        while ((end = m_text.indexOf(QLatin1Char('\n'), m_pos)) < 0 && fill())
            ;
        const QStringView firstLine = QStringView(m_text).mid(m_pos, end < 0 ? -1 : end - m_pos);
        m_separator = firstLine.count(QLatin1Char(';')) > firstLine.count(QLatin1Char(',')) ? QLatin1Char(';')
                                                                                            : QLatin1Char(',');
    }

    // The next record's cells; false at the end of the file.
    bool next(QStringList &row)
    {
        row.clear();
        if (!available(1))
            return false;
        QString cell;
        bool quoted = false;
        bool cellStarted = false;
        while (available(1)) {
            const QChar c = m_text.at(m_pos++);
            if (quoted) {
                if (c == QLatin1Char('"')) {
                    if (available(1) && m_text.at(m_pos) == QLatin1Char('"')) {
                        cell += c;
                        ++m_pos;
                    } else {
                        quoted = false;
                    }
                } else {
                    cell += c;
                }
            } else if (c == QLatin1Char('"') && !cellStarted) {
                quoted = true;
                cellStarted = true;
            } else if (c == m_separator) {
                row << cell;
                cell.clear();
                cellStarted = false;
            } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                if (c == QLatin1Char('\r') && available(1) && m_text.at(m_pos) == QLatin1Char('\n'))
                    ++m_pos;
                row << cell;
                return true;
            } else {
                cell += c;
                cellStarted = true;
            }
        }
        if (quoted)
            throw Refused("The work list ends inside a quoted cell: a quote mark is missing.");
        row << cell;
        return true;
    }

private:
    static constexpr qint64 kPiece = 256 * 1024;

    bool available(qsizetype n)
    {
        while (m_text.size() - m_pos < n) {
            if (!fill())
                return false;
        }
        return true;
    }

    // Appends the next piece of the file; false at its end.
    bool fill()
    {
        if (m_done)
            return false;
        const QByteArray bytes = m_in.read(kPiece);
        if (m_text.size() > 0 && m_pos > 0) {
            m_text.remove(0, m_pos);
            m_pos = 0;
        }
        if (bytes.isEmpty()) {
            // A line end after the last byte: a character cut short there
            // is then a decoding error too (an empty line is skipped).
            m_done = true;
            m_text += m_decoder.decode(QByteArrayView("\n"));
        } else {
            m_text += m_decoder.decode(bytes);
        }
        if (m_decoder.hasError())
            throw Refused("The work list is not UTF-8 text. Save it from the spreadsheet program as \"CSV UTF-8\" "
                          "and import it again.");
        if (!m_started && !m_text.isEmpty()) {
            m_started = true;
            if (m_text.startsWith(QChar(0xFEFF)))
                m_text.remove(0, 1);
        }
        return true;
    }

    QIODevice &m_in;
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom};
    QString m_text;
    qsizetype m_pos = 0;
    bool m_done = false;
    bool m_started = false;
    QChar m_separator = QLatin1Char(',');
};

} // namespace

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
    if (plausible.empty())
        throw std::invalid_argument(QStringLiteral("the date \"%1\" (%2) is before %3 or more than a year from today. "
                                                   "Correct it.")
                                        .arg(text, readings.front().toString(Qt::ISODate),
                                             LeakRepair::earliestDay().toString(Qt::ISODate))
                                        .toStdString());
    return plausible.front();
}

Parsed readCsv(QIODevice &in, const QHash<QString, Current> &current, const DateRule &rule)
{
    CsvReader reader(in);
    reader.detectSeparator();
    QStringList header;
    const QString needed = QStringLiteral("a header row with the columns Leak ID, State, Date and Comment");
    if (!reader.next(header) || blank(header))
        throw Refused(("The work list is empty: it needs " + needed + ".").toStdString());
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
    const std::array<Witness, 3> witnesses = {Witness{"tag", column("Tag", false), &Current::tag},
                                              Witness{"location", column("Location", false), &Current::location},
                                              Witness{"group", column("Group", false), &Current::group}};
    const int width = int(header.size());

    Parsed parsed;
    QSet<QString> seen;
    QStringList cells;
    for (int rowNumber = 2; reader.next(cells); ++rowNumber) {
        if (blank(cells))
            continue;
        const auto refuse = [&](const QString &reason) {
            throw Refused(QStringLiteral("Row %1 of the work list: %2 Nothing was changed.").arg(rowNumber).arg(reason)
                              .toStdString());
        };
        if (cells.size() != width)
            refuse(QStringLiteral("it has %1 cells where the header has %2 (a shifted or split column?).")
                       .arg(cells.size())
                       .arg(width));
        const QString leakId = textOf(cells[idColumn]).trimmed();
        const auto known = current.constFind(leakId);
        if (known == current.constEnd())
            refuse(QStringLiteral("the leak id \"%1\" is not a leak of this project.").arg(leakId));
        if (seen.contains(leakId))
            refuse(QStringLiteral("the leak id \"%1\" is listed twice.").arg(leakId));
        seen.insert(leakId);

        const QString codePageAdvice =
            QStringLiteral("the %1 \"%2\" stands for \"%3\": the spreadsheet program saved the file in a Windows code "
                           "page, which has no place for some of its characters. Save it as \"CSV UTF-8\" and import it "
                           "again.");
        for (const Witness &witness : witnesses) {
            if (witness.column < 0)
                continue;
            const QString &stored = (*known).*witness.stored;
            const QString cell = textOf(cells[witness.column]);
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
        if (!cells[dateColumn].trimmed().isEmpty()) {
            try {
                row.repair.date = dayOf(cells[dateColumn], rule);
            } catch (const std::invalid_argument &e) {
                refuse(QString::fromUtf8(e.what()));
            }
        }
        row.repair.comment = textOf(cells[commentColumn]);
        row.repair = row.repair.normalised();
        if (lostToCodePage(row.repair.comment, known->repair.comment.trimmed()))
            refuse(codePageAdvice.arg(QStringLiteral("comment"), row.repair.comment, known->repair.comment.trimmed()));
        if (exportColumn >= 0)
            row.exportId = textOf(cells[exportColumn]).trimmed();
        if (!row.exportId.isEmpty())
            parsed.exportIds.insert(row.exportId);
        parsed.rows.push_back(std::move(row));
    }
    return parsed;
}

namespace {

// A cell of a spreadsheet cell's size that begins `whole`: cut off on the way
// through a spreadsheet, not changed by the team.
bool cutOff(const QString &cell, const QString &whole)
{
    if (cell.size() >= whole.size() || cell.toUcs4().size() < kMaxCellCharacters - 1)
        return false;
    // Cut by the spreadsheet program, or by our XLSX (its beginning and "…").
    return whole.startsWith(cell) || (cell.endsWith(QChar(0x2026)) && whole.startsWith(cell.chopped(1)));
}

} // namespace

ReadBack merge(const Parsed &parsed, const QHash<QString, Current> &current,
               const QHash<QString, QHash<QString, LeakRepair>> &exported)
{
    ReadBack result;
    for (const FileRow &row : parsed.rows) {
        const Current &now = current[row.leakId];
        const LeakRepair here = now.repair.normalised();
        LeakRepair file = row.repair;
        if (cutOff(file.comment, here.comment))
            file.comment = here.comment;
        const auto exportIt = exported.constFind(row.exportId);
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
            const auto part = [&](auto same, auto take) {
                if (same(file, was) || same(file, here))
                    return;
                if (same(here, was))
                    take(merged, file);
                else
                    conflict = true;
            };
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
            conflict = here.isFixed() && !file.isFixed();
        }
        // Taken on request, a conflict's leak gets the list's row as it stands.
        const LeakRepair theirs = file;
        const QString tag = now.tag.trimmed().isEmpty() ? row.leakId : now.tag;
        if (conflict) {
            result.conflicts.push_back({row.leakId, tag, here, theirs});
            continue;
        }
        if (merged == here)
            continue;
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
