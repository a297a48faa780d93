/*
 * Writes CSV cells and records and reads them back piece by piece. In the reader, next() walks
 * through m_text one character at a time and asks available() for more; that calls fill(), which
 * drops the consumed text and decodes the next piece. m_pos marks the first unread character and
 * may change with each fill(). detectSeparator() looks ahead without consuming anything, so it
 * belongs before the first next().
 */
#include "report/csv.h"

#include <QIODevice>

namespace csv {

QString neutralised(const QString &text)
{
    if (text.isEmpty())
        return text;
    static const QString risky = QStringLiteral("=+-@\t\r'");
    return risky.contains(text.at(0)) ? QLatin1Char('\'') + text : text;
}

// Removes the apostrophe only where neutralised() would have put it: '=1 gives =1, but 'abc stays,
// since abc needs no guard.
QString unguarded(const QString &cell)
{
    if (cell.size() > 1 && cell.at(0) == QLatin1Char('\'') && neutralised(cell.mid(1)) != cell.mid(1))
        return cell.mid(1);
    return cell;
}

QString quoted(const QString &text)
{
    QString cell = text;
    cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + cell + QLatin1Char('"');
}

QString record(const QStringList &cells)
{
    return cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

QByteArray utf8WithBom(const QString &text)
{
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

Malformed::Malformed(Fault fault)
    : std::runtime_error(fault == Fault::NotUtf8 ? "The text is not UTF-8." : "The text ends inside a quoted cell.")
    , fault(fault)
{
}

namespace {

// Read from the device at a time.
constexpr qint64 kPiece = 256 * 1024;

} // namespace

void Reader::detectSeparator()
{
    qsizetype end = -1;
    // fill() may shift the text and reset m_pos, so the search starts again from m_pos each round.
    while ((end = m_text.indexOf(QLatin1Char('\n'), m_pos)) < 0 && fill())
        ;
    const QStringView firstLine = QStringView(m_text).mid(m_pos, end < 0 ? -1 : end - m_pos);
    m_separator = firstLine.count(QLatin1Char(';')) > firstLine.count(QLatin1Char(',')) ? QLatin1Char(';')
                                                                                        : QLatin1Char(',');
}

bool Reader::next(QStringList &row)
{
    row.clear();
    if (!available(1))
        return false;
    QString cell;
    bool quoted = false;
    // A quote mark opens a quoted cell only as its first character; later it is ordinary text, so
    // 5"x stays as it is.
    bool cellStarted = false;
    while (available(1)) {
        const QChar c = m_text.at(m_pos++);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes a doubled mark stands for one: "a""b" is read as a"b.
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
            // CR LF is one line end, even when a piece ends between the two.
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
        throw Malformed(Malformed::Fault::OpenQuote);
    row << cell;
    return true;
}

bool Reader::available(qsizetype n)
{
    // A loop, because a piece may add no character, for instance when it holds only part of one.
    while (m_text.size() - m_pos < n) {
        if (!fill())
            return false;
    }
    return true;
}

// Appends the next piece of the file; false at its end.
bool Reader::fill()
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
        throw Malformed(Malformed::Fault::NotUtf8);
    // Waits for the first decoded text, since a piece may decode to none.
    if (!m_started && !m_text.isEmpty()) {
        m_started = true;
        if (m_text.startsWith(QChar(0xFEFF)))
            m_text.remove(0, 1);
    }
    return true;
}

} // namespace csv
