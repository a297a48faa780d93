/*
 * Stores files as rows of the team server's media table and decides which relative paths may name
 * such a file. The writing functions take the shared Database and do nothing when it has no server
 * connection; put() and remove() also announce the path they touched. The reading functions take a
 * server connection directly: list() gives hashes and sizes, and bytes() then fetches the content
 * of a single file.
 */
#include "data/media_manager.h"

#include "data/pg_connection.h"

#include <QCryptographicHash>
#include <QStringList>

#include <libpq-fe.h>

namespace MediaManager {

namespace {

const QString kStorage = QStringLiteral("storage/");

std::string utf8(const QString &text)
{
    return text.toStdString();
}

} // namespace

// Several statements in one string, so it has to be run by a call that accepts more than one,
// which a prepared or parameterised query does not. put() relies on path being the primary key for
// its ON CONFLICT clause.
const std::string &schema()
{
    static const std::string statement = "CREATE TABLE media(\n"
                                         "  project_id TEXT NOT NULL,\n"
                                         "  path       TEXT PRIMARY KEY,\n"
                                         "  sha256     TEXT NOT NULL,\n"
                                         "  bytes      BYTEA NOT NULL\n"
                                         ");\n"
                                         "CREATE INDEX media_project ON media (project_id);\n"
                                         // Photos are compressed already: stored as they are.
                                         "ALTER TABLE media ALTER COLUMN bytes SET STORAGE EXTERNAL;\n";
    return statement;
}

QString projectFilePath(const QString &projectId, const QString &relative)
{
    return kStorage + projectId + QLatin1Char('/') + relative;
}

QString logoPath()
{
    return QStringLiteral("logo");
}

std::optional<QString> projectOfPath(const QString &path)
{
    if (!path.startsWith(kStorage))
        return std::nullopt;
    // "storage/P1/images/a.jpg" splits into P1, images and a.jpg and yields P1; "storage/P1" has
    // one part and yields nothing.
    const QStringList parts = path.mid(kStorage.size()).split(QLatin1Char('/'));
    // The project folder, then at least one name inside it.
    if (parts.size() < 2)
        return std::nullopt;
    for (const QString &part : parts) {
        // An empty part comes from a doubled or trailing slash, and ".." would climb out of the
        // folder. Backslash and colon are refused on every system because Windows reads them as a
        // separator and a drive mark.
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..") || part.contains(QLatin1Char('\\'))
            || part.contains(QLatin1Char(':')))
            return std::nullopt;
    }
    return parts.front();
}

bool isSafePath(const QString &path)
{
    return path == logoPath() || projectOfPath(path).has_value();
}

// The same form as encode(..., 'hex') in put(), so a local file's hash can be compared directly
// with the one list() returns.
QByteArray sha256Of(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

void put(Database &db, const QString &projectId, const QString &path, const QByteArray &bytes)
{
    pg::Connection *server = db.server();
    if (!server)
        return;
    // The same bytes again (a survey imported once more) leave the row as it
    // is. The announcement goes with the row, in one round trip.
    const std::vector<pg::Param> params = {utf8(projectId), utf8(path),
                                           std::string(bytes.constData(), size_t(bytes.size()))};
    // PostgreSQL carries out the INSERT in the WITH part although the SELECT never reads it, so
    // the notification is sent even when the WHERE clause leaves the row alone. Listeners receive
    // it once the transaction commits, with a payload such as "media storage/P1/images/a.jpg". The
    // index 2 counts from zero and marks $3 as binary, so the file's bytes travel unescaped. The
    // statement is prepared once per connection under its name; different SQL under the same name
    // would not take effect there.
    server->runPrepared("vxr_media_put",
                        "WITH written AS (INSERT INTO media (project_id, path, sha256, bytes) "
                        "VALUES ($1, $2, encode(sha256($3), 'hex'), $3) ON CONFLICT (path) DO UPDATE SET "
                        "project_id = excluded.project_id, sha256 = excluded.sha256, bytes = excluded.bytes "
                        "WHERE media.sha256 <> excluded.sha256 OR media.project_id <> excluded.project_id) "
                        "SELECT pg_notify('"
                            + std::string(Database::changeChannel) + "', '" + table + " ' || $2::text)",
                        params, {2});
}

void removeProject(Database &db, const QString &projectId)
{
    // Sends no announcement, unlike remove().
    if (pg::Connection *server = db.server())
        server->run("DELETE FROM media WHERE project_id = $1", {utf8(projectId)});
}

void remove(Database &db, const QString &path)
{
    if (pg::Connection *server = db.server()) {
        server->run("DELETE FROM media WHERE path = $1", {utf8(path)});
        db.announce(table, path);
    }
}

std::vector<Entry> list(pg::Connection &connection, const QString &projectId)
{
    // The logo is looked up by its path, not by an empty project id. octet_length() lets the
    // server report the size without sending the content.
    const pg::Result result = projectId.isEmpty()
                                  ? connection.run("SELECT path, sha256, octet_length(bytes) FROM media WHERE path = $1",
                                                   {utf8(logoPath())})
                                  : connection.run("SELECT path, sha256, octet_length(bytes) FROM media "
                                                   "WHERE project_id = $1 ORDER BY path",
                                                   {utf8(projectId)});
    std::vector<Entry> entries;
    const int rows = PQntuples(result.get());
    entries.reserve(size_t(rows));
    for (int row = 0; row < rows; ++row) {
        Entry entry;
        entry.path = QString::fromUtf8(PQgetvalue(result.get(), row, 0));
        entry.sha256 = QByteArray(PQgetvalue(result.get(), row, 1));
        entry.size = QByteArray(PQgetvalue(result.get(), row, 2)).toLongLong();
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<QByteArray> bytes(pg::Connection &connection, const QString &path)
{
    // The final true asks for a binary result, so the value is the raw file and not PostgreSQL's
    // text form of BYTEA.
    const pg::Result result = connection.run("SELECT bytes FROM media WHERE path = $1", {utf8(path)}, {}, true);
    if (PQntuples(result.get()) == 0)
        return std::nullopt;
    // The length is passed explicitly because a file may contain zero bytes. A stored empty file
    // gives an empty array, not nullopt.
    return QByteArray(PQgetvalue(result.get(), 0, 0), PQgetlength(result.get(), 0, 0));
}

} // namespace MediaManager
