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

#include <cstdio>
#include <string>

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t *, int)
{
    // The application library is loaded first, since the console set-up below
    // asks it to follow the new console. When it cannot be loaded, the engine
    // cannot be created: the window's creation fails with "Failed to create
    // view controller." on standard error and the program ends with exit code 1.
    std::string loadError;
    const bool loaded = loadEmbedderApi(programFolder() + L"\\data\\app.so", &loadError);

    // A program started from a console writes there; one started under a
    // debugger without a console gets a console of its own.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent())
        createAndAttachConsole();
    if (!loaded) {
        std::fprintf(stderr, "%s\n", loadError.c_str());
        std::fflush(stderr);
    }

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
