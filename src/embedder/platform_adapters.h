#pragma once

#include "vxr_embedder.h"

namespace embedder {

// Make the plug-ins' tables the implementations behind the application's
// platform services.
void installAudioPlayer(const VxrAudioPlayerApi *api);
void installUrlLauncher(const VxrUrlLauncherApi *api);

} // namespace embedder
