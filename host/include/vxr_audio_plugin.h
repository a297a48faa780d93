/* Audio playback plug-in: plays local sound files for the application. */
#ifndef VXR_AUDIO_PLUGIN_H
#define VXR_AUDIO_PLUGIN_H

#include "vxr_embedder.h"

#if defined(_WIN32)
#if defined(VXR_AUDIO_PLUGIN_BUILDING)
#define VXR_AUDIO_PLUGIN_EXPORT __declspec(dllexport)
#else
#define VXR_AUDIO_PLUGIN_EXPORT __declspec(dllimport)
#endif
#else
#define VXR_AUDIO_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Hands the plug-in's audio player to the application. Does nothing without a
   registrar. */
VXR_AUDIO_PLUGIN_EXPORT void vxr_audio_plugin_register(VxrPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

#endif /* VXR_AUDIO_PLUGIN_H */
