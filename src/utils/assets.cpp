/*
 * Finds the assets folder and reads files from it. Each lookup works the root out again: a folder
 * given to setRoot wins, then "assets" beside the binary holding this code, then data/assets below
 * the executable. A later setRoot therefore takes effect at once, and an empty folder brings the
 * default search back.
 */
#include "utils/assets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace assets {
namespace {

QString &overrideRoot()
{
    // Built on first use, so setRoot works even while other static objects are still being
    // constructed.
    static QString folder;
    return folder;
}

// Folder of the binary that holds this code (app.so, or a test executable).
QString moduleFolder()
{
#if defined(_WIN32)
    HMODULE module = nullptr;
    // The function's own address identifies the module, which finds a library even when another
    // executable loaded it. The reference count stays unchanged, so no handle has to be released.
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&moduleFolder), &module)) {
        wchar_t buffer[MAX_PATH * 4];
        const DWORD n = GetModuleFileNameW(module, buffer, DWORD(std::size(buffer)));
        if (n > 0)
            return QFileInfo(QString::fromWCharArray(buffer, int(n))).absolutePath();
    }
#else
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&moduleFolder), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
#endif
    // Reached when the platform lookup gives no file name.
    return QCoreApplication::applicationDirPath();
}

} // namespace

QString root()
{
    if (!overrideRoot().isEmpty())
        return overrideRoot();
    const QString besideModule = moduleFolder() + QStringLiteral("/assets");
    if (QFileInfo(besideModule).isDir())
        return besideModule;
    // A program in the installation's top folder finds data/assets below it.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data/assets");
}

void setRoot(const QString &folder)
{
    overrideRoot() = folder;
}

QString path(const QString &relative)
{
    return root() + QLatin1Char('/') + relative;
}

QByteArray read(const QString &relative)
{
    QFile file(path(relative));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot read asset %1: %2")
                                     .arg(relative, file.errorString())
                                     .toStdString());
    return file.readAll();
}

} // namespace assets
