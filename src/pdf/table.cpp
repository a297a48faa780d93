/*
 * Turns rows of strings into Text cells, shares the width among the columns and paints the result
 * whole or row by row. layout() rebuilds the cells, then the column widths, then the line heights,
 * each step using the one before. The painting methods only read that state, so layout() must have
 * run first. The fragments point back to the table: it has to outlive them, and another layout()
 * at a different width changes what they paint.
 */
#include "pdf/table.h"

#include <QPainter>

#include <algorithm>
#include <numeric>

namespace pdf {

Table::Table(QStringList header, std::vector<QStringList> rows)
    : m_header(std::move(header)), m_rows(std::move(rows))
{
}

// Makes exactly one cell per header column: a short row is filled up with empty texts, and texts
// beyond the last column are dropped.
Table::Line Table::makeLine(const QStringList &texts, const TextStyle &style,
                            const std::vector<Qt::Alignment> &align) const
{
    Line line;
    for (int c = 0; c < columnCount(); ++c) {
        const Qt::Alignment a = size_t(c) < align.size() ? align[size_t(c)] : Qt::Alignment(Qt::AlignLeft);
        line.push_back(std::make_unique<Text>(c < texts.size() ? texts[c] : QString(), style, a));
    }
    return line;
}

// The tallest cell sets the height of the line. m_widths must be set already; a column narrower
// than its padding lays its text out at width 0.
double Table::layoutLine(const LayoutContext &ctx, Line &line)
{
    double h = 0;
    for (size_t c = 0; c < line.size(); ++c)
        h = std::max(h, line[c]->layout(ctx, std::max(0.0, m_widths[c] - 2 * m_padding)));
    return h + 2 * m_padding;
}

double Table::layout(const LayoutContext &ctx, double width)
{
    m_width = width;
    m_headerLine = makeLine(m_header, m_headerStyle, m_headerAlignments);
    m_lines.clear();
    for (const QStringList &row : m_rows)
        m_lines.push_back(makeLine(row, m_cellStyle, m_cellAlignments));

    const size_t n = size_t(columnCount());
    std::vector<double> natural(n, 0), minimum(n, 0);
    auto measure = [&](const Line &line) {
        for (size_t c = 0; c < n; ++c) {
            // Both measures include the padding, so the widths derived from them are those of
            // whole columns.
            natural[c] = std::max(natural[c], line[c]->naturalWidth(ctx) + 2 * m_padding);
            minimum[c] = std::max(minimum[c], line[c]->minimumWidth(ctx) + 2 * m_padding);
        }
    };
    measure(m_headerLine);
    for (const Line &line : m_lines)
        measure(line);

    const double naturalSum = std::accumulate(natural.begin(), natural.end(), 0.0);
    const double minimumSum = std::accumulate(minimum.begin(), minimum.end(), 0.0);
    m_widths.assign(n, 0);
    // Natural widths 100 and 50 in 300 are stretched to 200 and 100. Minimum widths 40 and 20 in
    // 30 shrink to 20 and 10. In between, each column gets its minimum and a share of the rest by
    // how much more it asks for: naturals 300 and 100, minimums 60 and 40 in 250 leave 150 to
    // share 240:60, giving 180 and 70. There the width lies strictly between the two sums, so the
    // divisor is above zero.
    for (size_t c = 0; c < n; ++c) {
        if (naturalSum <= width)
            m_widths[c] = natural[c] * width / naturalSum;
        else if (minimumSum >= width)
            m_widths[c] = minimum[c] * width / minimumSum;
        else
            m_widths[c] = minimum[c] + (width - minimumSum) * (natural[c] - minimum[c]) / (naturalSum - minimumSum);
    }

    m_headerHeight = layoutLine(ctx, m_headerLine);
    m_rowHeights.clear();
    double total = m_headerHeight;
    for (Line &line : m_lines) {
        m_rowHeights.push_back(layoutLine(ctx, line));
        total += m_rowHeights.back();
    }
    return total;
}

void Table::paintLine(PaintContext &ctx, const Line &line, QPointF topLeft, double height) const
{
    double x = topLeft.x();
    for (size_t c = 0; c < line.size(); ++c) {
        line[c]->paint(ctx, QRectF(x + m_padding, topLeft.y() + m_padding, m_widths[c] - 2 * m_padding,
                                   height - 2 * m_padding));
        x += m_widths[c];
    }
}

void Table::paintHeader(PaintContext &ctx, QPointF topLeft) const
{
    if (m_headerBackground.alpha() > 0)
        ctx.painter().fillRect(QRectF(topLeft, QSizeF(m_width, m_headerHeight)), m_headerBackground);
    paintLine(ctx, m_headerLine, topLeft, m_headerHeight);
}

void Table::paintRow(PaintContext &ctx, size_t row, QPointF topLeft) const
{
    const double h = m_rowHeights[row];
    paintLine(ctx, m_lines[row], topLeft, h);
    if (m_ruleWidth > 0) {
        QPainter &p = ctx.painter();
        p.setPen(QPen(m_ruleColor, m_ruleWidth, Qt::SolidLine, Qt::FlatCap));
        // The rule lies inside the row and adds no height: in a row 20 high, a rule of 0.5 is
        // centred at 19.75 and ends at the row's bottom edge.
        const double y = topLeft.y() + h - m_ruleWidth / 2;
        p.drawLine(QPointF(topLeft.x(), y), QPointF(topLeft.x() + m_width, y));
    }
}

void Table::paint(PaintContext &ctx, const QRectF &rect) const
{
    paintHeader(ctx, rect.topLeft());
    double y = rect.top() + m_headerHeight;
    for (size_t r = 0; r < m_lines.size(); ++r) {
        paintRow(ctx, r, QPointF(rect.left(), y));
        y += m_rowHeights[r];
    }
}

std::vector<Fragment> Table::fragments(const LayoutContext &ctx, double width)
{
    layout(ctx, width);
    auto header = std::make_shared<Fragment>();
    header->height = m_headerHeight;
    header->paint = [this](PaintContext &p, const QRectF &rect) { paintHeader(p, rect.topLeft()); };
    // Set before the header is copied into the list, so the first header and the one shared by the
    // rows for repeating both carry it.
    header->keepWithNext = true;

    std::vector<Fragment> out{*header};
    for (size_t r = 0; r < m_lines.size(); ++r) {
        Fragment f;
        f.height = m_rowHeights[r];
        f.paint = [this, r](PaintContext &p, const QRectF &rect) { paintRow(p, r, rect.topLeft()); };
        f.repeatHeader = header;
        out.push_back(std::move(f));
    }
    return out;
}

} // namespace pdf
