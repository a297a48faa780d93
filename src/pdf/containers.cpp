/*
 * Arranges child blocks and cuts them into pieces for page breaks. layout() measures the children
 * and keeps their sizes where painting needs them; paint() places the children by those sizes, so
 * it must follow a layout at the same width. fragments() does its own measuring and returns pieces
 * that are painted later. Those pieces call back into the blocks, which must therefore outlive
 * them and not be laid out at another width in between.
 */
#include "pdf/containers.h"

#include "pdf/picture.h"
#include "pdf/text.h"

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

// Strings the children's pieces together unchanged, so their break flags and repeated headers
// survive. The column's own m_heights is not filled here; the pieces paint through the children
// and do not need it.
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

// A width of -1 marks a flex cell not settled yet. Example: width 300, a fixed cell of 60, flex 1
// with a minimum of 100, and flex 3. Of the 240 left, flex 1 would get 60, so it takes 100, and
// flex 3 gets the remaining 140.
std::vector<double> Row::cellWidths(const LayoutContext &ctx, double width) const
{
    double fixedTotal = 0;
    for (const Cell &cell : m_cells)
        fixedTotal += cell.flex > 0 ? 0 : cell.width;
    // Fixed cells keep their width even when they exceed the row; the flex cells then get 0.
    double rest = std::max(0.0, width - fixedTotal);

    // Flex cells whose share is narrower than their minimum text take that
    // width; the others share what is left (repeated, as taking a minimum
    // narrows the shares of the rest).
    std::vector<double> widths(m_cells.size(), -1);
    std::vector<double> minimum(m_cells.size(), 0);
    for (size_t i = 0; i < m_cells.size(); ++i) {
        if (m_cells[i].flex <= 0)
            widths[i] = m_cells[i].width;
        else if (!m_cells[i].minimumText.isEmpty())
            minimum[i] = Text(m_cells[i].minimumText, m_cells[i].minimumStyle).naturalWidth(ctx);
    }
    for (bool changed = true; changed;) {
        changed = false;
        double flexTotal = 0;
        for (size_t i = 0; i < m_cells.size(); ++i)
            if (widths[i] < 0)
                flexTotal += m_cells[i].flex;
        for (size_t i = 0; i < m_cells.size() && flexTotal > 0; ++i) {
            if (widths[i] < 0 && minimum[i] > 0 && rest * m_cells[i].flex / flexTotal < minimum[i]) {
                // Never more than what is left, so the rest cannot become negative: with 80 left,
                // a minimum of 100 gets 80.
                widths[i] = std::min(minimum[i], rest);
                rest -= widths[i];
                changed = true;
                // The rest and the flex total are now out of date, so the pass starts again. Each
                // such pass settles one cell, which ends the loop.
                break;
            }
        }
        // Nobody fell below a minimum, so the open cells share the rest. They all have a flex
        // above 0, so the total is not zero here.
        if (!changed) {
            for (size_t i = 0; i < m_cells.size(); ++i)
                if (widths[i] < 0)
                    widths[i] = rest * m_cells[i].flex / flexTotal;
        }
    }
    return widths;
}

double Row::layout(const LayoutContext &ctx, double width)
{
    m_widths = cellWidths(ctx, width);
    m_heights.clear();
    m_height = m_minHeight;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const Cell &cell = m_cells[i];
        // An empty cell gets a 0 too, as m_heights is read with the same index as m_cells.
        m_heights.push_back(cell.block ? cell.block->layout(ctx, m_widths[i]) : 0);
        m_height = std::max(m_height, m_heights.back());
    }
    return m_height;
}

std::vector<Fragment> Row::fragments(const LayoutContext &ctx, double width)
{
    // Also fills m_widths, which the bands below are built with.
    const double height = layout(ctx, width);
    if (ctx.pageRoom() <= 0 || height <= ctx.pageRoom())
        return {wholeFragment(height)};

    // Taller than a page: band n holds the n-th piece of every cell, top-aligned.
    std::vector<std::vector<Fragment>> pieces;
    size_t bands = 0;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        pieces.push_back(m_cells[i].block ? m_cells[i].block->fragments(ctx, m_widths[i]) : std::vector<Fragment>{});
        // The cell with the most pieces sets the number of bands: with 3 and 1 pieces there are
        // three, and the second cell is blank in the last two.
        bands = std::max(bands, pieces.back().size());
    }
    struct Part {
        double x;
        double width;
        Fragment piece;
    };
    std::vector<Fragment> out;
    double total = 0;
    for (size_t band = 0; band < bands; ++band) {
        Fragment f;
        std::vector<Part> parts;
        double x = 0;
        for (size_t i = 0; i < m_cells.size(); ++i) {
            if (band < pieces[i].size()) {
                const Fragment &piece = pieces[i][band];
                f.height = std::max(f.height, piece.height);
                f.pictures.insert(f.pictures.end(), piece.pictures.begin(), piece.pictures.end());
                parts.push_back({x, m_widths[i], piece});
            }
            // Advances for a cell without a piece in this band too, or the cells after it would
            // slide to the left.
            x += m_widths[i];
        }
        // The parts are captured by value, since the painting happens after this function has
        // returned.
        f.paint = [parts](PaintContext &p, const QRectF &rect) {
            for (const Part &part : parts)
                part.piece.paint(p, QRectF(rect.left() + part.x, rect.top(), part.width, part.piece.height));
        };
        total += f.height;
        out.push_back(std::move(f));
    }
    // The bands may add up to less than the minimum height: 850 of 900 leaves a filler of 50,
    // which counts as spacing and is dropped at a page break.
    if (total < m_minHeight) {
        Fragment filler;
        filler.height = m_minHeight - total;
        filler.paint = [](PaintContext &, const QRectF &) {};
        filler.discardAtBreak = true;
        out.push_back(std::move(filler));
    }
    return out;
}

