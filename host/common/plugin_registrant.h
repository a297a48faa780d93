#pragma once

#include "vxr_embedder.h"

// The engine's registrar for the plug-in of that name. Without an engine, a
// line on standard error and null.
VxrPluginRegistrarRef pluginRegistrar(VxrEngineRef engine, const char *pluginName);

// Registers the audio playback plug-in, then the URL-opening plug-in, each with
// the engine's registrar under its name.
void registerPlugins(VxrEngineRef engine);
