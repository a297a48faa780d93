#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// Outline icons of the frame, drawn with the painter in any size and colour.
enum class MenuIcon { Briefcase, Leak, Building, Help, Gear, Menu };

void paintMenuIcon(QPainter &painter, MenuIcon icon, const QRectF &box, const QColor &color);