void Row::paint(PaintContext &ctx, const QRectF &rect) const
{
    double x = rect.left();
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const Cell &cell = m_cells[i];
        if (cell.block) {
            double y = rect.top();
            // In a row 60 high, a cell of 20 starts 40 down when aligned to the bottom and 20 down
            // when centred.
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
    // The flat cap ends the line exactly at the edges of the width; a square one would stick out.
    p.setPen(QPen(m_color, m_thickness, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(rect.left(), y), QPointF(rect.right(), y));
}

// Tries one whole piece first, then one with shorter pictures, and splits only when both are too
// tall. A page room of 0 means unknown, and the block then stays whole.
std::vector<Fragment> KeepTogether::fragments(const LayoutContext &ctx, double width)
{
    double height = layout(ctx, width);
    const double room = ctx.pageRoom();
    if (room > 0 && height > room && !m_shrinkable.empty()) {
        // Portrait pictures may become as short as they are wide, no shorter.
        double tallest = 0;
        double floor = 0;
        for (const auto &picture : m_shrinkable) {
            const QSizeF drawn = picture->drawnSize();
            tallest = std::max(tallest, drawn.height());
            // A landscape picture counts with its full height, so the limit never goes below it.
            floor = std::max(floor, std::min(drawn.width(), drawn.height()));
        }
        // As the pictures stand side by side, the tallest must give up the whole excess. With a
        // room of 700, a height of 760 and a picture 300 wide and 400 high, the limit is 340,
        // which is allowed; a height of 820 would need 280, below the floor of 300, so nothing is
        // shrunk.
        const double limit = tallest - (height - room);
        if (limit >= floor) {
            for (const auto &picture : m_shrinkable)
                picture->setMaxHeight(limit);
            height = layout(ctx, width);
        }
    }
    // The tolerance absorbs rounding, so a block shrunk to exactly the page's room is not split
    // after all.
    if (room > 0 && height > room + 0.01)
        return m_child->fragments(ctx, width);
    Fragment f = wholeFragment(height);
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

// Only the top and bottom margins become pieces of their own. The side margins are applied while
// painting, by shifting each of the child's pieces.
std::vector<Fragment> Padding::fragments(const LayoutContext &ctx, double width)
{
    const double inner = std::max(0.0, width - m_margins.left() - m_margins.right());
    std::vector<Fragment> out;
    const auto space = [&out](double height) {
        if (height <= 0)
            return;
        Fragment f;
        f.height = height;
        f.paint = [](PaintContext &, const QRectF &) {};
        f.discardAtBreak = true;
        out.push_back(std::move(f));
    };
    space(m_margins.top());
    const double left = m_margins.left();
    const auto shifted = [left, inner](std::function<void(PaintContext &, const QRectF &)> paint) {
        // Holds copies of the offset and the inner width, as it runs long after this call. With a
        // left margin of 20, a piece placed at 50 is painted at 70.
        return [paint = std::move(paint), left, inner](PaintContext &p, const QRectF &rect) {
            paint(p, QRectF(rect.left() + left, rect.top(), inner, rect.height()));
        };
    };
    for (Fragment &piece : m_child->fragments(ctx, inner)) {
        Fragment f = piece;
        f.paint = shifted(std::move(piece.paint));
        // The header is painted apart from its piece and needs the same shift, or it would stand
        // left of the rows below it. It is const and may be shared between pieces, so a copy is
        // changed.
        if (piece.repeatHeader) {
            auto header = std::make_shared<Fragment>(*piece.repeatHeader);
            header->paint = shifted(header->paint);
            f.repeatHeader = std::move(header);
        }
        out.push_back(std::move(f));
    }
    space(m_margins.bottom());
    return out;
}

} // namespace pdf
