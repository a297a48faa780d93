/*
 * Finds the window for dialogs, preferring a remembered widget over the application's own windows.
 */
#include "platform/host_window.h"

#include <QApplication>
#include <QPointer>

namespace platform {
namespace {
QPointer<QWidget> &explicitHost()
{
    // QPointer becomes null when the widget is destroyed, so hostWindow() then falls back to the
    // next choice.
    static QPointer<QWidget> host;
    return host;
}
} // namespace

QWidget *hostWindow()
{
    if (QWidget *host = explicitHost())
        return host->window();
    if (QWidget *active = QApplication::activeWindow())
        return active->window();
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        const Qt::WindowType type = w->windowType();
        // Popups, tool tips and dialogs have other window types and are passed over.
        if (w->isVisible() && (type == Qt::Window || type == Qt::Widget))
            return w;
    }
    return nullptr;
}

void setHostWindow(QWidget *window)
{
    explicitHost() = window;
}

} // namespace platform
