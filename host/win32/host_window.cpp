/*
 * Ties the life of the engine's view to that of the native window. Creation builds the controller
 * at the client area's size, registers the plug-ins and then embeds the view. Messages go to the
 * controller first and reach the base class only when it gives no result.
 */
#include "host_window.h"

#include "embedder_api.h"
#include "plugin_registrant.h"

#include <cstdio>

HostWindow::HostWindow(const EngineSettings &settings)
    : m_settings(settings)
{
}

HostWindow::~HostWindow()
{
    // When the base destructor calls destroy(), onDestroy() no longer resolves to this class, so
    // the controller has to be released here.
    m_controller.reset();
}

bool HostWindow::onCreate()
{
    if (!Win32Window::onCreate())
        return false;

    const RECT frame = clientArea();
    m_controller =
        std::make_unique<ViewController>(frame.right - frame.left, frame.bottom - frame.top, createEngine(m_settings));
    if (!m_controller->engine() || !m_controller->view()) {
        std::fputs("Failed to create view controller.\n", stderr);
        std::fflush(stderr);
        return false;
    }
    registerPlugins(m_controller->engine());
    setChildContent(static_cast<HWND>(embedderApi().viewGetNativeWindow(m_controller->view())));
    return true;
}

void HostWindow::onDestroy()
{
    m_controller.reset();
    Win32Window::onDestroy();
}

LRESULT HostWindow::messageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    if (m_controller) {
        if (const auto result = m_controller->handleTopLevelWindowMessage(
                window, message, static_cast<uintptr_t>(wparam), static_cast<intptr_t>(lparam)))
            return static_cast<LRESULT>(*result);
    }

    if (message == WM_FONTCHANGE && m_controller)
        m_controller->reloadSystemFonts();

    return Win32Window::messageHandler(window, message, wparam, lparam);
}
