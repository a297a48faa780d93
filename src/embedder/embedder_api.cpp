// The exported C functions of vxr_embedder.h. The host loads the application
// library and resolves these by name; they turn handles into the objects of
// this folder and back.
#define VXR_EMBEDDER_BUILDING
#include "embedder/engine.h"
#include "embedder/view_controller.h"
#include "vxr_embedder.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdio>
#include <iostream>

#if defined(_WIN32)
#include <windows.h>
#include <io.h>
#endif

using embedder::Engine;
using embedder::View;
using embedder::ViewController;

namespace {

Engine *engineFrom(VxrEngineRef ref)
{
    return reinterpret_cast<Engine *>(ref);
}

VxrEngineRef refFrom(Engine *engine)
{
    return reinterpret_cast<VxrEngineRef>(engine);
}

ViewController *controllerFrom(VxrViewControllerRef ref)
{
    return reinterpret_cast<ViewController *>(ref);
}

View *viewFrom(VxrViewRef ref)
{
    return reinterpret_cast<View *>(ref);
}

void printError(const QString &line)
{
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

} // namespace

extern "C" {

VXR_EMBEDDER_EXPORT VxrEngineRef vxr_engine_create(const VxrEngineSettings *settings)
{
    if (!settings || settings->struct_size < sizeof(VxrEngineSettings)) {
        printError(QStringLiteral("Engine settings missing or incomplete."));
        return nullptr;
    }
    QString error;
    std::unique_ptr<Engine> engine = Engine::create(*settings, &error);
    if (!engine) {
        printError(error);
        return nullptr;
    }
    return refFrom(engine.release());
}

VXR_EMBEDDER_EXPORT void vxr_engine_destroy(VxrEngineRef engine)
{
    delete engineFrom(engine);
}

VXR_EMBEDDER_EXPORT VxrMessengerRef vxr_engine_get_messenger(VxrEngineRef engine)
{
    return engine ? engineFrom(engine)->messenger() : nullptr;
}

VXR_EMBEDDER_EXPORT void vxr_engine_reload_system_fonts(VxrEngineRef engine)
{
    if (engine)
        engineFrom(engine)->reloadSystemFonts();
}

VXR_EMBEDDER_EXPORT VxrPluginRegistrarRef vxr_engine_get_plugin_registrar(VxrEngineRef engine, const char *plugin_name)
{
    if (!engine) {
        printError(QStringLiteral("Cannot get plugin registrar on an engine that isn't running; call Run first."));
        return nullptr;
    }
    return engineFrom(engine)->registrar(plugin_name ? plugin_name : "");
}

VXR_EMBEDDER_EXPORT VxrViewControllerRef vxr_view_controller_create(int width, int height, VxrEngineRef engine)
{
    std::unique_ptr<Engine> owned(engineFrom(engine));
    if (!owned || width <= 0 || height <= 0)
        return nullptr;
    return reinterpret_cast<VxrViewControllerRef>(new ViewController(std::move(owned), width, height));
}

VXR_EMBEDDER_EXPORT void vxr_view_controller_destroy(VxrViewControllerRef controller)
{
    delete controllerFrom(controller);
}

VXR_EMBEDDER_EXPORT VxrEngineRef vxr_view_controller_get_engine(VxrViewControllerRef controller)
{
    return controller ? refFrom(controllerFrom(controller)->engine()) : nullptr;
}

VXR_EMBEDDER_EXPORT VxrViewRef vxr_view_controller_get_view(VxrViewControllerRef controller)
{
    return controller ? reinterpret_cast<VxrViewRef>(controllerFrom(controller)->view()) : nullptr;
}

VXR_EMBEDDER_EXPORT int vxr_view_controller_handle_top_level_window_message(VxrViewControllerRef, void *, unsigned int,
                                                                            uintptr_t, intptr_t, intptr_t *)
{
    // The view is a toolkit window of its own here; no message of the host's
    // window needs its attention.
    return 0;
}

VXR_EMBEDDER_EXPORT void *vxr_view_get_native_window(VxrViewRef view)
{
    return view ? viewFrom(view)->nativeWindow() : nullptr;
}

VXR_EMBEDDER_EXPORT VxrMonitorRef vxr_monitor_from_point(int x, int y)
{
    if (!qGuiApp)
        return nullptr;
    return embedder::screenNearest(QPoint(x, y));
}

#if defined(_WIN32)
namespace {

// GetDpiForMonitor exists from Windows 8.1 on (shcore.dll), so it is looked up.
unsigned int systemMonitorDpi(HMONITOR monitor)
{
    using GetDpiForMonitorFunction = HRESULT(WINAPI *)(HMONITOR, int, UINT *, UINT *);
    static const auto getDpiForMonitor = [] {
        HMODULE shcore = LoadLibraryW(L"shcore.dll");
        return shcore ? reinterpret_cast<GetDpiForMonitorFunction>(
                            reinterpret_cast<void *>(GetProcAddress(shcore, "GetDpiForMonitor")))
                      : nullptr;
    }();
    UINT x = 0;
    UINT y = 0;
    const int effectiveDpi = 0; // MDT_EFFECTIVE_DPI
    if (monitor && getDpiForMonitor && SUCCEEDED(getDpiForMonitor(monitor, effectiveDpi, &x, &y)) && x > 0)
        return x;
    // Older systems: one DPI for the whole desktop.
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? unsigned(dpi) : 96;
}

} // namespace
#endif

VXR_EMBEDDER_EXPORT unsigned int vxr_monitor_get_dpi(VxrMonitorRef monitor)
{
#if defined(_WIN32)
    // Here the monitor is the system's, and the host asks before Qt runs.
    return systemMonitorDpi(static_cast<HMONITOR>(monitor));
#else
    if (!qGuiApp)
        return 96;
    // Only hand back screens that still exist.
    const QList<QScreen *> screens = QGuiApplication::screens();
    QScreen *screen = static_cast<QScreen *>(monitor);
    if (!screens.contains(screen))
        screen = QGuiApplication::primaryScreen();
    return embedder::dotsPerInch(screen);
#endif
}

VXR_EMBEDDER_EXPORT void vxr_resync_output_streams(void)
{
    std::fflush(stdout);
    std::fflush(stderr);
#if defined(_WIN32)
    // The host has opened a console and pointed its own standard streams at it.
    // This library may have a C runtime of its own (always so when built with
    // MSVC): point that runtime's streams at the console too.
    if (GetConsoleWindow()) {
        FILE *reopened = nullptr;
        if (freopen_s(&reopened, "CONOUT$", "w", stdout) != 0)
            _dup2(_fileno(stdout), 1);
        if (freopen_s(&reopened, "CONOUT$", "w", stderr) != 0)
            _dup2(_fileno(stdout), 2);
    }
#endif
    std::ios::sync_with_stdio(true);
    std::cout.clear();
    std::cerr.clear();
}

VXR_EMBEDDER_EXPORT void vxr_view_show_as_main_window(VxrViewRef view, const char *title, int x, int y, int width,
                                                      int height)
{
    if (view)
        viewFrom(view)->showAsMainWindow(QString::fromUtf8(title ? title : ""), QRect(x, y, width, height));
}

VXR_EMBEDDER_EXPORT int vxr_run_event_loop(void)
{
    if (!QCoreApplication::instance())
        return 1;
    return QCoreApplication::exec();
}

} // extern "C"
