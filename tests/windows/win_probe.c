/*
 * A small Windows program the Windows tests run beside VXR.exe under wine, to
 * ask the system what a user would see and to do what a user would do:
 *
 *   win_probe rect TITLE          outer and client rectangle of the top-level
 *                                 window TITLE: "x y width height cx cy cw ch"
 *   win_probe wait TITLE SECONDS  waits until a window TITLE exists (exit 1 if not)
 *   win_probe close TITLE         asks the window to close, as its close box does
 *   win_probe can-launch URL      what the URL plug-in beside it answers for URL
 *   win_probe use-font FACE       makes FACE the font of the system's texts
 *                                 (captions, menus, messages, status, icons),
 *                                 kept in the prefix's registry
 *   win_probe fonts [FACE...]     the faces the system gives for its message
 *                                 font and for each FACE asked for, one
 *                                 "asked<TAB>given" line each, then one
 *                                 "family<TAB>name" line per font family
 *   win_probe shortcut LNK        the path a shortcut file (.lnk) starts, as
 *                                 the shell reads it
 *
 * Titles and addresses are UTF-8; a shortcut's path is any Windows path. Not shipped.
 */
#define COBJMACROS
#include <windows.h>
#include <wchar.h>
#include <shlobj.h>
#include <shellapi.h>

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

struct Search
{
    const wchar_t *title;
    HWND found;
};

static BOOL CALLBACK visibleTitled(HWND window, LPARAM param)
{
    struct Search *search = (struct Search *)param;
    wchar_t text[256];
    if (!IsWindowVisible(window) || GetWindowTextW(window, text, 256) <= 0 || wcscmp(text, search->title) != 0)
        return TRUE;
    search->found = window;
    return FALSE;
}

/* The visible top-level window of that title, the topmost when several. A
   program may also hold hidden top-level windows of the same title (seen
   under wine: a hidden frameless one of the view's size, centred on the
   screen, now and then found before the main window), which a user never
   sees and a test must not find. */
static HWND find(const char *title)
{
    wchar_t *name = wide(title);
    struct Search search = {name, NULL};
    EnumWindows(visibleTitled, (LPARAM)&search);
    free(name);
    return search.found;
}

static void printUtf8(const wchar_t *text)
{
    char buffer[4 * LF_FACESIZE + 1];
    if (!WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, (int)sizeof(buffer), NULL, NULL))
        buffer[0] = 0;
    fputs(buffer, stdout);
}

static int useFont(const char *face)
{
    wchar_t *name = wide(face);
    NONCLIENTMETRICSW metrics;
    LOGFONTW icons;
    metrics.cbSize = sizeof(metrics);
    int ok = SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)
             && SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(icons), &icons, 0);
    if (ok) {
        LOGFONTW *fonts[] = {&metrics.lfCaptionFont, &metrics.lfSmCaptionFont, &metrics.lfMenuFont,
                             &metrics.lfStatusFont, &metrics.lfMessageFont, &icons};
        for (size_t i = 0; i < sizeof(fonts) / sizeof(fonts[0]); ++i) {
            memset(fonts[i]->lfFaceName, 0, sizeof(fonts[i]->lfFaceName));
            wcsncpy(fonts[i]->lfFaceName, name, LF_FACESIZE - 1);
        }
        const UINT flags = SPIF_UPDATEINIFILE | SPIF_SENDCHANGE;
        ok = SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof(metrics), &metrics, flags)
             && SystemParametersInfoW(SPI_SETICONTITLELOGFONT, sizeof(icons), &icons, flags);
    }
    free(name);
    if (!ok)
        fprintf(stderr, "the system fonts could not be set (error %lu)\n", GetLastError());
    return ok ? 0 : 1;
}

/* The family of the font file GDI selects for a font as a program asks for it
   (GetTextFace would answer a substitute's name). */
static void printGiven(HDC dc, const LOGFONTW *asked)
{
    wchar_t given[LF_FACESIZE] = L"";
    HFONT font = CreateFontIndirectW(asked);
    HGDIOBJ before = SelectObject(dc, font);
    const UINT size = GetOutlineTextMetricsW(dc, 0, NULL);
    OUTLINETEXTMETRICW *metrics = size ? (OUTLINETEXTMETRICW *)calloc(1, size) : NULL;
    if (metrics && GetOutlineTextMetricsW(dc, size, metrics))
        wcsncpy(given, (const wchar_t *)((const char *)metrics + (size_t)metrics->otmpFamilyName), LF_FACESIZE - 1);
    else
        GetTextFaceW(dc, LF_FACESIZE, given);
    free(metrics);
    SelectObject(dc, before);
    DeleteObject(font);
    printUtf8(asked->lfFaceName);
    putchar('\t');
    printUtf8(given);
    putchar('\n');
}

