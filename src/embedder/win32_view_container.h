#pragma once

#if defined(_WIN32)

#include <windows.h>

class QWidget;
class QWindow;

namespace embedder {

// The native window the Windows host receives as the view's window: a plain
// Win32 child window that holds the view's Qt window.
//
// It is made as a visible child of a message-only window, so nothing shows
// until the host makes its main window the parent. Qt knows it as a foreign
// parent window and maps positions through the system, so menus and dialogs
// open where the view really is, wherever the host puts the container.
class Win32ViewContainer
{
public:
    // Width and height in physical pixels. Destroy the view before the container.
    Win32ViewContainer(QWidget *view, int width, int height);
    ~Win32ViewContainer();

    Win32ViewContainer(const Win32ViewContainer &) = delete;
    Win32ViewContainer &operator=(const Win32ViewContainer &) = delete;

    HWND handle() const { return m_container; }

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    QWidget *m_view;
    HWND m_container = nullptr;
    // Qt's handle of the container, the parent of the view's window.
    QWindow *m_foreignParent = nullptr;
};

} // namespace embedder

#endif
