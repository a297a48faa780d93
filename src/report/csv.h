#pragma once

#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <stdexcept>

class QIODevice;

// CSV as spreadsheet programs write and read it (RFC 4180): quoted cells,
// comma or semicolon, UTF-8. Writing guards texts that a spreadsheet program
// would run as a formula; reading takes that guard off again.
namespace csv {

// A text cell as written: a text that a spreadsheet program would take for a
// formula (it begins with =, +, -, @, a tab or a carriage return), or that
// begins with an apostrophe itself, gets a leading apostrophe, which such
// programs show as "text follows" and which `unguarded` removes.
QString neutralised(const QString &text);

// A cell read back, without the apostrophe `neutralised` put before it.
QString unguarded(const QString &cell);

// `text` in quotes, its quote marks doubled.
QString quoted(const QString &text);

// One record: the cells (already quoted where needed) joined by commas and
// ended by CR LF.
QString record(const QStringList &cells);

// `text` as UTF-8 with a byte order mark, so spreadsheet programs read any script.
QByteArray utf8WithBom(const QString &text);

// Text that cannot be read as CSV.
class Malformed : public std::runtime_error
{
public:
    enum class Fault { NotUtf8, OpenQuote };
    explicit Malformed(Fault fault);
    Fault fault;
};

// Reads CSV records one by one from a device, decoding UTF-8 in pieces
// (quoted cells may hold separators, quotes doubled and line breaks), so that
// a file is never held whole. A byte order mark at the start is skipped; any
// line ends are taken.
class Reader
{
public:
    explicit Reader(QIODevice &in) : m_in(in) {}

    // The separator: comma, or the semicolon that spreadsheet programs write
    // where the comma is the decimal mark, whichever the first line has more
    // of. Throws Malformed.
    void detectSeparator();

    // The next record's cells; false at the end of the file. Throws Malformed.
    bool next(QStringList &row);

private:
    bool available(qsizetype n);
    bool fill();

    QIODevice &m_in;
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom};
    QString m_text;
    qsizetype m_pos = 0;
    bool m_done = false;
    bool m_started = false;
    QChar m_separator = QLatin1Char(',');
};

} // namespace csv