static int CALLBACK printFamily(const LOGFONTW *font, const TEXTMETRICW *metric, DWORD type, LPARAM seen)
{
    (void)metric;
    (void)type;
    /* Each family comes once per character set; print it once. */
    wchar_t *names = (wchar_t *)seen;
    const size_t length = wcslen(font->lfFaceName);
    for (const wchar_t *at = names; *at; at += wcslen(at) + 1)
        if (wcscmp(at, font->lfFaceName) == 0)
            return 1;
    wchar_t *end = names;
    while (*end)
        end += wcslen(end) + 1;
    if ((size_t)(end - names) + length + 2 > 65536)
        return 1;
    wcscpy(end, font->lfFaceName);
    end[length + 1] = 0;
    fputs("family\t", stdout);
    printUtf8(font->lfFaceName);
    putchar('\n');
    return 1;
}

static int listFonts(int count, char **faces)
{
    NONCLIENTMETRICSW metrics;
    metrics.cbSize = sizeof(metrics);
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        return 1;
    HDC dc = GetDC(NULL);
    printGiven(dc, &metrics.lfMessageFont);
    for (int i = 0; i < count; ++i) {
        LOGFONTW asked = metrics.lfMessageFont;
        wchar_t *name = wide(faces[i]);
        memset(asked.lfFaceName, 0, sizeof(asked.lfFaceName));
        wcsncpy(asked.lfFaceName, name, LF_FACESIZE - 1);
        free(name);
        printGiven(dc, &asked);
    }
    LOGFONTW all;
    memset(&all, 0, sizeof(all));
    all.lfCharSet = DEFAULT_CHARSET;
    wchar_t *seen = (wchar_t *)calloc(65536, sizeof(wchar_t));
    EnumFontFamiliesExW(dc, &all, printFamily, (LPARAM)seen, 0);
    free(seen);
    ReleaseDC(NULL, dc);
    return 0;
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

static int shortcutTarget(void)
{
    /* The path as given, in UTF-16: the ANSI argv cannot hold every name. */
    int count = 0;
    wchar_t **args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!args || count < 3)
        return 2;
    HRESULT result = CoInitialize(NULL);
    IShellLinkW *link = NULL;
    IPersistFile *file = NULL;
    wchar_t target[MAX_PATH] = L"";
    if (SUCCEEDED(result))
        result = CoCreateInstance(&CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, &IID_IShellLinkW, (void **)&link);
    if (SUCCEEDED(result))
        result = IShellLinkW_QueryInterface(link, &IID_IPersistFile, (void **)&file);
    if (SUCCEEDED(result))
        result = IPersistFile_Load(file, args[2], STGM_READ);
    /* The item list, which holds every folder's long name, rather than the
       path beside it that may hold only the ANSI one. */
    LPITEMIDLIST items = NULL;
    if (SUCCEEDED(result))
        result = IShellLinkW_GetIDList(link, &items);
    if (result == S_OK && !SHGetPathFromIDListW(items, target))
        result = E_FAIL;
    CoTaskMemFree(items);
    if (file)
        IPersistFile_Release(file);
    if (link)
        IShellLinkW_Release(link);
    LocalFree(args);
    if (result != S_OK) {
        fprintf(stderr, "the shortcut could not be read (0x%08lx)\n", (unsigned long)result);
        return 1;
    }
    char utf8[4 * MAX_PATH];
    WideCharToMultiByte(CP_UTF8, 0, target, -1, utf8, (int)sizeof(utf8), NULL, NULL);
    puts(utf8);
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
    if (argc >= 3 && strcmp(argv[1], "use-font") == 0)
        return useFont(argv[2]);
    if (argc >= 2 && strcmp(argv[1], "fonts") == 0)
        return listFonts(argc - 2, argv + 2);
    if (argc >= 3 && strcmp(argv[1], "shortcut") == 0)
        return shortcutTarget();
    fprintf(stderr, "usage: win_probe rect|wait|close|can-launch|use-font|fonts ...\n");
    return 2;
}
