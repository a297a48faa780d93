#pragma once

#include "vxr_embedder.h"

#include <string>

namespace embedder {

// What a plug-in holds as its registrar: the C function table, then the
// application's own data. Plug-ins only ever see `base`.
struct PluginRegistrar
{
    // name must outlive the registrar.
    explicit PluginRegistrar(const char *name);
    PluginRegistrar(const PluginRegistrar &) = delete;
    PluginRegistrar &operator=(const PluginRegistrar &) = delete;

    VxrPluginRegistrarRef handle() { return &base; }

    VxrPluginRegistrar base;
    const char *pluginName;
};

// The tables that plug-ins have provided (null until one has).
const VxrAudioPlayerApi *audioPlayerApi();
const VxrUrlLauncherApi *urlLauncherApi();

// Checks a table and makes it the application's implementation. False (with a
// line on standard error naming the plug-in) for a table this library cannot use.
bool provideAudioPlayer(const std::string &pluginName, const VxrAudioPlayerApi *api);
bool provideUrlLauncher(const std::string &pluginName, const VxrUrlLauncherApi *api);

} // namespace embedder
