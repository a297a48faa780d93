/*
 * Draws the icons as strokes in one colour, with coordinates on a 24 by 24 grid. The painter is
 * moved to the corner of the box and scaled once, so the same numbers serve any size. The cases
 * may change pen and brush freely, because restore() at the end puts the caller's painter state
 * back.
 */
#include "my_scaffold/menu_icons.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

void paintMenuIcon(QPainter &painter, MenuIcon icon, const QRectF &box, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Icons are drawn on a 24 × 24 grid.
    painter.translate(box.topLeft());
    // The pen scales along: in a box of 48 by 48 the factor is 2 and the line is 4 wide. A box
    // that is not square stretches the icon.
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);

    switch (icon) {
    case MenuIcon::Briefcase:
        painter.drawRoundedRect(QRectF(3, 7, 18, 13), 2, 2);
        painter.drawRoundedRect(QRectF(8.5, 3.5, 7, 3.5), 1, 1);
        painter.drawLine(QPointF(3, 12.5), QPointF(21, 12.5));
        break;
    case MenuIcon::Leak: {
        // A source at the lower left with three waves spreading from it.
        painter.setBrush(color);
        painter.drawEllipse(QPointF(5, 19), 1.6, 1.6);
        painter.setBrush(Qt::NoBrush);
        for (int i = 1; i <= 3; ++i) {
            const qreal r = 4.5 * i;
            // drawArc() counts in sixteenths of a degree, anticlockwise from three o'clock, so
            // each wave runs from 5 to 85 degrees, up and to the right of the source. The radii
            // are 4.5, 9 and 13.5.
            painter.drawArc(QRectF(5 - r, 19 - r, 2 * r, 2 * r), 5 * 16, 80 * 16);
        }
        break;
    }
    case MenuIcon::Building:
        painter.drawRect(QRectF(5, 3, 14, 18));
        for (const qreal y : {7.0, 11.0, 15.0}) {
            painter.drawLine(QPointF(8.5, y), QPointF(10, y));
            painter.drawLine(QPointF(14, y), QPointF(15.5, y));
        }
        painter.drawLine(QPointF(12, 21), QPointF(12, 18));
        break;
    case MenuIcon::Help: {
        painter.drawEllipse(QRectF(2.5, 2.5, 19, 19));
        QPainterPath mark;
        mark.moveTo(9.2, 9.5);
        // The first curve arches over from left to right, the second leads from there down to the
        // middle, above the dot.
        mark.cubicTo(9.2, 6.2, 14.8, 6.2, 14.8, 9.5);
        mark.cubicTo(14.8, 11.8, 12, 11.8, 12, 14.2);
        painter.drawPath(mark);
        painter.setBrush(color);
        // Without a pen the dot keeps its radius of 1.2; the 2 wide outline would add 1 to it.
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(12, 17.4), 1.2, 1.2);
        break;
    }
    case MenuIcon::Gear: {
        // Eight teeth round a ring with a hole: an outline made of the teeth's
        // tops on the outer circle and the gaps on the inner one.
        constexpr int teeth = 8;
        constexpr qreal outer = 9.5;
        constexpr qreal inner = 7.0;
        constexpr qreal pi = 3.14159265358979323846;
        const QPointF centre(12, 12);
        QPainterPath outline;
        for (int i = 0; i < teeth; ++i) {
            const qreal step = 2 * pi / teeth;
            // A step is 45 degrees, and tooth i is centred on i * 45. For i = 0 the corners lie at
            // -16.875, -9, 9 and 16.875 degrees: up to the outer circle, along the top and down
            // again. The line to the next tooth's first corner is the gap.
            const qreal start = i * step - step / 2;
            // Tooth: a quarter of the step on each side of its middle; gap: the rest.
            const qreal angles[4] = {start + step * 0.125, start + step * 0.3, start + step * 0.7, start + step * 0.875};
            const qreal radii[4] = {inner, outer, outer, inner};
            for (int k = 0; k < 4; ++k) {
                const QPointF point = centre + QPointF(radii[k] * std::cos(angles[k]), radii[k] * std::sin(angles[k]));
                if (i == 0 && k == 0)
                    outline.moveTo(point);
                else
                    outline.lineTo(point);
            }
        }
        // Draws the last gap, from the eighth tooth back to the first.
        outline.closeSubpath();
        painter.drawPath(outline);
        painter.drawEllipse(centre, 3.0, 3.0);
        break;
    }
    case MenuIcon::Menu:
        for (const qreal y : {6.0, 12.0, 18.0})
            painter.drawLine(QPointF(3, y), QPointF(21, y));
        break;
    }
    painter.restore();
}
