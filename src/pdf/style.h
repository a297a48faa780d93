#pragma once

#include <QColor>
#include <QString>

namespace pdf {

// Points per centimetre; every measure of the layer is in PDF points (1/72 inch).
inline constexpr double kPointsPerCm = 72.0 / 2.54;
constexpr double cm(double centimetres) { return centimetres * kPointsPerCm; }

struct TextStyle {
    double size = 12;
    bool bold = false;
    QColor color = Qt::black;
    // Empty: the document theme's family for the weight.
    QString family;

    TextStyle withSize(double s) const { TextStyle t = *this; t.size = s; return t; }
    TextStyle withBold(bool b = true) const { TextStyle t = *this; t.bold = b; return t; }
    TextStyle withColor(const QColor &c) const { TextStyle t = *this; t.color = c; return t; }
};

// Font families used for text whose style names none. Empty: the toolkit's default font.
struct Theme {
    QString regularFamily;
    QString boldFamily;
};

} // namespace pdf
