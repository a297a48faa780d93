/*
 * Wraps one native window per object and routes the window's messages to that object. create()
 * registers the shared window class on first use; while CreateWindowExW runs, WM_NCCREATE stores
 * the object's pointer in the window, and later messages find messageHandler() through it. Closing
 * can start in destroy() or with a WM_DESTROY from the system. Both paths run the onDestroy()
 * hook, which can therefore run several times, even before a window exists, and has to bear that.
 */
#include "win32_window.h"

#include "embedder_api.h"
#include "resource.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace {

const wchar_t kWindowClassName[] = L"VXR_HOST_WINDOW";

// Window objects alive in the process, and whether the window class is registered.
int g_windowObjectCount = 0;
bool g_windowClassRegistered = false;

// Fractions are cut off: 10 at a scale of 1.25 gives 12, not 12.5.
int scaled(unsigned int logical, double scale)
{
    return static_cast<int>(logical * scale);
}

// Lets the caption and borders follow the monitor's DPI. The function only
// exists from Windows 10 (1607) on, so it is looked up rather than linked.
void enableNonClientDpiScaling(HWND window)
{
    HMODULE user32 = LoadLibraryA("User32.dll");
    if (!user32)
        return;
    using EnableNonClientDpiScaling = BOOL(WINAPI *)(HWND);
    auto enable = reinterpret_cast<EnableNonClientDpiScaling>(
        reinterpret_cast<void *>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable)
        enable(window);
    // Gives back the reference taken by LoadLibraryA above.
    FreeLibrary(user32);
}

} // namespace

Win32Window::Win32Window()
{
    ++g_windowObjectCount;
}

Win32Window::~Win32Window()
{
    // Counted down before destroy(), so that the last object finds zero there and unregisters the
    // class.
    --g_windowObjectCount;
    destroy();
}

const wchar_t *Win32Window::windowClass()
{
    if (!g_windowClassRegistered) {
        WNDCLASSW windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = &Win32Window::windowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
        windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        // Without a brush the system does not erase the client area before the content paints it.
        windowClass.hbrBackground = nullptr;
        windowClass.lpszMenuName = nullptr;
        windowClass.lpszClassName = kWindowClassName;
        RegisterClassW(&windowClass);
        g_windowClassRegistered = true;
    }
    return kWindowClassName;
}

void Win32Window::unregisterWindowClass()
{
    if (!g_windowClassRegistered)
        return;
    UnregisterClassW(kWindowClassName, GetModuleHandleW(nullptr));
    g_windowClassRegistered = false;
}

bool Win32Window::create(const std::wstring &title, const Point &origin, const Size &size)
{
    // A second create() on the same object replaces its window.
    destroy();

    const wchar_t *className = windowClass();

    const POINT target{static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)};
    HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    // Without the library the creation hook fails anyway; the window opens unscaled until then.
    const unsigned int dpi = embedderApi().monitorGetDpi ? embedderApi().monitorGetDpi(monitor) : 96;
    // At 144 DPI the scale is 1.5: an origin of 10,10 becomes 15,15 and a size of 1280 by 720
    // becomes 1920 by 1080.
    const double scale = dpi / 96.0;

    // `this` travels as the creation parameter and comes back in WM_NCCREATE, which sets m_window
    // before this call returns. onCreate() can therefore rely on the handle.
    HWND window = CreateWindowExW(0, className, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  scaled(origin.x, scale), scaled(origin.y, scale), scaled(size.width, scale),
                                  scaled(size.height, scale), nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window)
        return false;
    return onCreate();
}

void Win32Window::destroy()
{
    onDestroy();
    if (m_window) {
        // Cleared first: DestroyWindow sends WM_DESTROY, which comes back here.
        HWND window = m_window;
        m_window = nullptr;
        DestroyWindow(window);
    }
    if (g_windowObjectCount == 0)
        unregisterWindowClass();
}

void Win32Window::setChildContent(HWND content)
{
    m_childContent = content;
    // A window made as a top-level one keeps its caption and stays outside the
    // client area unless it becomes a child: change the style before the parent.
    const LONG_PTR style = GetWindowLongPtrW(content, GWL_STYLE);
    SetWindowLongPtrW(content, GWL_STYLE, (style & ~LONG_PTR(WS_POPUP | WS_CAPTION | WS_THICKFRAME)) | WS_CHILD);
    SetParent(content, m_window);
    const RECT frame = clientArea();
    MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    ShowWindow(content, SW_SHOW);
    SetFocus(m_childContent);
}

RECT Win32Window::clientArea() const
{
    RECT frame{};
    GetClientRect(m_window, &frame);
    return frame;
}

LRESULT CALLBACK Win32Window::windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    // Messages that arrive before this one find no object in the window and go to the default
    // procedure.
    if (message == WM_NCCREATE) {
        auto *creation = reinterpret_cast<CREATESTRUCTW *>(lparam);
        auto *self = static_cast<Win32Window *>(creation->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        enableNonClientDpiScaling(window);
        self->m_window = window;
    } else if (Win32Window *self = fromHandle(window)) {
        return self->messageHandler(window, message, wparam, lparam);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

Win32Window *Win32Window::fromHandle(HWND window)
{
    return reinterpret_cast<Win32Window *>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT Win32Window::messageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    switch (message) {
    case WM_DESTROY:
        // The system is already destroying the window; with the handle cleared, destroy() runs the
        // hook but does not call DestroyWindow again.
        m_window = nullptr;
        destroy();
        if (m_quitOnClose)
            PostQuitMessage(0);
        return 0;

    case WM_DPICHANGED: {
        const RECT *suggested = reinterpret_cast<const RECT *>(lparam);
        // The change of size brings a WM_SIZE, which then fits the content to the new client area.
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }

    case WM_SIZE: {
        const RECT frame = clientArea();
        // WM_SIZE also arrives during creation, before setChildContent() has been called.
        if (m_childContent)
            MoveWindow(m_childContent, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
        return 0;
    }

    // Activation gives the focus to the top-level window; it is passed on so that key presses
    // reach the content.
    case WM_ACTIVATE:
        if (m_childContent)
            SetFocus(m_childContent);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

bool Win32Window::onCreate()
{
    return true;
}

void Win32Window::onDestroy() {}
