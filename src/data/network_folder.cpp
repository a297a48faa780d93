/*
 * Decides whether a path lies on a network share. holds() asks a test override first, then looks
 * at the path's spelling, and only then queries the system: the drive type on Windows, the file
 * system type elsewhere.
 */
#include "data/network_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#ifdef _WIN32
#include <windows.h>
#endif

namespace network_folder {
namespace {

// Returned by reference so that setCheckForTesting() can replace the one shared function; while it
// is empty, holds() runs the real check.
std::function<bool(const QString &)> &testCheck()
{
    static std::function<bool(const QString &)> check;
    return check;
}

#ifndef _WIN32
// The nearest folder of `path` that exists, for asking the system about it.
QString existingFolder(const QString &path)
{
    QFileInfo info(QFileInfo(path).absolutePath());
    // With only /a existing, /a/b/c.db starts at /a/b and climbs to /a. The last condition ends
    // the loop when a folder is its own parent.
    while (!info.exists() && !info.isRoot() && info.absoluteFilePath() != info.absolutePath())
        info = QFileInfo(info.absolutePath());
    return info.absoluteFilePath();
}
#endif

} // namespace

bool isUncPath(const QString &path)
{
    // Either separator, whatever the system: the rule is the same for paths
    // read on another one.
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // "//?/C:/..." is a long local path, "//?/UNC/server/..." a share.
    if (p.startsWith(QLatin1String("//?/")) || p.startsWith(QLatin1String("//./")))
        return p.mid(4).startsWith(QLatin1String("UNC/"), Qt::CaseInsensitive);
    return p.startsWith(QLatin1String("//")) && p.size() > 2 && p[2] != QLatin1Char('/');
}

bool isNetworkFileSystemType(const QByteArray &type)
{
    const QByteArray t = type.toLower();
    for (const char *network : {"nfs", "nfs4", "cifs", "smb", "smbfs", "smb2", "smb3", "ncpfs", "afs", "9p",
                                "fuse.sshfs", "davfs", "fuse.davfs2", "ceph", "glusterfs", "fuse.glusterfs"}) {
        // Whole names are compared, so "fuse.sshfs" matches but a bare "fuse" does not.
        if (t == network)
            return true;
    }
    return false;
}

bool holds(const QString &path)
{
    if (testCheck())
        return testCheck()(path);
    if (isUncPath(path))
        return true;
#ifdef _WIN32
    const QString absolute = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    if (absolute.size() >= 2 && absolute[1] == QLatin1Char(':')) {
        // GetDriveTypeW expects a root with its trailing backslash, such as "Z:\", not just the
        // drive letter and colon.
        const std::wstring root = absolute.left(2).toStdWString() + L"\\";
        return GetDriveTypeW(root.c_str()) == DRIVE_REMOTE;
    }
    return false;
#else
    const QStorageInfo storage(existingFolder(path));
    return storage.isValid() && isNetworkFileSystemType(storage.fileSystemType());
#endif
}

void setCheckForTesting(std::function<bool(const QString &)> check)
{
    testCheck() = std::move(check);
}

} // namespace network_folder
