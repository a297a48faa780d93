#pragma once

#include "data/database.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace pg {
class Connection;
}

// The pictures, memos and the logo on a team server, in the table "media"
// (the server's only; this computer's file keeps them as files): one row per
// file under its path relative to the application folder, as it lies on every
// computer ("storage/P1/images/a.jpg", "logo"), with the project it belongs to
// (empty for the logo), its SHA-256 and its bytes. Each computer keeps a copy
// of what it uses in the same layout (state/media_cache.h).
namespace MediaManager {

inline constexpr const char *table = "media";
// Its CREATE TABLE statement (and the index by project).
const std::string &schema();

// The path of a project's file (`relative`: a leak's image1_url, ...) and of
// the logo.
QString projectFilePath(const QString &projectId, const QString &relative);
QString logoPath();
// The project a path of the table belongs to (empty for the logo or a path of
// no project). Never trusts the path: a path that would leave its folder
// belongs to nothing.
std::optional<QString> projectOfPath(const QString &path);
// Whether `path` may be written below the application folder: the logo, or a
// file inside a project's storage folder.
bool isSafePath(const QString &path);

// SHA-256 of the bytes, as lower-case hex.
QByteArray sha256Of(const QByteArray &bytes);

// Writes a file's row (replacing one of the same path) in the caller's
// transaction, and announces it. The server hashes the bytes (on its own
// core, while this program reads the next file). Only on a server. Throws
// DbError.
void put(Database &db, const QString &projectId, const QString &path, const QByteArray &bytes);
// Removes the rows of a project / of one path. Only on a server.
void removeProject(Database &db, const QString &projectId);
void remove(Database &db, const QString &path);

// Reading on a connection of its own (a worker's, so that large files do not
// hold up the program's window).
struct Entry
{
    QString path;
    QByteArray sha256;
    qint64 size = 0;
};
// The files of a project (paths, hashes and sizes, no bytes); with an empty
// id the logo's row, when there is one.
std::vector<Entry> list(pg::Connection &connection, const QString &projectId);
// The bytes of one file; nullopt when the row is gone. Throws DbError.
std::optional<QByteArray> bytes(pg::Connection &connection, const QString &path);

} // namespace MediaManager
