#pragma once

#include <QColor>

class QAbstractButton;
class QWidget;

// Colours of the application frame and the shared button look.
namespace theme {

inline QColor primary() { return QColor(0xFF, 0xE0, 0x00); }   // app bar
inline QColor onPrimary() { return QColor(0x9D, 0x9D, 0x9D); } // text and icons on the app bar
inline QColor bodyText() { return QColor(0x22, 0x22, 0x22); }
inline QColor accent() { return QColor(0x00, 0xAB, 0x84); }    // action buttons, selected menu entry

// Applies the palette of the frame to `root` and everything inside it.
void apply(QWidget *root);

// White text on the accent colour.
void styleAccentButton(QAbstractButton *button);

} // namespace theme
