#pragma once

#include "pdf/block.h"

#include <QMarginsF>

namespace pdf {

// Children one below the other. At page level the children flow onto further
// pages; inside a row or a KeepTogether the column is one piece.
class Column : public Block {
public:
    explicit Column(std::vector<BlockPtr> children = {}) : m_children(std::move(children)) {}
    void add(BlockPtr child) { m_children.push_back(std::move(child)); }
    const std::vector<BlockPtr> &children() const { return m_children; }

    double layout(const LayoutContext &ctx, double width) override;
    void paint(PaintContext &ctx, const QRectF &rect) const override;
    std::vector<Fragment> fragments(const LayoutContext &ctx, double width) override;
    void forEachChild(const std::function<void(const Block &)> &f) const override;

private:
    std::vector<BlockPtr> m_children;
    std::vector<double> m_heights;
};

// Cells side by side. A cell has either a fixed width in points or a share
// (flex) of what the fixed cells leave; a cell without block is empty space.
// A flex cell may be given a text it must hold on one line: it is then at least
// as wide as that text, and the other flex cells share what is left.
// A row is one piece, unless it is taller than a page: then it is cut into
// bands, the n-th piece of every cell side by side, and flows on.
class Row : public Block {
public:
    struct Cell {
        BlockPtr block;
        double flex = 0;
        double width = 0;
        Qt::Alignment vertical = Qt::AlignTop;
        QString minimumText;
        TextStyle minimumStyle;

        Cell &atLeastAsWideAs(const QString &text, const TextStyle &style = {})
        {
            minimumText = text;
            minimumStyle = style;
            return *this;
        }
    };
    static Cell flex(double ratio, BlockPtr block = nullptr, Qt::Alignment vertical = Qt::AlignTop)
    {
        Cell cell;
        cell.block = std::move(block);
        cell.flex = ratio;
        cell.vertical = vertical;
        return cell;
    }
    static Cell fixed(double points, BlockPtr block = nullptr, Qt::Alignment vertical = Qt::AlignTop)
    {
        Cell cell;
        cell.block = std::move(block);
        cell.width = points;
        cell.vertical = vertical;
        return cell;
    }

    explicit Row(std::vector<Cell> cells) : m_cells(std::move(cells)) {}
    // The row is at least this high; content that needs more makes it taller.
    void setHeight(double points) { m_minHeight = points; }
    const std::vector<Cell> &cells() const { return m_cells; }

    double layout(const LayoutContext &ctx, double width) override;
    void paint(PaintContext &ctx, const QRectF &rect) const override;
    std::vector<Fragment> fragments(const LayoutContext &ctx, double width) override;
    void forEachChild(const std::function<void(const Block &)> &f) const override;

private:
    std::vector<double> cellWidths(const LayoutContext &ctx, double width) const;

    std::vector<Cell> m_cells;
    double m_minHeight = 0;
    std::vector<double> m_widths;
    std::vector<double> m_heights;
    double m_height = 0;
};

// Fixed vertical space; dropped where a page breaks.
class Spacer : public Block {
public:
    explicit Spacer(double height) : m_height(height) {}
    double height() const { return m_height; }

    double layout(const LayoutContext &, double) override { return m_height; }
    void paint(PaintContext &, const QRectF &) const override {}
    std::vector<Fragment> fragments(const LayoutContext &ctx, double width) override;

private:
    double m_height;
};

// A horizontal line across the width, centred in `height` points of space.
class Divider : public Block {
public:
    explicit Divider(double height = 16, double thickness = 1, QColor color = QColor(0xBD, 0xBD, 0xBD))
        : m_height(height), m_thickness(thickness), m_color(color) {}

    double layout(const LayoutContext &, double) override { return m_height; }
    void paint(PaintContext &ctx, const QRectF &rect) const override;

private:
    double m_height;
    double m_thickness;
    QColor m_color;
};

// Empty space around a block.
class Padding : public Block {
public:
    Padding(QMarginsF margins, BlockPtr child) : m_margins(margins), m_child(std::move(child)) {}

    double layout(const LayoutContext &ctx, double width) override;
    void paint(PaintContext &ctx, const QRectF &rect) const override;
    // The top and bottom margins as spacing around the child's pieces.
    std::vector<Fragment> fragments(const LayoutContext &ctx, double width) override;
    void forEachChild(const std::function<void(const Block &)> &f) const override { f(*m_child); }

private:
    QMarginsF m_margins;
    BlockPtr m_child;
};

// A block that is not split: when it does not fit in the rest of a page it
// starts on the next one. A block taller than a whole page draws its
// shrinkable pictures shorter when that makes it fit on one (a portrait picture
// down to as short as it is wide, no shorter); failing that, it is split into
// its children's pieces, so that nothing of it is cut off.
class KeepTogether : public Block {
public:
    explicit KeepTogether(BlockPtr child) : m_child(std::move(child)) {}
    // Also moved to the next page when what follows it does not fit below it
    // there (for a heading).
    void setKeepWithNext(bool keep) { m_keepWithNext = keep; }
    // Pictures of the block, side by side in one row, that may be drawn shorter.
    void setShrinkable(std::vector<std::shared_ptr<Picture>> pictures) { m_shrinkable = std::move(pictures); }

    double layout(const LayoutContext &ctx, double width) override { return m_child->layout(ctx, width); }
    void paint(PaintContext &ctx, const QRectF &rect) const override { m_child->paint(ctx, rect); }
    std::vector<Fragment> fragments(const LayoutContext &ctx, double width) override;
    void forEachChild(const std::function<void(const Block &)> &f) const override { f(*m_child); }

private:
    BlockPtr m_child;
    bool m_keepWithNext = false;
    std::vector<std::shared_ptr<Picture>> m_shrinkable;
};

} // namespace pdf
