#pragma once

#include "engine_settings.h"
#include "view_controller.h"
#include "win32_window.h"

#include <memory>

// The main window: runs the application library's view as its content.
class HostWindow : public Win32Window
{
public:
    explicit HostWindow(const EngineSettings &settings);
    ~HostWindow() override;

protected:
    LRESULT messageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;
    bool onCreate() override;
    void onDestroy() override;

private:
    EngineSettings m_settings;
    std::unique_ptr<ViewController> m_controller;
};
