// URL-opening plug-in: addresses opened with the system's default handler.
#include "vxr_url_launcher_plugin.h"

#include <QByteArray>
#include <QDesktopServices>
#include <QStandardPaths>
#include <QUrl>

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
