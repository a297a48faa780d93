/*
 * The C interface between the VXR host program and the application library
 * (data/app.so). The library implements and exports these functions; the host
 * loads the library at run time and resolves them by name. Only plain C types
 * cross this boundary, so a host built with another compiler (mingw-w64 for
 * Windows) can drive a library built with this one.
 *
 * Unless a function says otherwise, every function is called on the process's
 * main thread, which is also the thread that runs the application.
 */
#ifndef VXR_EMBEDDER_H
#define VXR_EMBEDDER_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

/* The host resolves the functions by name at run time and never links them. */
#if defined(_WIN32)
#if defined(VXR_EMBEDDER_BUILDING)
#define VXR_EMBEDDER_EXPORT __declspec(dllexport)
#else
#define VXR_EMBEDDER_EXPORT
#endif
#else
#define VXR_EMBEDDER_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VxrEngine *VxrEngineRef;
typedef struct VxrMessenger *VxrMessengerRef;
typedef struct VxrViewController *VxrViewControllerRef;
typedef struct VxrView *VxrViewRef;
typedef struct VxrPluginRegistrar *VxrPluginRegistrarRef;
/* A monitor: an HMONITOR on Windows; on Linux a value from vxr_monitor_from_point. */
typedef void *VxrMonitorRef;

/* ------------------------------------------------------------------ engine */

typedef struct VxrEngineSettings {
    /* sizeof(VxrEngineSettings) as the host knows it. */
    size_t struct_size;
    /* Paths are wide texts (UTF-16 on Windows, UTF-32 on Linux). Relative paths
       are taken relative to the folder of the host program. */
    const wchar_t *assets_path;
    /* Accepted for completeness; the library uses the system's ICU data, so the
       file need not exist. */
    const wchar_t *icu_data_path;
    /* The application library whose entry point `vxr_app_main` the view runs. */
    const wchar_t *app_library_path;
    /* Start arguments after the program name, UTF-8; argv may be NULL when
       argc is 0. */
    int argc;
    const char **argv;
} VxrEngineSettings;

/* Starts the GUI toolkit inside the library. NULL when the settings are unusable
   (for example when the application library or its entry point is missing). */
VXR_EMBEDDER_EXPORT VxrEngineRef vxr_engine_create(const VxrEngineSettings *settings);
/* Only for an engine that no view controller has taken over. */
VXR_EMBEDDER_EXPORT void vxr_engine_destroy(VxrEngineRef engine);
VXR_EMBEDDER_EXPORT VxrMessengerRef vxr_engine_get_messenger(VxrEngineRef engine);
/* Makes the running application pick up fonts installed or removed while it runs. */
VXR_EMBEDDER_EXPORT void vxr_engine_reload_system_fonts(VxrEngineRef engine);
/* The registrar through which the plug-in of that name hands its implementation
   to the application. Owned by the engine, the same one for the same name. With
   no engine, prints a line on standard error and returns NULL. */
VXR_EMBEDDER_EXPORT VxrPluginRegistrarRef vxr_engine_get_plugin_registrar(VxrEngineRef engine,
                                                                          const char *plugin_name);

/* --------------------------------------------------------- view controller */

/* Creates the view, width × height physical pixels, and schedules the
   application's entry point to run once the event loop runs (so plug-ins
   registered right after this call are in place when the application starts).
   The controller takes over the engine on this call, also when it fails: a NULL
   result means the engine has been destroyed. */
VXR_EMBEDDER_EXPORT VxrViewControllerRef vxr_view_controller_create(int width, int height,
                                                                    VxrEngineRef engine);
/* Destroys the view, then the engine. */
VXR_EMBEDDER_EXPORT void vxr_view_controller_destroy(VxrViewControllerRef controller);
VXR_EMBEDDER_EXPORT VxrEngineRef vxr_view_controller_get_engine(VxrViewControllerRef controller);
VXR_EMBEDDER_EXPORT VxrViewRef vxr_view_controller_get_view(VxrViewControllerRef controller);
/* Offers a message of the top-level window to the library (Windows). Returns
   non-zero when the library handled it; *result then holds the answer. */
