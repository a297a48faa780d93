#pragma once

#include "pdf/block.h"
#include "pdf/text.h"

namespace pdf {

// Vertical bars in a box of fixed height: a title above, one labelled position
// per bar along the bottom, marked values with grid lines on the left axis, and
// optional axis titles (the vertical one reading from bottom to top).
class BarChart : public Block {
public:
    struct Bar {
        QString label;
        double value = 0;
    };

    BarChart(double height, std::vector<Bar> bars);

    void setTitle(const QString &title, const TextStyle &style) { m_title = title; m_titleStyle = style; }
    void setAxisTitles(const QString &horizontal, const QString &vertical) { m_xTitle = horizontal; m_yTitle = vertical; }
    void setAxisTitleStyle(const TextStyle &style) { m_axisTitleStyle = style; }
    void setLabelStyle(const TextStyle &style) { m_labelStyle = style; }
    // The values marked on the vertical axis, each with a grid line; the largest
    // is the top of the axis. By default 0 and the largest bar.
    void setMarkedValues(std::vector<double> values) { m_marks = std::move(values); }
    void setBarStyle(double width, const QColor &fill, const QColor &outline, double outlineWidth);
    void setGridStyle(double width, const QColor &color) { m_gridWidth = width; m_gridColor = color; }

    double height() const { return m_height; }
    const QString &title() const { return m_title; }
    const std::vector<Bar> &bars() const { return m_bars; }
    std::vector<double> markedValues() const;
    const QString &horizontalTitle() const { return m_xTitle; }
    const QString &verticalTitle() const { return m_yTitle; }
    double barWidth() const { return m_barWidth; }
    // Area of the axes in the last layout, relative to the block's top-left.
    QRectF plotArea() const { return m_plot; }

    double layout(const LayoutContext &ctx, double width) override;
    void paint(PaintContext &ctx, const QRectF &rect) const override;

private:
    double m_height;
    std::vector<Bar> m_bars;
    QString m_title, m_xTitle, m_yTitle;
    TextStyle m_titleStyle = TextStyle{}.withBold();
    TextStyle m_axisTitleStyle = TextStyle{}.withSize(10);
    TextStyle m_labelStyle = TextStyle{}.withSize(9);
    std::vector<double> m_marks;
    double m_barWidth = 20;
    QColor m_fill = Qt::darkBlue;
    QColor m_outline = Qt::darkGray;
    double m_outlineWidth = 1;
    double m_gridWidth = 0.5;
    QColor m_gridColor = QColor(0x9E, 0x9E, 0x9E);

    std::unique_ptr<Text> m_titleText, m_xTitleText, m_yTitleText;
    std::vector<std::unique_ptr<Text>> m_labels, m_markTexts;
    std::vector<QSizeF> m_markSizes;
    QSizeF m_yTitleSize;
    double m_titleHeight = 0;
    double m_xTitleHeight = 0;
    double m_labelHeight = 0;
    QRectF m_plot;
};

} // namespace pdf
