/*
 * Copies the media rows of one project, or of the logo when the project id is empty, from the team
 * server into files under the app folder, and writes imported files the other way. Every fetch
 * runs through one coroutine, which hands the login and a copy of the table of known files to a
 * worker. The worker compares, downloads and writes over its own connection, then returns its
 * findings, which the coroutine merges into the table. A change reported by another computer drops
 * entries from that table and signals the pages through the notifier.
 */
#include "state/media_cache.h"

#include "data/db_manager.h"
#include "data/media_manager.h"
#include "data/pg_connection.h"
#include "data/table_ops.h"
#include "state/storage.h"
#include "state/storage_paths.h"
#include "utils/console.h"

#include <QCoro/QCoroFuture>

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>
#include <stdexcept>
#include <vector>

namespace media_cache {
namespace {

// A file found (or written) equal to the server's: with the same size and
// time of change it is not hashed again.
struct Known
{
    QByteArray sha256;
    qint64 size = 0;
    QDateTime modified;
};
using KnownFiles = QHash<QString, Known>;

// Keyed by the path as the media table has it, not by the local file name. There is no lock: the
// worker gets a copy and returns new entries in Fetched, so it must not call this itself.
KnownFiles &known()
{
    static KnownFiles files;
    return files;
}

Known knownOf(const QFileInfo &info, const QByteArray &sha256)
{
    return {sha256, info.size(), info.lastModified()};
}

// Streams the file through the hash and gives lowercase hex, the form compared with the server's
// value. A file that cannot be opened or read gives nothing, which equals no hash, so the caller
// downloads it again.
std::optional<QByteArray> sha256OfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return hash.result().toHex();
}

// Where a row of the media table lies here, or nothing for a path that does
// not name a file of `projectId` (or the logo) by the rules of every folder.
std::optional<QString> localFileOf(const QString &appFolder, const QString &projectId, const QString &path)
{
    if (projectId.isEmpty()) {
        if (path != MediaManager::logoPath())
            return std::nullopt;
    } else {
        if (MediaManager::projectOfPath(path) != projectId)
            return std::nullopt;
        // With an empty file name this is just the project's prefix; cutting it off leaves the
        // path relative to the project folder, which is what checkMediaPath judges.
        const QString prefix = MediaManager::projectFilePath(projectId, QString());
        // The rule check reports by throwing. Caught here, a bad row costs only itself and the
        // other rows are still fetched.
        try {
            storage_paths::checkMediaPath(path.mid(prefix.size()));
        } catch (const storage_paths::PathRuleError &) {
            return std::nullopt;
        }
    }
    return appFolder + QLatin1Char('/') + path;
}

// All that the worker hands back. After an error, `known` still lists the files that were finished
// before it.
struct Fetched
{
    int files = 0;
    QString error;
    QStringList skipped; // console lines, printed on the UI thread
    std::vector<std::pair<QString, Known>> known;
};

// On a worker: the rows of the project (or the logo) against the files here.
Fetched fetchOnWorker(DBManager::ServerLogin login, QString appFolder, QString projectId, KnownFiles knownFiles)
{
    Fetched result;
    QElapsedTimer sinceTold;
    sinceTold.start();
    try {
        pg::Connection connection(login.conninfo, login.password);
        for (const MediaManager::Entry &entry : MediaManager::list(connection, projectId)) {
            const std::optional<QString> file = localFileOf(appFolder, projectId, entry.path);
            if (!file) {
                result.skipped << QStringLiteral("Skipped the file \"%1\" of the team server: it names no file of %2")
                                      .arg(entry.path, projectId.isEmpty() ? QStringLiteral("the logo")
                                                                           : QStringLiteral("the project ") + projectId);
                continue;
            }
            const QFileInfo info(*file);
            // The cheap test comes first: a file of 2,000 bytes here and 2,100 on the server is
            // downloaded without being hashed. Only an equal size leads to the known entry, and
            // only without a matching one is the file read for its hash.
            if (info.isFile() && info.size() == entry.size) {
                const auto k = knownFiles.constFind(entry.path);
                if (k != knownFiles.cend() && k->sha256 == entry.sha256 && k->size == info.size()
                    && k->modified == info.lastModified())
                    continue;
                if (sha256OfFile(*file) == entry.sha256) {
                    result.known.emplace_back(entry.path, knownOf(info, entry.sha256));
                    continue;
                }
            }
            // The content is asked for row by row, so one file at a time is held in memory.
            const std::optional<QByteArray> bytes = MediaManager::bytes(connection, entry.path);
            if (!bytes)
                continue; // removed meanwhile
            if (!QDir().mkpath(QFileInfo(*file).absolutePath()))
                throw std::runtime_error(
                    QStringLiteral("Cannot create the folder %1").arg(QFileInfo(*file).absolutePath()).toStdString());
            // Until commit() succeeds the file under the final name stays as it was, so a failed
            // or short write leaves no half picture for a page to read.
            QSaveFile out(*file);
            if (!out.open(QIODevice::WriteOnly) || out.write(*bytes) != bytes->size() || !out.commit())
                throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(*file, out.errorString()).toStdString());
            // Needs a new QFileInfo: `info` was taken before the write and keeps the old size and
            // time.
            result.known.emplace_back(entry.path, knownOf(QFileInfo(*file), entry.sha256));
            ++result.files;
            // Told across threads: the notifier lives on the UI thread, and
            // its receivers there get the signal queued.
            if (!projectId.isEmpty() && sinceTold.elapsed() >= 500) {
                // With files finished at 200, 520 and 700 ms, only the one at 520 is told; the
                // next signal can come from 1020 on. Files after the last signal are covered by
                // the count that fetch yields.
                emit notifier().filesArrived(projectId);
                sinceTold.restart();
            }
        }
    } catch (const std::exception &error) {
        // Kept as text instead of leaving the worker as an exception, so that the entries in
        // `known` reach fetch as well.
        result.error = QString::fromUtf8(error.what());
    }
    return result;
}

