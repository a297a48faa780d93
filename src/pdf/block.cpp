#include "pdf/block.h"

#include "pdf/picture.h"

#include <QFontDatabase>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLine>

namespace pdf {

LayoutContext::LayoutContext(QPaintDevice *device, Theme theme)
    : m_device(device), m_theme(std::move(theme)), m_scale(device->logicalDpiY() / 72.0)
{
}

QFont LayoutContext::font(const TextStyle &style) const
{
    QString family = style.family;
    if (family.isEmpty())
        family = style.bold && !m_theme.boldFamily.isEmpty() ? m_theme.boldFamily : m_theme.regularFamily;
    QFont font = family.isEmpty() ? QFont() : QFont(family);
    font.setPointSizeF(style.size);
    font.setWeight(style.bold ? QFont::Bold : QFont::Normal);
    // No ligatures: the PDF would map a ligature glyph to one character (U+FB01
    // for "fi"), and text copied out of the document would differ from the text.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

void PaintContext::drawTextLine(const QTextLine &line, QPointF topLeft, const QColor &color) const
{
    // Text is laid out in device units; undo the point scale while drawing it.
    const double k = m_layout.scale();
    m_painter.save();
    m_painter.scale(1 / k, 1 / k);
    m_painter.setPen(color);
    line.draw(&m_painter, QPointF(topLeft.x() * k, topLeft.y() * k - line.y()));
    m_painter.restore();
}

std::vector<Fragment> Block::fragments(const LayoutContext &ctx, double width)
{
    return {wholeFragment(layout(ctx, width))};
}

Fragment Block::wholeFragment(double height) const
{
    Fragment f;
    f.height = height;
    f.paint = [this](PaintContext &ctx, const QRectF &rect) { paint(ctx, rect); };
    collect<Picture>(*this, f.pictures);
    return f;
}

} // namespace pdf
