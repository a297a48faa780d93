/*
 * A small Windows program the Windows tests run beside VXR.exe under wine, to
 * ask the system what a user would see and to do what a user would do:
 *
 *   win_probe rect TITLE          outer and client rectangle of the top-level
 *                                 window TITLE: "x y width height cx cy cw ch"
 *   win_probe wait TITLE SECONDS  waits until a window TITLE exists (exit 1 if not)
 *   win_probe close TITLE         asks the window to close, as its close box does
 *   win_probe can-launch URL      what the URL plug-in beside it answers for URL
 *
 * Titles and addresses are UTF-8. Not shipped.
 */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vxr_embedder.h"

static wchar_t *wide(const char *text)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, NULL, 0);
    wchar_t *result = (wchar_t *)calloc((size_t)n + 1, sizeof(wchar_t));
    MultiByteToWideChar(CP_UTF8, 0, text, -1, result, n);
    return result;
}

static HWND find(const char *title)
{
    wchar_t *name = wide(title);
    HWND window = FindWindowW(NULL, name);
    free(name);
    return window;
}

static const VxrUrlLauncherApi *g_launcher;

static int provideAudio(VxrPluginRegistrarRef registrar, const VxrAudioPlayerApi *api)
{
    (void)registrar;
    (void)api;
    return 1;
}

static int provideUrl(VxrPluginRegistrarRef registrar, const VxrUrlLauncherApi *api)
{
    (void)registrar;
    g_launcher = api;
    return 1;
}

static int canLaunch(const char *url)
{
    HMODULE plugin = LoadLibraryW(L"vxr_url_launcher_plugin.dll");
    if (!plugin) {
        fprintf(stderr, "cannot load vxr_url_launcher_plugin.dll (error %lu)\n", GetLastError());
        return 2;
    }
    typedef void (*Register)(VxrPluginRegistrarRef);
    Register registerPlugin =
        (Register)(void (*)(void))GetProcAddress(plugin, "vxr_url_launcher_plugin_register");
    if (!registerPlugin) {
        fprintf(stderr, "the plug-in has no registration function\n");
        return 2;
    }
    static const VxrPluginRegistrarVtable vtable = {sizeof(VxrPluginRegistrarVtable), provideAudio, provideUrl};
    struct VxrPluginRegistrar registrar = {&vtable};
    registerPlugin(&registrar);
    if (!g_launcher) {
        fprintf(stderr, "the plug-in provided no launcher\n");
        return 2;
    }
    printf("%d\n", g_launcher->can_launch(url));
    return 0;
}

int main(int argc, char **argv)
{
    if (argc >= 3 && strcmp(argv[1], "rect") == 0) {
        HWND window = find(argv[2]);
        RECT outer, client;
        POINT origin = {0, 0};
        if (!window || !GetWindowRect(window, &outer) || !GetClientRect(window, &client) ||
            !ClientToScreen(window, &origin))
            return 1;
        printf("%ld %ld %ld %ld %ld %ld %ld %ld\n", outer.left, outer.top, outer.right - outer.left,
               outer.bottom - outer.top, origin.x, origin.y, client.right, client.bottom);
        return 0;
    }
    if (argc >= 4 && strcmp(argv[1], "wait") == 0) {
        const int tenths = atoi(argv[3]) * 10;
        for (int i = 0; i < tenths; ++i) {
            if (find(argv[2]))
                return 0;
            Sleep(100);
        }
        return 1;
    }
    if (argc >= 3 && strcmp(argv[1], "close") == 0) {
        HWND window = find(argv[2]);
        return window && PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    if (argc >= 3 && strcmp(argv[1], "can-launch") == 0)
        return canLaunch(argv[2]);
    fprintf(stderr, "usage: win_probe rect|wait|close|can-launch ...\n");
    return 2;
}