QCoro::Task<int> fetch(QString projectId)
{
    const std::optional<DBManager::ServerLogin> login = DBManager::serverLogin();
    if (!login)
        co_return 0;
    const QString appFolder = storage::appFolder();
    // Made here, on the UI thread, before the worker tells through it.
    notifier();
    const Fetched fetched = co_await QtConcurrent::run(&fetchOnWorker, *login, appFolder, projectId, known());
    // Merged before the error is looked at: after a failure halfway, the next try need not hash
    // the finished files again.
    for (const auto &[path, file] : fetched.known)
        known().insert(path, file);
    for (const QString &line : fetched.skipped)
        console::print(line);
    if (!fetched.error.isEmpty()) {
        const QString what = projectId.isEmpty() ? QStringLiteral("The logo") : QStringLiteral("The pictures and memos");
        throw std::runtime_error((what + QStringLiteral(" could not be brought from the team server (") + fetched.error
                                  + QStringLiteral("). Check the connection to the server, then try again."))
                                     .toStdString());
    }
    if (fetched.files > 0)
        console::print(QStringLiteral("Brought %1 file(s) from the team server").arg(fetched.files));
    co_return fetched.files;
}

struct ReadFile
{
    QByteArray bytes;
    QString error;
};

// Gives one entry for each path, in the same order, with a failure noted in the entry, because the
// caller matches the results by index. The contents of all the files are in memory together.
std::vector<ReadFile> readFiles(QStringList paths)
{
    std::vector<ReadFile> files;
    for (const QString &path : paths) {
        ReadFile read;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            read.bytes = file.readAll();
        if (!file.isOpen() || file.error() != QFileDevice::NoError)
            read.error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        files.push_back(std::move(read));
    }
    return files;
}

} // namespace

QCoro::Task<int> fetchProject(QString projectId)
{
    // An empty id would make fetch bring the logo.
    if (projectId.isEmpty())
        co_return 0;
    co_return co_await fetch(projectId);
}

QCoro::Task<int> fetchLogo()
{
    co_return co_await fetch(QString());
}

QCoro::Task<bool> refreshCopy(QString projectId)
{
    try {
        const int brought = co_await fetch(projectId);
        co_return brought > 0;
    } catch (const std::exception &error) {
        console::print(QString::fromUtf8(error.what()));
    }
    co_return false;
}

// relative[i] and files[i] must name the same file. The reading is done on a worker before the
// database is asked for. A read error is thrown only when the loop reaches it, after earlier files
// were put, so the caller's open transaction has to cover the whole call.
QCoro::Task<> storeProjectFiles(QString projectId, QStringList relative, QStringList files)
{
    if (!DBManager::isTeamServer() || relative.isEmpty())
        co_return;
    const std::vector<ReadFile> read = co_await QtConcurrent::run(&readFiles, files);
    Database &db = tableops::require(co_await DBManager::getDB());
    for (qsizetype i = 0; i < relative.size() && size_t(i) < read.size(); ++i) {
        if (!read[size_t(i)].error.isEmpty())
            throw DbError(read[size_t(i)].error.toStdString());
        MediaManager::put(db, projectId, MediaManager::projectFilePath(projectId, relative[i]), read[size_t(i)].bytes);
    }
}

void changedElsewhere(const QStringList &paths)
{
    QStringList projects;
    for (const QString &path : paths) {
        // Without its entry the file is hashed at the next fetch even if its size and time are
        // unchanged.
        known().remove(path);
        // An empty string is the logo and counts as a project here, while no value means that the
        // path belongs to neither and is not signalled. Two paths of one project plus the logo
        // give two signals.
        const std::optional<QString> project =
            path == MediaManager::logoPath() ? std::optional<QString>(QString()) : MediaManager::projectOfPath(path);
        if (project && !projects.contains(*project))
            projects << *project;
    }
    for (const QString &project : projects)
        emit notifier().filesChanged(project);
}

Notifier &notifier()
{
    // Created at the first call and bound to the thread that makes it, which is why fetch calls
    // this before it starts the worker.
    static Notifier n;
    return n;
}

void resetForTesting()
{
    known().clear();
}

} // namespace media_cache
