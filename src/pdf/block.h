#pragma once

#include "pdf/style.h"

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSize>

#include <functional>
#include <memory>
#include <vector>

class QPaintDevice;
class QPainter;
class QTextLine;

namespace pdf {

class Picture;
class ImagePipeline;

// Measures text on the device that is painted later, so that both passes agree
// to the last fraction of a point. All results are in points.
class LayoutContext {
public:
    LayoutContext(QPaintDevice *device, Theme theme);

    QPaintDevice *device() const { return m_device; }
    // Device units per point.
    double scale() const { return m_scale; }
    const Theme &theme() const { return m_theme; }
    QFont font(const TextStyle &style) const;

    // Height of a page's body (between header and footer) in the section being
    // laid out; 0 when unknown (a block laid out outside a document).
    double pageRoom() const { return m_pageRoom; }
    void setPageRoom(double points) { m_pageRoom = points; }

private:
    QPaintDevice *m_device;
    Theme m_theme;
    double m_scale;
    double m_pageRoom = 0;
};

// The painter is scaled so that one unit is one point.
class PaintContext {
public:
    PaintContext(QPainter &painter, const LayoutContext &layout, ImagePipeline *images)
        : m_painter(painter), m_layout(layout), m_images(images) {}

    QPainter &painter() const { return m_painter; }
    const LayoutContext &layout() const { return m_layout; }
    ImagePipeline *images() const { return m_images; }

    // Draws a line of a QTextLayout made on the layout device with its top-left at `topLeft`.
    void drawTextLine(const QTextLine &line, QPointF topLeft, const QColor &color) const;

private:
    QPainter &m_painter;
    const LayoutContext &m_layout;
    ImagePipeline *m_images;
};

// A piece of a block that is never split between pages.
struct Fragment {
    double height = 0;
    std::function<void(PaintContext &, const QRectF &)> paint;
    std::vector<const Picture *> pictures;
    // Moved to the next page together with the following fragment.
    bool keepWithNext = false;
    // Spacing: dropped instead of being carried over to a new page.
    bool discardAtBreak = false;
    // Painted above this fragment when it starts a page after a break (a table's header row).
    std::shared_ptr<const Fragment> repeatHeader;
};

class Block;
using BlockPtr = std::shared_ptr<Block>;

// An element of the document. Blocks keep the result of their last layout, so a
// block instance may stand in several places only if it gets the same width there.
class Block {
public:
    virtual ~Block() = default;

    // Lays the block out at `width` and returns its height.
    virtual double layout(const LayoutContext &ctx, double width) = 0;
    // Paints the last layout into `rect` (its width is the laid-out width).
    virtual void paint(PaintContext &ctx, const QRectF &rect) const = 0;
    // The pieces the block may be split into at page breaks. By default the whole block is one.
    virtual std::vector<Fragment> fragments(const LayoutContext &ctx, double width);
    // Direct children, for walking the model.
    virtual void forEachChild(const std::function<void(const Block &)> &) const {}

protected:
    Fragment wholeFragment(double height) const;
};

// Every block of type T in the tree below and including `root`, in document order.
template <class T>
void collect(const Block &root, std::vector<const T *> &out)
{
    if (auto *hit = dynamic_cast<const T *>(&root))
        out.push_back(hit);
    root.forEachChild([&out](const Block &child) { collect<T>(child, out); });
}

template <class T>
std::vector<const T *> findAll(const Block &root)
{
    std::vector<const T *> out;
    collect<T>(root, out);
    return out;
}

} // namespace pdf
