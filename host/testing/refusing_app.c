/* Test double of the application library: it starts an engine but refuses to
   make a view, as a library does that cannot show the application. */
#include "vxr_embedder.h"

#include <stdio.h>

/* Only the address of this variable is used, as an engine handle that is not null; its value is
   neither read nor written. */
static int engine_token;

VxrEngineRef vxr_engine_create(const VxrEngineSettings *settings)
{
    (void)settings;
    /* Each call hands out the same handle, so two engines made here cannot be told apart. */
    return (VxrEngineRef)&engine_token;
}

/* Nothing to release: the handle points at static storage, so it stays valid even after this call. */
void vxr_engine_destroy(VxrEngineRef engine) { (void)engine; }

VxrMessengerRef vxr_engine_get_messenger(VxrEngineRef engine)
{
    (void)engine;
    return NULL;
}

void vxr_engine_reload_system_fonts(VxrEngineRef engine) { (void)engine; }

VxrPluginRegistrarRef vxr_engine_get_plugin_registrar(VxrEngineRef engine, const char *plugin_name)
{
    (void)engine;
    (void)plugin_name;
    return NULL;
}

/* The refusal itself: null for every size and engine. The engine is not touched, so destroying it
   stays with the caller. */
VxrViewControllerRef vxr_view_controller_create(int width, int height, VxrEngineRef engine)
{
    (void)width;
    (void)height;
    (void)engine;
    return NULL;
}

void vxr_view_controller_destroy(VxrViewControllerRef controller) { (void)controller; }

VxrEngineRef vxr_view_controller_get_engine(VxrViewControllerRef controller)
{
    (void)controller;
    return NULL;
}

VxrViewRef vxr_view_controller_get_view(VxrViewControllerRef controller)
{
    (void)controller;
    return NULL;
}

int vxr_view_controller_handle_top_level_window_message(VxrViewControllerRef controller, void *window,
                                                        unsigned int message, uintptr_t wparam,
                                                        intptr_t lparam, intptr_t *result)
{
    (void)controller, (void)window, (void)message, (void)wparam, (void)lparam, (void)result;
    /* `result` is left unwritten, so a caller must not read it after this 0. */
    return 0;
}

void *vxr_view_get_native_window(VxrViewRef view)
{
    (void)view;
    return NULL;
}

VxrMonitorRef vxr_monitor_from_point(int x, int y)
{
    (void)x, (void)y;
    return NULL;
}

unsigned int vxr_monitor_get_dpi(VxrMonitorRef monitor)
{
    (void)monitor;
    /* 96 gives a scale of 96 / 96.0 = 1, so a window of 1280 by 720 keeps that size. */
    return 96;
}

void vxr_resync_output_streams(void) { fflush(stdout); }

void vxr_view_show_as_main_window(VxrViewRef view, const char *title, int x, int y, int width, int height)
{
    (void)view, (void)title, (void)x, (void)y, (void)width, (void)height;
}

/* Returns at once without waiting for any event. */
int vxr_run_event_loop(void) { return 0; }
