#include "pdf/containers.h"

#include <QPainter>

#include <algorithm>

namespace pdf {

double Column::layout(const LayoutContext &ctx, double width)
{
    m_heights.clear();
    double total = 0;
    for (const BlockPtr &child : m_children) {
        m_heights.push_back(child->layout(ctx, width));
        total += m_heights.back();
    }
    return total;
}

void Column::paint(PaintContext &ctx, const QRectF &rect) const
{
    double y = rect.top();
    for (size_t i = 0; i < m_children.size(); ++i) {
        m_children[i]->paint(ctx, QRectF(rect.left(), y, rect.width(), m_heights[i]));
        y += m_heights[i];
    }
}

std::vector<Fragment> Column::fragments(const LayoutContext &ctx, double width)
{
    std::vector<Fragment> out;
    for (const BlockPtr &child : m_children) {
        std::vector<Fragment> part = child->fragments(ctx, width);
        std::move(part.begin(), part.end(), std::back_inserter(out));
    }
    return out;
}

void Column::forEachChild(const std::function<void(const Block &)> &f) const
{
    for (const BlockPtr &child : m_children)
        f(*child);
}

double Row::layout(const LayoutContext &ctx, double width)
{
    double fixedTotal = 0;
    double flexTotal = 0;
    for (const Cell &cell : m_cells) {
        fixedTotal += cell.width;
        flexTotal += cell.flex;
    }
    const double rest = std::max(0.0, width - fixedTotal);

    m_widths.clear();
    m_heights.clear();
    m_height = m_minHeight;
    for (const Cell &cell : m_cells) {
        const double w = cell.flex > 0 ? rest * cell.flex / flexTotal : cell.width;
        m_widths.push_back(w);
        m_heights.push_back(cell.block ? cell.block->layout(ctx, w) : 0);
        m_height = std::max(m_height, m_heights.back());
    }
    return m_height;
}

void Row::paint(PaintContext &ctx, const QRectF &rect) const
{
    double x = rect.left();
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const Cell &cell = m_cells[i];
        if (cell.block) {
            double y = rect.top();
            if (cell.vertical.testFlag(Qt::AlignBottom))
                y = rect.top() + m_height - m_heights[i];
            else if (cell.vertical.testFlag(Qt::AlignVCenter))
                y = rect.top() + (m_height - m_heights[i]) / 2;
            cell.block->paint(ctx, QRectF(x, y, m_widths[i], m_heights[i]));
        }
        x += m_widths[i];
    }
}

void Row::forEachChild(const std::function<void(const Block &)> &f) const
{
    for (const Cell &cell : m_cells)
        if (cell.block)
            f(*cell.block);
}

std::vector<Fragment> Spacer::fragments(const LayoutContext &, double)
{
    Fragment f = wholeFragment(m_height);
    f.discardAtBreak = true;
    return {f};
}

void Divider::paint(PaintContext &ctx, const QRectF &rect) const
{
    QPainter &p = ctx.painter();
    const double y = rect.top() + m_height / 2;
    p.setPen(QPen(m_color, m_thickness, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(rect.left(), y), QPointF(rect.right(), y));
}

std::vector<Fragment> KeepTogether::fragments(const LayoutContext &ctx, double width)
{
    Fragment f = wholeFragment(layout(ctx, width));
    f.keepWithNext = m_keepWithNext;
    return {f};
}

double Padding::layout(const LayoutContext &ctx, double width)
{
    const double inner = std::max(0.0, width - m_margins.left() - m_margins.right());
    return m_margins.top() + m_child->layout(ctx, inner) + m_margins.bottom();
}

void Padding::paint(PaintContext &ctx, const QRectF &rect) const
{
    m_child->paint(ctx, rect.marginsRemoved(m_margins));
}

} // namespace pdf