VXR_EMBEDDER_EXPORT int vxr_view_controller_handle_top_level_window_message(
    VxrViewControllerRef controller, void *window, unsigned int message, uintptr_t wparam,
    intptr_t lparam, intptr_t *result);

/* The view's native window: an HWND on Windows, an X11 window id on Linux. */
VXR_EMBEDDER_EXPORT void *vxr_view_get_native_window(VxrViewRef view);

/* ---------------------------------------------------------------- display */

/* The monitor nearest to a point of the desktop in physical pixels (Linux; on
   Windows the host asks the system). */
VXR_EMBEDDER_EXPORT VxrMonitorRef vxr_monitor_from_point(int x, int y);
/* Dots per inch of the monitor; 96 means no scaling. */
VXR_EMBEDDER_EXPORT unsigned int vxr_monitor_get_dpi(VxrMonitorRef monitor);

/* Makes the library's output streams follow standard output and standard error
   after the host has reopened them (for example onto a new console). */
VXR_EMBEDDER_EXPORT void vxr_resync_output_streams(void);

/* --------------------------------------------- Linux: view as main window */

/* Shows the view as the program's main window. Position and size are physical
   pixels; title is UTF-8. */
VXR_EMBEDDER_EXPORT void vxr_view_show_as_main_window(VxrViewRef view, const char *title, int x,
                                                      int y, int width, int height);
/* Runs the event loop until the main window is closed. Returns the loop's exit
   code (0 after a close). */
VXR_EMBEDDER_EXPORT int vxr_run_event_loop(void);

/* ---------------------------------------------------- plug-in registration */

/* Answer to an asynchronous request of the application to a plug-in: ok is
   non-zero on success, otherwise error holds a UTF-8 message. A plug-in answers
   each request exactly once, on the main thread; context is the value the
   application passed with the request. */
typedef void (*VxrCompletionFn)(void *context, int ok, const char *error);

typedef struct VxrAudioPlayer *VxrAudioPlayerRef;

/* Audio playback of local sound files. */
typedef struct VxrAudioPlayerApi {
    size_t struct_size; /* sizeof(VxrAudioPlayerApi) */
    VxrAudioPlayerRef (*create)(void);
    /* Loads the file at a local path (UTF-8); answered when it is ready to play
       or cannot be loaded. */
    void (*set_source)(VxrAudioPlayerRef player, const char *path, VxrCompletionFn done,
                       void *context);
    /* Plays the loaded file once; answered when playback has ended or failed. */
    void (*play)(VxrAudioPlayerRef player, VxrCompletionFn done, void *context);
    /* Stops playback and releases the player; requests still open are answered
       no more. May be called from inside an answer. */
    void (*destroy)(VxrAudioPlayerRef player);
} VxrAudioPlayerApi;

/* Opening addresses with the system's default handler (the web browser). */
typedef struct VxrUrlLauncherApi {
    size_t struct_size; /* sizeof(VxrUrlLauncherApi) */
    /* Non-zero when the system has a handler for the address (UTF-8). */
    int (*can_launch)(const char *url);
    /* Non-zero when the system accepted the request to open the address. */
    int (*launch)(const char *url);
} VxrUrlLauncherApi;

/* What a plug-in can do with its registrar. The tables must stay valid while
   the library runs (plug-ins keep them in static storage). Each function
   returns non-zero when the application accepted the table. */
typedef struct VxrPluginRegistrarVtable {
    size_t struct_size; /* sizeof(VxrPluginRegistrarVtable) */
    int (*provide_audio_player)(VxrPluginRegistrarRef registrar, const VxrAudioPlayerApi *api);
    int (*provide_url_launcher)(VxrPluginRegistrarRef registrar, const VxrUrlLauncherApi *api);
} VxrPluginRegistrarVtable;

/* Plug-ins are not linked against the library; they reach it only through the
   function table at the start of the registrar. */
struct VxrPluginRegistrar {
    const VxrPluginRegistrarVtable *vtable;
};

#define VXR_AUDIO_PLUGIN_NAME "VxrAudioPlugin"
#define VXR_URL_LAUNCHER_PLUGIN_NAME "VxrUrlLauncherPlugin"

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VXR_EMBEDDER_H */
