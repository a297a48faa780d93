/*
 * Loads the application library, finds its entry point and makes sure a Qt application object
 * exists. create() goes in that order and, when a library step fails, fills *error and returns
 * null. The destructor goes the other way: registrars, then the application object if this engine
 * made it, then the library. While it lives, the engine hands out its messenger and one registrar
 * per plugin name.
 */
#include "embedder/engine.h"

#include "utils/assets.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QWidget>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace embedder {
namespace {

QString fromWide(const wchar_t *text)
{
    // Settings may leave a path null; it becomes an empty text, which the callers treat as not
    // given.
    return text ? QString::fromWCharArray(text) : QString();
}

QString programFilePath()
{
#if defined(_WIN32)
    wchar_t buffer[MAX_PATH * 4];
    // A null module asks for the running program's own file, not for the library this code may be
    // in.
    const DWORD n = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
    return QString::fromWCharArray(buffer, int(n));
#else
    // Linux keeps this link to the running program's file.
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
#endif
}

// Relative settings paths are relative to the host program, not to the working
// folder: the program may be started from anywhere.
QString resolve(const QString &path)
{
    // An empty path stays empty, so that create() can tell none was given; joined below, it would
    // turn into the program's folder.
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    // For a program /opt/app/host, the path "../lib/x.so" becomes /opt/lib/x.so.
    return QDir::cleanPath(QFileInfo(programFilePath()).absolutePath() + QLatin1Char('/') +
                           QDir::fromNativeSeparators(path));
}

} // namespace

std::unique_ptr<Engine> Engine::create(const VxrEngineSettings &settings, QString *error)
{
    // Owned from the start, so each early return below runs the destructor, which unloads a
    // library already loaded.
    std::unique_ptr<Engine> engine(new Engine);

    const QString libraryPath = resolve(fromWide(settings.app_library_path));
    if (libraryPath.isEmpty()) {
        *error = QStringLiteral("No application library given.");
        return nullptr;
    }
#if defined(_WIN32)
    HMODULE library = LoadLibraryW(reinterpret_cast<const wchar_t *>(libraryPath.utf16()));
    if (!library) {
        *error =
            QStringLiteral("Cannot load the application library %1 (error %2).")
                .arg(libraryPath, QString::number(GetLastError()));
        return nullptr;
    }
    engine->m_library = library;
    engine->m_entryPoint = reinterpret_cast<EntryPoint>(GetProcAddress(library, "vxr_app_main"));
#else
    // The host has normally loaded this very file already; this only finds it again.
    engine->m_library = dlopen(QFile::encodeName(libraryPath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!engine->m_library) {
        *error = QStringLiteral("Cannot load the application library: %1").arg(QString::fromLocal8Bit(dlerror()));
        return nullptr;
    }
    engine->m_entryPoint = reinterpret_cast<EntryPoint>(dlsym(engine->m_library, "vxr_app_main"));
#endif
    if (!engine->m_entryPoint) {
        *error = QStringLiteral("The application library %1 has no entry point vxr_app_main.").arg(libraryPath);
        return nullptr;
    }

    // When the host already has an application object, it is used as it is: m_ownApplication stays
    // empty and the destructor leaves the host's object alone.
    if (!QCoreApplication::instance()) {
        // The program's path goes first, where Qt expects argument 0. Two host arguments thus give
        // an m_argc of 3 and an m_argv of 4 entries, the last one null.
        engine->m_arguments.push_back(QFile::encodeName(programFilePath()));
        for (int i = 0; i < settings.argc && settings.argv; ++i)
            engine->m_arguments.emplace_back(settings.argv[i] ? settings.argv[i] : "");
        // m_argv points into the buffers of m_arguments, and QApplication keeps using m_argc and
        // m_argv after its constructor. All three are therefore members and must stay unchanged
        // while the application object lives.
        for (QByteArray &argument : engine->m_arguments)
            engine->m_argv.push_back(argument.data());
        engine->m_argv.push_back(nullptr);
        engine->m_argc = int(engine->m_arguments.size());
        engine->m_ownApplication = std::make_unique<QApplication>(engine->m_argc, engine->m_argv.data());
    }

    const QString assetsPath = resolve(fromWide(settings.assets_path));
    // A missing folder is no error: the assets root is then left as it was.
    if (!assetsPath.isEmpty() && QFileInfo(assetsPath).isDir())
        assets::setRoot(assetsPath);

    return engine;
}

Engine::~Engine()
{
    // The library goes last, because objects still alive could need code from it.
    m_registrars.clear();
    m_ownApplication.reset();
#if defined(_WIN32)
    if (m_library)
        FreeLibrary(static_cast<HMODULE>(m_library));
#else
    if (m_library)
        dlclose(m_library);
#endif
}

VxrMessengerRef Engine::messenger()
{
    // Nothing is sent through the messenger; the handle only names the engine.
    return reinterpret_cast<VxrMessengerRef>(this);
}

VxrPluginRegistrarRef Engine::registrar(const std::string &pluginName)
{
    // try_emplace() leaves an existing entry alone, so a second request for a name gives the same
    // registrar. A new one gets the map's own key text, which, unlike the parameter, outlives this
    // call.
    auto [it, inserted] = m_registrars.try_emplace(pluginName);
    if (inserted)
        it->second = std::make_unique<PluginRegistrar>(it->first.c_str());
    return it->second->handle();
}

void Engine::reloadSystemFonts()
{
    // Qt offers no public way to rescan the font folders; what it can do is have
    // every widget resolve its font again, as after a change of the application font.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // sendEvent() delivers at once and does not take ownership, so one event on the stack can
    // serve the application and then each widget in turn.
    QEvent change(QEvent::ApplicationFontChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    for (QWidget *widget : QApplication::allWidgets())
        QCoreApplication::sendEvent(widget, &change);
}

} // namespace embedder
