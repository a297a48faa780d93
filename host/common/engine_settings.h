#pragma once

#include "vxr_embedder.h"

#include <string>
#include <vector>

#if defined(_WIN32)
using NativePath = std::wstring;
#else
using NativePath = std::string;
#endif

// The folder that holds the running program.
NativePath programFolder();

// What the engine is started with.
struct EngineSettings
{
    std::wstring assetsPath;
    std::wstring icuDataPath;
    std::wstring appLibraryPath;
    // The start arguments after the program name, UTF-8.
    std::vector<std::string> arguments;

    // Paths inside the data folder, relative to the program's folder.
    static EngineSettings forDataFolder(const std::wstring &dataFolder);
};

// The C form of the settings; it points into them, so they must outlive it.
class EngineSettingsView
{
public:
    explicit EngineSettingsView(const EngineSettings &settings);
    const VxrEngineSettings *get() const { return &m_settings; }

private:
    std::vector<const char *> m_argv;
    VxrEngineSettings m_settings{};
};
