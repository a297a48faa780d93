// URL-opening plug-in: addresses opened with the system's default handler.
#include "vxr_url_launcher_plugin.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QStandardPaths>
#include <QUrl>

#if defined(Q_OS_WIN)
#include <QFileInfo>
// clang-format off
#include <windows.h>
#include <shlwapi.h>
// clang-format on
#endif

namespace {

QUrl parse(const char *text)
{
    return QUrl(QString::fromUtf8(text ? text : ""), QUrl::StrictMode);
}

bool handlerAvailable(const QUrl &url)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (url.isLocalFile())
        return true;
    // The launchers Qt tries for web addresses on X11 and Wayland desktops.
    for (const char *variable : {"DEFAULT_BROWSER", "BROWSER"}) {
        const QString program = qEnvironmentVariable(variable);
        if (!program.isEmpty() && !QStandardPaths::findExecutable(program).isEmpty())
            return true;
    }
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty();
#elif defined(Q_OS_WIN)
    if (url.isLocalFile())
        return QFileInfo::exists(url.toLocalFile());
    // A scheme has a handler when the registry names a command that opens it
    // (HKEY_CLASSES_ROOT\<scheme>\shell\open\command, or what the user chose).
    const std::wstring scheme = url.scheme().toStdWString();
    DWORD length = 0;
    const HRESULT found = AssocQueryStringW(ASSOCF_IS_PROTOCOL | ASSOCF_NOTRUNCATE, ASSOCSTR_COMMAND, scheme.c_str(),
                                            L"open", nullptr, &length);
    return (found == S_OK || found == S_FALSE) && length > 1;
#else
    Q_UNUSED(url);
    return true;
#endif
}

int canLaunch(const char *text)
{
    const QUrl url = parse(text);
    return url.isValid() && !url.scheme().isEmpty() && handlerAvailable(url) ? 1 : 0;
}

int launch(const char *text)
{
    const QUrl url = parse(text);
    return url.isValid() && !url.scheme().isEmpty() && QDesktopServices::openUrl(url) ? 1 : 0;
}

const VxrUrlLauncherApi kUrlLauncherApi = {sizeof(VxrUrlLauncherApi), &canLaunch, &launch};

} // namespace

extern "C" VXR_URL_LAUNCHER_PLUGIN_EXPORT void vxr_url_launcher_plugin_register(VxrPluginRegistrarRef registrar)
{
    if (registrar)
        registrar->vtable->provide_url_launcher(registrar, &kUrlLauncherApi);
}
