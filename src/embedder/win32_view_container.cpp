/*
 * Puts the view's Qt window inside a plain Win32 child window that a host can reparent and resize.
 * The constructor makes the container, wraps it as a foreign QWindow and makes that the parent of
 * the view's window. From then on the window procedure finds the object through the window's user
 * data and passes size and focus on to the view.
 */
#include "embedder/win32_view_container.h"

#if defined(_WIN32)

#include <QWidget>
#include <QWindow>

namespace embedder {
namespace {

const wchar_t kContainerClass[] = L"VXR_VIEW_CONTAINER";

void registerContainerClass(WNDPROC procedure)
{
    // A class can be registered once per process. After a failure the flag stays false, so the
    // next container tries again.
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = kContainerClass;
    registered = RegisterClassW(&windowClass) != 0;
}

HWND qtWindowOf(QWidget *view)
{
    return view ? reinterpret_cast<HWND>(view->winId()) : nullptr;
}

} // namespace

Win32ViewContainer::Win32ViewContainer(QWidget *view, int width, int height)
    : m_view(view)
{
    registerContainerClass(&Win32ViewContainer::windowProcedure);
    m_container = CreateWindowExW(0, kContainerClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width,
                                  height, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    // On failure handle() stays null and the view is left untouched.
    if (!m_container)
        return;
    // Messages sent during CreateWindowExW arrive before this is set, so they go to the default
    // procedure.
    SetWindowLongPtrW(m_container, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

    // The view becomes a child window of the container; Qt sets the child style.
    view->setWindowFlag(Qt::FramelessWindowHint);
    // Forces the native window to exist; without it windowHandle() could be null and the view
    // would not be reparented.
    view->winId();
    m_foreignParent = QWindow::fromWinId(reinterpret_cast<WId>(m_container));
    if (QWindow *window = view->windowHandle())
        window->setParent(m_foreignParent);
    SetWindowPos(qtWindowOf(view), nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    view->show();
}

Win32ViewContainer::~Win32ViewContainer()
{
    delete m_foreignParent;
    if (m_container) {
        // Detaches the object first, so messages sent by DestroyWindow no longer reach it.
        SetWindowLongPtrW(m_container, GWLP_USERDATA, 0);
        DestroyWindow(m_container);
    }
}

LRESULT CALLBACK Win32ViewContainer::windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto *self = reinterpret_cast<Win32ViewContainer *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && self->m_view) {
        switch (message) {
        case WM_SIZE:
            // The host sizes the container; the view fills it.
            SetWindowPos(qtWindowOf(self->m_view), nullptr, 0, 0, LOWORD(lparam), HIWORD(lparam),
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        case WM_SETFOCUS:
            SetFocus(qtWindowOf(self->m_view));
            return 0;
        // Reports the background as erased, which avoids flicker behind the view that covers it.
        case WM_ERASEBKGND:
            return 1;
        }
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace embedder

#endif
