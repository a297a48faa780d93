#pragma once

#include <Qt>

class QAbstractButton;
class QEvent;
class QKeyEvent;
class QObject;
class QShortcut;
class QWidget;

// What the keyboard does beyond Qt's own: every action of a page can be reached
// and pressed without the mouse.
namespace keyboard {

// Return and Enter press a focused button that paints itself, as Space does
// (Qt's buttons take them in dialogs only). True when the key was taken; call
// it first in the button's keyPressEvent.
bool pressOnReturn(QAbstractButton *button, QKeyEvent *event);

// Ctrl+S presses `save`: while the focus is within `scope`
// (Qt::WidgetWithChildrenShortcut), for a page with several forms, or while
// `scope` is shown (Qt::WindowShortcut), for a page with one.
QShortcut *saveShortcut(QWidget *scope, QAbstractButton *save, Qt::ShortcutContext context);

// Scrolls every scroll area around `widget` so that it is in view, innermost first.
void showInScrollAreas(QWidget *widget);

// Qt's date fields take Tab to step through their parts, and one that shows
// its special text ("no date") keeps the focus for good. Tab leaves them as it
// leaves any control (Left and Right step through the parts): an event filter
// calls this first and stops the event when it returns true.
bool tabLeavesDateField(QObject *watched, QEvent *event);

} // namespace keyboard
