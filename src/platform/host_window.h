#pragma once

#include <QWidget>

namespace platform {

// The window that dialogs open over: the one set here, else the active window,
// else the first visible top-level window; nullptr when there is none.
QWidget *hostWindow();
void setHostWindow(QWidget *window);

} // namespace platform
