#include "plugin_registrant.h"

#include "embedder_api.h"
#include "vxr_audio_plugin.h"
#include "vxr_url_launcher_plugin.h"

void registerPlugins(VxrEngineRef engine)
{
    vxr_audio_plugin_register(embedderApi().engineGetPluginRegistrar(engine, VXR_AUDIO_PLUGIN_NAME));
    vxr_url_launcher_plugin_register(embedderApi().engineGetPluginRegistrar(engine, VXR_URL_LAUNCHER_PLUGIN_NAME));
}
