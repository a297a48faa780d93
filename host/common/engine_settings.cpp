/*
 * Finds the folder of the running program and prepares the engine's start settings. forDataFolder
 * builds the wide paths, the caller adds the arguments, and EngineSettingsView exposes both as
 * plain C pointers. These point into the strings of the settings, so changing the settings while a
 * view is in use can leave them dangling.
 */
#include "engine_settings.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <limits.h>
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
const wchar_t kSeparator[] = L"\\";
#else
const wchar_t kSeparator[] = L"/";
#endif

// The name of the assets folder inside the data folder.
const wchar_t kAssetsFolder[] = L"assets";

} // namespace

NativePath programFolder()
{
#if defined(_WIN32)
    std::wstring path(MAX_PATH, L'\0');
    // A result equal to the buffer size means the path was cut off, so the buffer doubles (260,
    // then 520) until it fits. A failed call returns 0, which ends as "." below.
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
#else
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return ".";
    // readlink writes no terminating null, so the length has to come from n.
    const std::string path(buffer, size_t(n));
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
#endif
}

EngineSettings EngineSettings::forDataFolder(const std::wstring &dataFolder)
{
    EngineSettings settings;
    settings.assetsPath = dataFolder + kSeparator + kAssetsFolder;
    settings.icuDataPath = dataFolder + kSeparator + L"icudtl.dat";
    settings.appLibraryPath = dataFolder + kSeparator + L"app.so";
    return settings;
}

EngineSettingsView::EngineSettingsView(const EngineSettings &settings)
{
    // The list is completed before data() is taken below, because growing it could move the array.
    for (const std::string &argument : settings.arguments)
        m_argv.push_back(argument.c_str());
    m_settings.struct_size = sizeof(VxrEngineSettings);
    m_settings.assets_path = settings.assetsPath.c_str();
    m_settings.icu_data_path = settings.icuDataPath.c_str();
    m_settings.app_library_path = settings.appLibraryPath.c_str();
    m_settings.argc = int(m_argv.size());
    m_settings.argv = m_argv.empty() ? nullptr : m_argv.data();
}
