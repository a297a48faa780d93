#include "pdf/pie_chart.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>

namespace pdf {
namespace {
constexpr double kTitleGap = 4;
}

PieChart::PieChart(double height, std::vector<Slice> slices)
    : m_height(height), m_slices(std::move(slices))
{
}

double PieChart::layout(const LayoutContext &ctx, double width)
{
    m_titleHeight = 0;
    m_titleText.reset();
    if (!m_title.isEmpty()) {
        m_titleText = std::make_unique<Text>(m_title, m_titleStyle, Qt::AlignHCenter);
        m_titleHeight = m_titleText->layout(ctx, width) + kTitleGap;
    }

    double legendWidth = 0;
    double legendHeight = 0;
    m_legends.clear();
    m_legendSizes.clear();
    for (const Slice &slice : m_slices) {
        if (slice.legend.isEmpty()) {
            m_legends.push_back(nullptr);
            m_legendSizes.emplace_back();
            continue;
        }
        auto text = std::make_unique<Text>(slice.legend, m_legendStyle, Qt::AlignHCenter);
        const double w = text->naturalWidth(ctx);
        const double h = text->layout(ctx, w);
        legendWidth = std::max(legendWidth, w);
        legendHeight = std::max(legendHeight, h);
        m_legendSizes.emplace_back(w, h);
        m_legends.push_back(std::move(text));
    }

    const double plotHeight = m_height - m_titleHeight;
    const double share = m_placement == LegendPlacement::Centred ? 0.5 : 1.0;
    m_radius = std::min(plotHeight / 2 - m_offset - share * legendHeight, width / 2 - m_offset - share * legendWidth);
    m_radius = std::max(m_radius, 10.0);
    return m_height;
}

void PieChart::paint(PaintContext &ctx, const QRectF &rect) const
{
    if (m_titleText)
        m_titleText->paint(ctx, QRectF(rect.left(), rect.top(), rect.width(), m_titleHeight - kTitleGap));

    double total = 0;
    for (const Slice &slice : m_slices)
        total += std::max(0.0, slice.value);
    if (total <= 0)
        return;

    QPainter &p = ctx.painter();
    const QPointF centre(rect.center().x(), rect.top() + m_titleHeight + (m_height - m_titleHeight) / 2);
    const QRectF disc(centre.x() - m_radius, centre.y() - m_radius, 2 * m_radius, 2 * m_radius);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 0.5));

    double done = 0; // degrees clockwise from twelve o'clock
    for (size_t i = 0; i < m_slices.size(); ++i) {
        const Slice &slice = m_slices[i];
        if (slice.value <= 0)
            continue;
        const double span = 360.0 * slice.value / total;
        p.setBrush(slice.color);
        if (span >= 359.999)
            p.drawEllipse(disc);
        else
            p.drawPie(disc, qRound((90 - done) * 16), -qRound(span * 16));

        if (m_legends[i]) {
            const double mid = qDegreesToRadians(90 - done - span / 2);
            const double c = std::cos(mid);
            const double s = std::sin(mid);
            const QPointF anchor(centre.x() + (m_radius + m_offset) * c, centre.y() - (m_radius + m_offset) * s);
            const QSizeF size = m_legendSizes[i];
            QPointF topLeft(anchor.x() - size.width() / 2, anchor.y() - size.height() / 2);
            if (m_placement == LegendPlacement::Beside) {
                // Lean away from the pie, so that the box's side (or corner) nearest
                // to the pie touches the point beyond the rim and the text never
                // covers a slice; near the top and bottom the text stays centred.
                const double leanX = std::clamp(2 * c, -1.0, 1.0);
                const double leanY = std::clamp(2 * s, -1.0, 1.0);
                topLeft += QPointF(leanX * size.width() / 2, -leanY * size.height() / 2);
            }
            m_legends[i]->paint(ctx, QRectF(topLeft, size));
        }
        done += span;
    }
    p.restore();
}

} // namespace pdf
