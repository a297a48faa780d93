#pragma once

#include <string>
#include <windows.h>

// A top-level window with DPI-aware creation, hosting one child window as its
// content. Derived classes fill it in through the creation and destruction hooks.
class Win32Window
{
public:
    struct Point
    {
        unsigned int x;
        unsigned int y;
    };
    struct Size
    {
        unsigned int width;
        unsigned int height;
    };

    Win32Window();
    virtual ~Win32Window();

    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;

    // Creates and shows the window. Origin and size are logical pixels, scaled by
    // the DPI of the monitor nearest to the origin. False when the window or its
    // content could not be made.
    bool create(const std::wstring &title, const Point &origin, const Size &size);

    // Runs the destruction hook and destroys the window.
    void destroy();

    // Makes content a child that fills the client area and has the focus.
    void setChildContent(HWND content);

    HWND handle() const { return m_window; }
    RECT clientArea() const;

    // When set, destroying the window posts the quit message.
    void setQuitOnClose(bool quitOnClose) { m_quitOnClose = quitOnClose; }

protected:
    virtual LRESULT messageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    // After the window exists; returning false fails create().
    virtual bool onCreate();
    // Before the window goes.
    virtual void onDestroy();

private:
    // The window class is registered once per process and unregistered when
    // no window object is left.
    static const wchar_t *windowClass();
    static void unregisterWindowClass();

    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    static Win32Window *fromHandle(HWND window);

    HWND m_window = nullptr;
    HWND m_childContent = nullptr;
    bool m_quitOnClose = false;
};
