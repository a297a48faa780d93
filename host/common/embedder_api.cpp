/*
 * Opens the application library at run time and turns its exported names into typed function
 * pointers. loadEmbedderApi collects them in a local table through resolveAll, and only a complete
 * table is copied to the process-wide one that embedderApi hands out. Loading therefore has to
 * come before the first call through a pointer. Nothing locks the table, so a load must not
 * overlap with its use on another thread.
 */
#include "embedder_api.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// embedderApi() returns a reference to this object, so a reference taken before loading sees the
// pointers once they are filled in.
EmbedderApi g_api;

template <typename Function> bool resolve(void *library, const char *name, Function *slot, std::string *error)
{
#if defined(_WIN32)
    // Through void * because FARPROC's own signature matches none of ours.
    void *address = reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
    void *address = dlsym(library, name);
#endif
    if (!address) {
        *error = std::string("The application library has no function ") + name + ".";
        return false;
    }
    *slot = reinterpret_cast<Function>(address);
    return true;
}

bool resolveAll(void *library, EmbedderApi *api, std::string *error)
{
// One entry gives both the name and the slot: VXR_RESOLVE(vxr_engine_create, engineCreate) looks
// up "vxr_engine_create" and stores it in api->engineCreate. The && chain stops at the first
// missing function, so *error names that one.
#define VXR_RESOLVE(name, slot) resolve(library, #name, &api->slot, error)
    return VXR_RESOLVE(vxr_engine_create, engineCreate) && VXR_RESOLVE(vxr_engine_destroy, engineDestroy) &&
           VXR_RESOLVE(vxr_engine_get_messenger, engineGetMessenger) &&
           VXR_RESOLVE(vxr_engine_reload_system_fonts, engineReloadSystemFonts) &&
           VXR_RESOLVE(vxr_engine_get_plugin_registrar, engineGetPluginRegistrar) &&
           VXR_RESOLVE(vxr_view_controller_create, viewControllerCreate) &&
           VXR_RESOLVE(vxr_view_controller_destroy, viewControllerDestroy) &&
           VXR_RESOLVE(vxr_view_controller_get_engine, viewControllerGetEngine) &&
           VXR_RESOLVE(vxr_view_controller_get_view, viewControllerGetView) &&
           VXR_RESOLVE(vxr_view_controller_handle_top_level_window_message,
                       viewControllerHandleTopLevelWindowMessage) &&
           VXR_RESOLVE(vxr_view_get_native_window, viewGetNativeWindow) &&
           VXR_RESOLVE(vxr_monitor_get_dpi, monitorGetDpi) &&
           VXR_RESOLVE(vxr_resync_output_streams, resyncOutputStreams)
#if !defined(_WIN32)
           && VXR_RESOLVE(vxr_monitor_from_point, monitorFromPoint) &&
           VXR_RESOLVE(vxr_view_show_as_main_window, viewShowAsMainWindow) &&
           VXR_RESOLVE(vxr_run_event_loop, runEventLoop)
#endif
        ;
#undef VXR_RESOLVE
}

} // namespace

#if defined(_WIN32)
bool loadEmbedderApi(const std::wstring &libraryPath, std::string *error)
{
    HMODULE library = LoadLibraryW(libraryPath.c_str());
    if (!library) {
        *error = "Cannot load the application library (error " + std::to_string(GetLastError()) + ").";
        return false;
    }
    // Filled apart from g_api, so a lookup that fails halfway leaves the shared pointers as they
    // were.
    EmbedderApi loaded;
    if (!resolveAll(library, &loaded, error))
        return false;
    g_api = loaded;
    return true;
}
#else
bool loadEmbedderApi(const std::string &libraryPath, std::string *error)
{
    // RTLD_NOW makes undefined functions fail here, where dlerror() can give the reason, instead
    // of at their first call.
    void *library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        *error = std::string("Cannot load the application library: ") + dlerror();
        return false;
    }
    EmbedderApi loaded;
    if (!resolveAll(library, &loaded, error))
        return false;
    g_api = loaded;
    return true;
}
#endif

const EmbedderApi &embedderApi()
{
    return g_api;
}
