#pragma once

#include "vxr_embedder.h"

// Registers the audio playback plug-in, then the URL-opening plug-in, each with
// the engine's registrar under its name.
void registerPlugins(VxrEngineRef engine);
