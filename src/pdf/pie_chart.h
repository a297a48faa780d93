#pragma once

#include "pdf/block.h"
#include "pdf/text.h"

namespace pdf {

// A pie in a box of fixed height, with an optional title above it. Slices run
// clockwise from twelve o'clock; a slice with a legend text has it placed next
// to its middle. The pie keeps at least half of the box's smaller side as
// its diameter: legends wrap to the room left beside it, and a legend still too
// tall for the room above and below it is shortened with an ellipsis, keeping
// its last line (the share), so that no legend leaves the box.
class PieChart : public Block {
public:
    struct Slice {
        double value = 0;
        QColor color;
        QString legend; // empty: no legend
    };
    enum class LegendPlacement {
        Beside,  // outside the pie, the text leaning away from it, clear of the slices
        Centred, // the text centred on a point `offset` beyond the rim
    };

    PieChart(double height, std::vector<Slice> slices);

    void setTitle(const QString &title, const TextStyle &style) { m_title = title; m_titleStyle = style; }
    void setLegendStyle(const TextStyle &style) { m_legendStyle = style; }
    void setLegendPlacement(LegendPlacement placement, double offset) { m_placement = placement; m_offset = offset; }

    double height() const { return m_height; }
    const QString &title() const { return m_title; }
    const std::vector<Slice> &slices() const { return m_slices; }
    LegendPlacement legendPlacement() const { return m_placement; }
    double legendOffset() const { return m_offset; }
    // Radius of the last layout.
    double radius() const { return m_radius; }
    // Where the legends of the last layout are drawn when the chart is painted
    // into `rect` (slices without a legend: an empty rectangle), and their texts.
    std::vector<QRectF> legendRects(const QRectF &rect) const;
    QStringList legendTexts() const;

    double layout(const LayoutContext &ctx, double width) override;
    void paint(PaintContext &ctx, const QRectF &rect) const override;

private:
    QPointF centre(const QRectF &rect) const;

    double m_height;
    std::vector<Slice> m_slices;
    QString m_title;
    TextStyle m_titleStyle = TextStyle{}.withBold();
    TextStyle m_legendStyle = TextStyle{}.withSize(9);
    LegendPlacement m_placement = LegendPlacement::Beside;
    double m_offset = 6;

    std::unique_ptr<Text> m_titleText;
    double m_titleHeight = 0;
    std::vector<std::unique_ptr<Text>> m_legends; // per slice, null without legend
    std::vector<QSizeF> m_legendSizes;
    double m_radius = 0;
};

} // namespace pdf
