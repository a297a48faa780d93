// The VXR program on Linux: the Windows program without its Win32 parts. The
// application library shows the view as the main window and runs the event loop.
#include "embedder_api.h"
#include "engine_settings.h"
#include "plugin_registrant.h"
#include "view_controller.h"

#include <cstdio>
#include <string>

namespace {

// Logical pixels; scaled by the monitor's DPI.
constexpr int kOriginX = 10;
constexpr int kOriginY = 10;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

int failToCreateView()
{
    std::fputs("Failed to create view controller.\n", stderr);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    std::string error;
    if (!loadEmbedderApi(programFolder() + "/data/app.so", &error)) {
        // As on Windows: the reason, then the line of a refused view.
        std::fprintf(stderr, "%s\n", error.c_str());
        return failToCreateView();
    }

    EngineSettings settings = EngineSettings::forDataFolder(L"data");
    for (int i = 1; i < argc; ++i)
        settings.arguments.emplace_back(argv[i]);

    // The toolkit runs inside the library, so the engine comes first: only it
    // knows the monitors.
    VxrEngineRef engine = createEngine(settings);
    if (!engine)
        return failToCreateView();
    const double scale = embedderApi().monitorGetDpi(embedderApi().monitorFromPoint(kOriginX, kOriginY)) / 96.0;
    const int x = int(kOriginX * scale);
    const int y = int(kOriginY * scale);
    const int width = int(kWidth * scale);
    const int height = int(kHeight * scale);

    ViewController controller(width, height, engine);
    if (!controller.engine() || !controller.view())
        return failToCreateView();
    registerPlugins(controller.engine());

    embedderApi().viewShowAsMainWindow(controller.view(), "VXR", x, y, width, height);
    embedderApi().runEventLoop();
    return 0;
}
