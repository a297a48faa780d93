#include "report/xlsx_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <atomic>
#include <clocale>
#include <cmath>
#include <string>
#ifndef _WIN32
#include <locale.h>
#endif

namespace worklist {
namespace {

enum Column { LeakId, Tag, Location, Group, Grade, Flow, FlowUnit, Cost, Currency, State, Date, Comment, ExportId, ColumnCount };

// The C library's number format on this thread for as long as it lives: the
// spreadsheet writer prints its numbers with printf, and the program runs in
// the user's locale, whose decimal mark may be a comma. Only this thread's,
// as the list is written on a worker while the window goes on.
class CNumbers
{
public:
#ifdef _WIN32
    CNumbers() : m_mode(_configthreadlocale(_ENABLE_PER_THREAD_LOCALE))
    {
        if (const char *current = std::setlocale(LC_NUMERIC, nullptr))
            m_saved = current;
        std::setlocale(LC_NUMERIC, "C");
    }
    ~CNumbers()
    {
        if (!m_saved.empty())
            std::setlocale(LC_NUMERIC, m_saved.c_str());
        if (m_mode != -1)
            _configthreadlocale(m_mode);
    }
#else
    CNumbers()
    {
        locale_t base = duplocale(uselocale(locale_t(0)));
        if (!base)
            return;
        m_numbers = newlocale(LC_NUMERIC_MASK, "C", base);
        if (!m_numbers) {
            freelocale(base);
            return;
        }
        m_previous = uselocale(m_numbers);
    }
    ~CNumbers()
    {
        if (!m_numbers)
            return;
        uselocale(m_previous);
        freelocale(m_numbers);
    }
#endif
    CNumbers(const CNumbers &) = delete;
    CNumbers &operator=(const CNumbers &) = delete;

private:
#ifdef _WIN32
    int m_mode;
    std::string m_saved;
#else
    locale_t m_numbers = locale_t(0);
    locale_t m_previous = locale_t(0);
#endif
};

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
    // A name of its own for each write: lists are written on workers, two at once if asked.
    static std::atomic<int> writes{0};
    const QString partFile =
        QStringLiteral("~worklist-%1-%2.xlsx.part").arg(QCoreApplication::applicationPid()).arg(++writes);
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

} // namespace worklist
