/*
 * Runs the poppler command-line tools on a PDF and turns what they print into text, numbers and
 * small records that tests can compare. The public functions choose a tool and its arguments, hand
 * them to run() and parse the text that comes back; images() and fonts() first drop the heading
 * with dataLines(). A tool that fails yields empty text, which the parsers turn into an empty list
 * or, for the page count, into -1.
 */
#include "poppler.h"

#include <QProcess>
#include <QRegularExpression>

namespace poppler {
namespace {

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // The limit is two minutes. A tool that does not start, does not end in time or ends with an
    // error code gives the same empty result, so callers cannot tell these cases apart.
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList dataLines(const QString &output)
{
    QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Both listings start with a title line and a line of dashes.
    return lines.size() >= 2 ? lines.mid(2) : QStringList();
}

} // namespace

QString text(const QString &pdf, int page)
{
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    return run(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-"));
}

QString info(const QString &pdf, bool metadata)
{
    QStringList args{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (metadata)
        args << QStringLiteral("-meta");
    return run(QStringLiteral("pdfinfo"), args << pdf);
}

int pageCount(const QString &pdf)
{
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    const auto match = pages.match(run(QStringLiteral("pdfinfo"), {pdf}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

std::vector<Image> images(const QString &pdf)
{
    std::vector<Image> out;
    for (const QString &line : dataLines(run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}))) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        if (f.size() < 11)
            continue;
        out.push_back({f[0].toInt(), f[3].toInt(), f[4].toInt(), f[10].toInt()});
    }
    return out;
}

std::vector<Font> fonts(const QString &pdf)
{
    std::vector<Font> out;
    for (const QString &line : dataLines(run(QStringLiteral("pdffonts"), {pdf}))) {
        // name, type (may hold spaces), encoding, emb, sub, uni, object, generation
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        if (f.size() < 8)
            continue;
        Font font;
        font.name = f.first();
        font.type = f.mid(1, f.size() - 8).join(QLatin1Char(' '));
        // Counted from the end, because a type with spaces shifts the fields after it: the last
        // five are emb, sub, uni, object and generation.
        font.embedded = f[f.size() - 5] == QLatin1String("yes");
        out.push_back(font);
    }
    return out;
}

std::vector<Word> words(const QString &pdf)
{
    static const QRegularExpression tag(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<Word> out;
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    int page = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // Page tags and words come in document order, so counting the page tags gives the page of
        // the words after them.
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        QString word = m.captured(5);
        // The ampersand is decoded last; done first, an escaped "&amp;lt;" would turn into "&lt;"
        // and then into "<".
        word.replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        out.push_back({page, word,
                       QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                              QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return out;
}

} // namespace poppler
