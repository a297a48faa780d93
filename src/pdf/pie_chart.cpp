#include "pdf/pie_chart.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>

namespace pdf {
namespace {
constexpr double kTitleGap = 4;
// The smallest radius, as a share of the smaller side of the plot.
constexpr double kMinRadiusShare = 0.25;

// The legend laid out at most `maxWidth` wide; when it is taller than
// `maxHeight`, the text before its last line is cut, and ends with an ellipsis,
// until it fits (or only the last line is left).
std::unique_ptr<Text> fittedLegend(const QString &legend, const TextStyle &style, const LayoutContext &ctx,
                                   double maxWidth, double maxHeight, QSizeF *size)
{
    auto make = [&](const QString &text) {
        auto t = std::make_unique<Text>(text, style, Qt::AlignHCenter);
        const double w = std::min(t->naturalWidth(ctx), maxWidth);
        *size = QSizeF(w, t->layout(ctx, w));
        return t;
    };
    auto text = make(legend);
    if (size->height() <= maxHeight)
        return text;
    const qsizetype split = legend.lastIndexOf(QLatin1Char('\n'));
    const QString head = split < 0 ? legend : legend.left(split);
    const QString tail = split < 0 ? QString() : legend.mid(split);
    // The longest cut of the head that fits, found by halving.
    qsizetype fits = 0;
    qsizetype tooLong = head.size();
    while (tooLong - fits > 1) {
        const qsizetype mid = (fits + tooLong) / 2;
        make(head.left(mid) + QChar(0x2026) + tail);
        (size->height() <= maxHeight ? fits : tooLong) = mid;
    }
    QString cut = head.left(fits);
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    return make(fits == 0 && !tail.isEmpty() ? tail.mid(1) : cut + QChar(0x2026) + tail);
}
} // namespace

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

    // The room a legend has at the smallest radius: beside the pie up to the
    // box's sides, and above and below it up to the box's top and bottom.
    const double plotHeight = m_height - m_titleHeight;
    const double share = m_placement == LegendPlacement::Centred ? 0.5 : 1.0;
    const double minRadius = std::min(plotHeight, width) * kMinRadiusShare;
    const double maxWidth = std::max(1.0, (width / 2 - m_offset - minRadius) / share);
    const double maxHeight = std::max(1.0, (plotHeight / 2 - m_offset - minRadius) / share);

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
        QSizeF size;
        m_legends.push_back(fittedLegend(slice.legend, m_legendStyle, ctx, maxWidth, maxHeight, &size));
        legendWidth = std::max(legendWidth, size.width());
        legendHeight = std::max(legendHeight, size.height());
        m_legendSizes.push_back(size);
    }

    m_radius = std::min(plotHeight / 2 - m_offset - share * legendHeight, width / 2 - m_offset - share * legendWidth);
    m_radius = std::max(m_radius, minRadius);
    return m_height;
}

QPointF PieChart::centre(const QRectF &rect) const
{
    return QPointF(rect.center().x(), rect.top() + m_titleHeight + (m_height - m_titleHeight) / 2);
}

std::vector<QRectF> PieChart::legendRects(const QRectF &rect) const
{
    double total = 0;
    for (const Slice &slice : m_slices)
        total += std::max(0.0, slice.value);
    std::vector<QRectF> rects(m_slices.size());
    if (total <= 0)
        return rects;
    const QPointF middle = centre(rect);
    double done = 0; // degrees clockwise from twelve o'clock
    for (size_t i = 0; i < m_slices.size(); ++i) {
        if (m_slices[i].value <= 0)
            continue;
        const double span = 360.0 * m_slices[i].value / total;
        if (m_legends[i]) {
            const double mid = qDegreesToRadians(90 - done - span / 2);
            const double c = std::cos(mid);
            const double s = std::sin(mid);
            const QPointF anchor(middle.x() + (m_radius + m_offset) * c, middle.y() - (m_radius + m_offset) * s);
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
            rects[i] = QRectF(topLeft, size);
        }
        done += span;
    }
    return rects;
}

QStringList PieChart::legendTexts() const
{
    QStringList texts;
    for (const auto &legend : m_legends)
        texts << (legend ? QString(legend->text()).replace(QChar::LineSeparator, QLatin1Char('\n')) : QString());
    return texts;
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
    const QPointF middle = centre(rect);
    const QRectF disc(middle.x() - m_radius, middle.y() - m_radius, 2 * m_radius, 2 * m_radius);
    const std::vector<QRectF> legends = legendRects(rect);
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

        if (m_legends[i])
            m_legends[i]->paint(ctx, legends[i]);
        done += span;
    }
    p.restore();
}

} // namespace pdf
