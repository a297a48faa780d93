#pragma once

#include "embedder/plugin_registrar.h"
#include "vxr_embedder.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QApplication;

namespace embedder {

// The running GUI toolkit and the application library it runs.
class Engine
{
public:
    using EntryPoint = void (*)();

    // Null, with the reason in *error, when the settings name no usable
    // application library.
    static std::unique_ptr<Engine> create(const VxrEngineSettings &settings, QString *error);
    ~Engine();

    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    EntryPoint entryPoint() const { return m_entryPoint; }
    VxrMessengerRef messenger();
    VxrPluginRegistrarRef registrar(const std::string &pluginName);
    void reloadSystemFonts();

private:
    Engine() = default;

    // QApplication keeps references to argc and argv for its whole life.
    int m_argc = 0;
    std::vector<QByteArray> m_arguments;
    std::vector<char *> m_argv;
    std::unique_ptr<QApplication> m_ownApplication;

    void *m_library = nullptr;
    EntryPoint m_entryPoint = nullptr;
    std::map<std::string, std::unique_ptr<PluginRegistrar>> m_registrars;
};

} // namespace embedder
