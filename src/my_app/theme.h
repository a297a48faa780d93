#pragma once

#include <QColor>
#include <QString>

class QAbstractButton;
class QPainter;
class QRectF;
class QWidget;

// Colours of the application frame, the shared button look, and the font the
// widgets fall back on for Chinese.
namespace theme {

inline QColor primary() { return QColor(0xFF, 0xE0, 0x00); }   // app bar
inline QColor onPrimary() { return QColor(0x9D, 0x9D, 0x9D); } // text and icons on the app bar
inline QColor bodyText() { return QColor(0x22, 0x22, 0x22); }
inline QColor accent() { return QColor(0x00, 0xAB, 0x84); }    // action buttons, selected menu entry
// The outline of the control that has the keyboard focus: dark, so that it shows
// on the app bar, the menu, the accent colour and white alike.
inline QColor focusOutline() { return QColor(0x22, 0x22, 0x22); }

// Applies the palette of the frame to `root` and everything inside it.
void apply(QWidget *root);

// White text on the accent colour, outlined while it has the keyboard focus.
void styleAccentButton(QAbstractButton *button);

// The focus outline of a control that paints itself, drawn just inside `box`.
void paintFocusOutline(QPainter &painter, const QRectF &box);

// Makes the shipped Noto Sans SC faces (the report's fonts) the widgets'
// fallback for Chinese characters that the application font lacks, so that a
// system without CJK fonts shows them rather than boxes. Latin text keeps the
// face it had. Once per run; later calls do nothing. Returns the fallback's
// family, or an empty text when the faces cannot be loaded (a console line
// says why; the widgets then work as before).
QString installCjkFallback();

} // namespace theme
