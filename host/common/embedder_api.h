#pragma once

#include "vxr_embedder.h"

#include <string>

// The functions of the application library, resolved by name when it is loaded.
struct EmbedderApi
{
    decltype(&vxr_engine_create) engineCreate = nullptr;
    decltype(&vxr_engine_destroy) engineDestroy = nullptr;
    decltype(&vxr_engine_get_messenger) engineGetMessenger = nullptr;
    decltype(&vxr_engine_reload_system_fonts) engineReloadSystemFonts = nullptr;
    decltype(&vxr_engine_get_plugin_registrar) engineGetPluginRegistrar = nullptr;
    decltype(&vxr_view_controller_create) viewControllerCreate = nullptr;
    decltype(&vxr_view_controller_destroy) viewControllerDestroy = nullptr;
    decltype(&vxr_view_controller_get_engine) viewControllerGetEngine = nullptr;
    decltype(&vxr_view_controller_get_view) viewControllerGetView = nullptr;
    decltype(&vxr_view_controller_handle_top_level_window_message) viewControllerHandleTopLevelWindowMessage = nullptr;
    decltype(&vxr_view_get_native_window) viewGetNativeWindow = nullptr;
    decltype(&vxr_monitor_get_dpi) monitorGetDpi = nullptr;
    decltype(&vxr_resync_output_streams) resyncOutputStreams = nullptr;
#if !defined(_WIN32)
    decltype(&vxr_monitor_from_point) monitorFromPoint = nullptr;
    decltype(&vxr_view_show_as_main_window) viewShowAsMainWindow = nullptr;
    decltype(&vxr_run_event_loop) runEventLoop = nullptr;
#endif
};

// Loads the application library (a path of the platform's own kind) and
// resolves every function. False, with the reason in *error, when the library or
// one of the functions is missing. The library stays loaded until the process ends.
#if defined(_WIN32)
bool loadEmbedderApi(const std::wstring &libraryPath, std::string *error);
#else
bool loadEmbedderApi(const std::string &libraryPath, std::string *error);
#endif

// The process-wide functions; all null until loadEmbedderApi has succeeded.
const EmbedderApi &embedderApi();
