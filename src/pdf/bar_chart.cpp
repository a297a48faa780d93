/*
 * Lays out and paints a bar chart in a box of fixed height. layout() must run before paint(): it
 * builds the texts, measures them, and takes the room they need off the box to get the plot
 * rectangle, relative to the block's top-left. paint() moves that rectangle to its place on the
 * page and maps values to heights inside it. Both ask markedValues() for the marks and match them
 * to texts by index, so bars and marks must not change between the two calls.
 */
#include "pdf/bar_chart.h"

#include <QPainter>

#include <algorithm>

namespace pdf {
namespace {
constexpr double kTitleGap = 4;
constexpr double kXTitleSpace = 5;  // above the horizontal axis title
constexpr double kYTitleSpaceTop = 10;
constexpr double kYTitleSpaceRight = 5;
constexpr double kLabelGap = 3;     // between the axes and their labels
} // namespace

BarChart::BarChart(double height, std::vector<Bar> bars) : m_height(height), m_bars(std::move(bars)) {}

void BarChart::setBarStyle(double width, const QColor &fill, const QColor &outline, double outlineWidth)
{
    m_barWidth = width;
    m_fill = fill;
    m_outline = outline;
    m_outlineWidth = outlineWidth;
}

// Without marks of its own the chart gets 0 and its largest bar: bars of 3 and 7 give {0, 7}. As
// the search starts at 0, no bars or only negative ones give {0, 0}. The result is never empty,
// which paint() relies on.
std::vector<double> BarChart::markedValues() const
{
    if (!m_marks.empty())
        return m_marks;
    double top = 0;
    for (const Bar &bar : m_bars)
        top = std::max(top, bar.value);
    return {0, top};
}

double BarChart::layout(const LayoutContext &ctx, double width)
{
    // Results of an earlier layout are dropped first, as paint() draws whichever title texts
    // exist.
    m_titleHeight = 0;
    m_titleText.reset();
    if (!m_title.isEmpty()) {
        m_titleText = std::make_unique<Text>(m_title, m_titleStyle, Qt::AlignHCenter);
        m_titleHeight = m_titleText->layout(ctx, width) + kTitleGap;
    }

    m_yTitleText.reset();
    m_yTitleSize = QSizeF();
    double left = 0;
    if (!m_yTitle.isEmpty()) {
        m_yTitleText = std::make_unique<Text>(m_yTitle, m_axisTitleStyle);
        const double w = m_yTitleText->naturalWidth(ctx);
        m_yTitleSize = QSizeF(w, m_yTitleText->layout(ctx, w));
        left = m_yTitleSize.height() + kYTitleSpaceRight; // turned a quarter: its height is its width
    }

    m_markTexts.clear();
    m_markSizes.clear();
    double markWidth = 0;
    double markHeight = 0;
    for (double value : markedValues()) {
        // Up to 15 significant digits without trailing zeros, so a sum stored as
        // 0.30000000000000004 is marked as 0.3.
        auto text = std::make_unique<Text>(QString::number(value, 'g', 15), m_labelStyle, Qt::AlignRight);
        const double w = text->naturalWidth(ctx);
        m_markSizes.emplace_back(w, text->layout(ctx, w));
        markHeight = std::max(markHeight, m_markSizes.back().height());
        markWidth = std::max(markWidth, w);
        m_markTexts.push_back(std::move(text));
    }
    left += markWidth + kLabelGap;

    m_xTitleHeight = 0;
    m_xTitleText.reset();
    if (!m_xTitle.isEmpty()) {
        m_xTitleText = std::make_unique<Text>(m_xTitle, m_axisTitleStyle, Qt::AlignHCenter);
        m_xTitleHeight = kXTitleSpace + m_xTitleText->layout(ctx, width);
    }

    // With a width of 300, 40 taken on the left and a widest mark of 20, the plot is 300 - 40 - 10
    // = 250 wide, and five bars get slots of 50.
    const double plotWidth = std::max(1.0, width - left - markWidth / 2);
    const double slot = m_bars.empty() ? plotWidth : plotWidth / double(m_bars.size());
    m_labels.clear();
    m_labelHeight = 0;
    for (const Bar &bar : m_bars) {
        auto text = std::make_unique<Text>(bar.label, m_labelStyle, Qt::AlignHCenter);
        m_labelHeight = std::max(m_labelHeight, text->layout(ctx, slot));
        m_labels.push_back(std::move(text));
    }

    // The highest mark's text is centred on the top edge of the plot, so half its height sticks
    // out above and is kept free below the title.
    const double top = m_titleHeight + markHeight / 2;
    const double bottom = m_height - m_xTitleHeight - m_labelHeight - kLabelGap;
    // At least 1 point high, even when titles and labels use up the whole box.
    m_plot = QRectF(left, top, plotWidth, std::max(1.0, bottom - top));
    return m_height;
}

void BarChart::paint(PaintContext &ctx, const QRectF &rect) const
{
    QPainter &p = ctx.painter();
    const QRectF plot = m_plot.translated(rect.topLeft());
    if (m_titleText)
        m_titleText->paint(ctx, QRectF(rect.left(), rect.top(), rect.width(), m_titleHeight - kTitleGap));

    const std::vector<double> marks = markedValues();
    double top = *std::max_element(marks.begin(), marks.end());
    // With all marks at 0 or below, any positive top will do; it keeps yOf() from dividing by
    // zero.
    if (top <= 0)
        top = 1;
    // With a top of 100 and a plot 200 high, 25 lies 50 above the bottom edge. Negative values are
    // drawn at the bottom edge.
    auto yOf = [&](double value) { return plot.bottom() - plot.height() * std::max(0.0, value) / top; };

    // Grid lines and their marked values.
    p.setPen(QPen(m_gridColor, m_gridWidth, Qt::SolidLine, Qt::FlatCap));
    for (size_t i = 0; i < marks.size(); ++i) {
        const double y = yOf(marks[i]);
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        const QSizeF size = m_markSizes[i];
        m_markTexts[i]->paint(ctx, QRectF(QPointF(plot.left() - kLabelGap - size.width(), y - size.height() / 2), size));
        // Set again after each text, so that the next grid line and the axis line do not depend on
        // the pen left by painting it.
        p.setPen(QPen(m_gridColor, m_gridWidth, Qt::SolidLine, Qt::FlatCap));
    }
    p.drawLine(plot.bottomLeft(), plot.topLeft());

    // Bars and their labels.
    const double slot = m_bars.empty() ? 0 : plot.width() / double(m_bars.size());
    // A bar fills at most nine tenths of its slot, so neighbours stay apart: in a slot of 15, a
    // width of 20 becomes 13.5.
    const double barWidth = std::min(m_barWidth, slot * 0.9);
    for (size_t i = 0; i < m_bars.size(); ++i) {
        const double x = plot.left() + slot * (double(i) + 0.5);
        const double y = yOf(m_bars[i].value);
        // A bar of zero or less gets no rectangle, not even an outline, but still its label.
        if (plot.bottom() - y > 0) {
            p.setPen(QPen(m_outline, m_outlineWidth));
            p.setBrush(m_fill);
            p.drawRect(QRectF(x - barWidth / 2, y, barWidth, plot.bottom() - y));
            p.setBrush(Qt::NoBrush);
        }
        m_labels[i]->paint(ctx, QRectF(x - slot / 2, plot.bottom() + kLabelGap, slot, m_labelHeight));
    }

    if (m_xTitleText)
        m_xTitleText->paint(ctx, QRectF(plot.left(), rect.top() + m_height - m_xTitleHeight + kXTitleSpace,
                                        plot.width(), m_xTitleHeight - kXTitleSpace));

    if (m_yTitleText) {
        // Centred on the axis below the space kept free above the title.
        const double span = plot.height() - kYTitleSpaceTop;
        const double centreY = plot.top() + kYTitleSpaceTop + span / 2;
        p.save();
        // After the quarter turn the text runs up the page and its height extends to the right. It
        // therefore starts half its length below the centre: with the centre at 100 and a length
        // of 60, it runs from 130 up to 90 - 20 = 70.
        p.translate(rect.left(), centreY + m_yTitleSize.width() / 2);
        p.rotate(-90);
        m_yTitleText->paint(ctx, QRectF(QPointF(0, 0), m_yTitleSize));
        p.restore();
    }
}

} // namespace pdf
