/* URL-opening plug-in: opens web addresses with the system's default handler. */
#ifndef VXR_URL_LAUNCHER_PLUGIN_H
#define VXR_URL_LAUNCHER_PLUGIN_H

#include "vxr_embedder.h"

#if defined(_WIN32)
#if defined(VXR_URL_LAUNCHER_PLUGIN_BUILDING)
#define VXR_URL_LAUNCHER_PLUGIN_EXPORT __declspec(dllexport)
#else
#define VXR_URL_LAUNCHER_PLUGIN_EXPORT __declspec(dllimport)
#endif
#else
#define VXR_URL_LAUNCHER_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Hands the plug-in's URL launcher to the application. Does nothing without a
   registrar. */
VXR_URL_LAUNCHER_PLUGIN_EXPORT void vxr_url_launcher_plugin_register(VxrPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

#endif /* VXR_URL_LAUNCHER_PLUGIN_H */
