#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Where the database may use SQLite's write-ahead log. The log keeps its index
// in shared memory, which file sharing over a network does not provide, so a
// database on a network share (often a redirected Documents folder) uses the
// rollback journal instead.
namespace network_folder {

// A UNC path: \\server\share\... or //server/share/...
bool isUncPath(const QString &path);

// File system types of network shares as the system names them (nfs, cifs, ...).
bool isNetworkFileSystemType(const QByteArray &type);

// Whether the file at `path` (it need not exist yet) lies on a network share:
// a UNC path, a mapped network drive (Windows), or a network file system.
bool holds(const QString &path);

// Tests decide for holds(); an empty function restores the real check.
void setCheckForTesting(std::function<bool(const QString &)> check);

} // namespace network_folder
