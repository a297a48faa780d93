#include "plugin_registrant.h"

#include "embedder_api.h"
#include "vxr_audio_plugin.h"
#include "vxr_url_launcher_plugin.h"

#include <cstdio>

VxrPluginRegistrarRef pluginRegistrar(VxrEngineRef engine, const char *pluginName)
{
    // Answered here, not by the library: the line goes to this program's own
    // standard error, whatever C runtime the library has.
    if (!engine || !embedderApi().engineGetPluginRegistrar) {
        std::fputs("Cannot get plugin registrar on an engine that isn't running; call Run first.\n", stderr);
        std::fflush(stderr);
        return nullptr;
    }
    return embedderApi().engineGetPluginRegistrar(engine, pluginName);
}

void registerPlugins(VxrEngineRef engine)
{
    if (VxrPluginRegistrarRef registrar = pluginRegistrar(engine, VXR_AUDIO_PLUGIN_NAME))
        vxr_audio_plugin_register(registrar);
    if (VxrPluginRegistrarRef registrar = pluginRegistrar(engine, VXR_URL_LAUNCHER_PLUGIN_NAME))
        vxr_url_launcher_plugin_register(registrar);
}
