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

namespace {

// Ends the process once the window, the engine and the application are gone:
// the database is closed, every file written and renamed. What is skipped is
// the runtime's own teardown, on purpose. Qt's thread pool lets its threads go
// when the application object is destroyed, and QThread::wait() returns as soon
// as a thread's function has returned, before the thread has run its exit
// notifications. In those, winpthreads runs the thread's thread_local
// destructors (Qt's regular expression stacks, after a report) while holding
// its key lock for reading. A pool thread caught there as the process exits
// leaves that lock held, and libstdc++, unloaded after it, deletes its own
// thread-exit key under the same lock for writing: the process then waited
// forever with its window gone, in about one run in ten that wrote a report.
// Ended here, after the C streams are flushed, it ends every time, with the
// same exit code.
[[noreturn]] void endProcess(UINT exitCode)
{
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), exitCode);
    ExitProcess(exitCode); // only if the system refused the above
}

} // namespace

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

    UINT exitCode = EXIT_SUCCESS;
    {
        HostWindow window(settings);
        if (window.create(L"VXR", Win32Window::Point{10, 10}, Win32Window::Size{1280, 720})) {
            window.setQuitOnClose(true);
            MSG message;
            while (GetMessageW(&message, nullptr, 0, 0)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        } else {
            exitCode = EXIT_FAILURE;
        }
    }

    CoUninitialize();
    endProcess(exitCode);
}
