/*
 * Receives service tables from plug-ins through a C vtable, checks them and installs them behind
 * the application's platform services. A plug-in's call enters a thunk, which recovers the
 * registrar from its handle for the plug-in's name and passes the table to the matching provide
 * function. An accepted table is remembered in a process-wide pointer and handed to the adapters;
 * it is not copied, so it must stay valid afterwards.
 */
#include "embedder/plugin_registrar.h"

#include "embedder/platform_adapters.h"

#include <cstddef>
#include <cstdio>
#include <type_traits>

namespace embedder {
namespace {

const VxrAudioPlayerApi *g_audioPlayerApi = nullptr;
const VxrUrlLauncherApi *g_urlLauncherApi = nullptr;

PluginRegistrar *registrarFrom(VxrPluginRegistrarRef ref)
{
    // `base` is the first member, so the registrar starts where its handle points.
    static_assert(std::is_standard_layout_v<PluginRegistrar> && offsetof(PluginRegistrar, base) == 0);
    return reinterpret_cast<PluginRegistrar *>(ref);
}

void refuse(const std::string &pluginName, const char *what)
{
    std::fprintf(stderr, "Plug-in %s provided an incomplete %s; it is not used.\n", pluginName.c_str(), what);
    std::fflush(stderr);
}

// The C side of provideAudioPlayer: a null registrar gives 0 before it is dereferenced, and the
// bool becomes 1 or 0.
int provideAudioPlayerThunk(VxrPluginRegistrarRef registrar, const VxrAudioPlayerApi *api)
{
    return registrar && provideAudioPlayer(registrarFrom(registrar)->pluginName, api) ? 1 : 0;
}

int provideUrlLauncherThunk(VxrPluginRegistrarRef registrar, const VxrUrlLauncherApi *api)
{
    return registrar && provideUrlLauncher(registrarFrom(registrar)->pluginName, api) ? 1 : 0;
}

const VxrPluginRegistrarVtable kRegistrarVtable = {
    sizeof(VxrPluginRegistrarVtable),
    &provideAudioPlayerThunk,
    &provideUrlLauncherThunk,
};

} // namespace

PluginRegistrar::PluginRegistrar(const char *name)
    : base{&kRegistrarVtable}
    , pluginName(name)
{
}

const VxrAudioPlayerApi *audioPlayerApi()
{
    return g_audioPlayerApi;
}

const VxrUrlLauncherApi *urlLauncherApi()
{
    return g_urlLauncherApi;
}

bool provideAudioPlayer(const std::string &pluginName, const VxrAudioPlayerApi *api)
{
    // The size is tested before the function pointers, because a shorter table may end before
    // those fields. A larger table passes.
    if (!api || api->struct_size < sizeof(VxrAudioPlayerApi) || !api->create || !api->set_source || !api->play ||
        !api->destroy) {
        refuse(pluginName, "audio player");
        return false;
    }
    // A later valid table replaces this one, while a refused table leaves the earlier one in
    // place.
    g_audioPlayerApi = api;
    installAudioPlayer(api);
    return true;
}

bool provideUrlLauncher(const std::string &pluginName, const VxrUrlLauncherApi *api)
{
    if (!api || api->struct_size < sizeof(VxrUrlLauncherApi) || !api->can_launch || !api->launch) {
        refuse(pluginName, "URL launcher");
        return false;
    }
    g_urlLauncherApi = api;
    installUrlLauncher(api);
    return true;
}

} // namespace embedder
