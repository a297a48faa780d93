// The VXR program on Windows: prepares the process, opens the main window with
// the application library inside and runs the message loop.
#include "embedder_api.h"
#include "engine_settings.h"
#include "host_window.h"
#include "utils.h"

// clang-format off
#include <windows.h>
#include <objbase.h>
// clang-format on

#include <string>

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t *, int)
{
    // The library stands in for a DLL of the import table: without it the
    // program cannot start, and the system would say so in a message box.
    std::string error;
    if (!loadEmbedderApi(programFolder() + L"\\data\\app.so", &error)) {
        const std::wstring text(error.begin(), error.end());
        MessageBoxW(nullptr, text.c_str(), L"VXR", MB_OK | MB_ICONERROR);
        return EXIT_FAILURE;
    }

    // A program started from a console writes there; one started under a
    // debugger without a console gets a console of its own.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        createAndAttachConsole();

    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineSettings settings = EngineSettings::forDataFolder(L"data");
    settings.arguments = commandLineArguments();

    HostWindow window(settings);
    if (!window.create(L"VXR", Win32Window::Point{10, 10}, Win32Window::Size{1280, 720}))
        return EXIT_FAILURE;
    window.setQuitOnClose(true);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CoUninitialize();
    return EXIT_SUCCESS;
}
