/*
 * Measures, wraps and draws a block of text. Qt works in the device's units and the callers in the
 * block's own, so widths are multiplied by the context's scale on the way in and results divided
 * by it on the way out. layout() builds the line layout that paint() and fragments() read, so it
 * has to run before paint().
 */
#include "pdf/text.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextLine>
#include <QTextOption>

#include <algorithm>

namespace pdf {

Text::Text(QString text, TextStyle style, Qt::Alignment alignment)
    : m_text(std::move(text)), m_style(std::move(style)), m_alignment(alignment)
{
    // QTextLayout breaks lines only at the Unicode line separator.
    m_text.replace(QLatin1Char('\n'), QChar::LineSeparator);
}

double Text::naturalWidth(const LayoutContext &ctx) const
{
    const QFontMetricsF metrics(ctx.font(m_style), ctx.device());
    double widest = 0;
    for (const QString &line : m_text.split(QChar::LineSeparator))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // A hair more, so that laying out at exactly this width never wraps.
    return widest / ctx.scale() + 0.01;
}

double Text::minimumWidth(const LayoutContext &ctx) const
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QFontMetricsF metrics(ctx.font(m_style), ctx.device());
    double widest = 0;
    for (const QString &word : m_text.split(blanks, Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    return widest / ctx.scale() + 0.01;
}

double Text::layout(const LayoutContext &ctx, double width)
{
    // With a scale of 4, a width of 100 is laid out as 400 device units, and two lines of 60 units
    // each give a height of 120 / 4 = 30.
    const double k = ctx.scale();
    m_layout = std::make_unique<QTextLayout>(m_text, ctx.font(m_style), ctx.device());
    QTextOption option(m_alignment);
    option.setWrapMode(m_wrap == Wrap::Words ? QTextOption::WordWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    m_layout->setCacheEnabled(true);

    double y = 0;
    m_layout->beginLayout();
    for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
        // Qt leaves the font's leading out of a line's height by default; it must be switched on
        // before height() is read below.
        line.setLeadingIncluded(true);
        line.setLineWidth(width * k);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    m_layout->endLayout();
    m_height = y / k;
    return m_height;
}

void Text::paint(PaintContext &ctx, const QRectF &rect) const
{
    const double k = ctx.layout().scale();
    for (int i = 0; i < m_layout->lineCount(); ++i) {
        const QTextLine line = m_layout->lineAt(i);
        ctx.drawTextLine(line, QPointF(rect.left(), rect.top() + line.y() / k), m_style.color);
    }
}

// Lays the text out itself, then makes one fragment per line. Each paint function keeps only
// `this` and a line index, so the Text must outlive its fragments, and a new layout() at another
// width would change what they draw. The line's own y is not added, because each fragment is given
// a rectangle of its own.
std::vector<Fragment> Text::fragments(const LayoutContext &ctx, double width)
{
    layout(ctx, width);
    const double k = ctx.scale();
    std::vector<Fragment> out;
    for (int i = 0; i < m_layout->lineCount(); ++i) {
        Fragment f;
        f.height = m_layout->lineAt(i).height() / k;
        f.paint = [this, i](PaintContext &p, const QRectF &rect) {
            p.drawTextLine(m_layout->lineAt(i), rect.topLeft(), m_style.color);
        };
        out.push_back(std::move(f));
    }
    return out;
}

} // namespace pdf
