#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

// The pictures, memos and logo of a team server as this computer keeps them:
// a copy in the same layout as this computer's own files (the project storage
// folders, the logo file), filled on demand, which the leak editors, playback
// and the report read as they read this computer's files. On this computer's
// database every call does nothing: the files are the only copy.
namespace media_cache {

// Brings the files of the project `projectId` from the server into its storage
// folder here: those missing here or other than the server's (by size and
// SHA-256), on a worker thread with a connection of its own, each written
// beside and renamed into place. Yields how many files came. Throws
// std::runtime_error saying what to do when the server cannot be reached or a
// file cannot be written.
QCoro::Task<int> fetchProject(QString projectId);
// The same for the logo (yields 1 when it came, 0 when it is here already or
// the server has none).
QCoro::Task<int> fetchLogo();

// fetchProject (or, with an empty id, fetchLogo) for a page that shows the
// files: a failure is printed, not thrown (the files stay missing here; the
// report fetches them again and says what failed). True when files came.
QCoro::Task<bool> refreshCopy(QString projectId);

// The import's step beside a leak's record: its files just copied into the
// project storage folder are written to the server in the transaction that is
// open, so the record and its files are stored, or not, together. `relative`:
// the leak's media paths; `files`: where the same bytes are read (the survey's
// files that were copied, which the copy has just read). Throws DbError.
QCoro::Task<> storeProjectFiles(QString projectId, QStringList relative, QStringList files);

// Another computer wrote or removed these files (paths of the media table):
// they are checked anew at the next fetch, and the notifier tells the pages.
void changedElsewhere(const QStringList &paths);

// Tells the pages that the files of a project (an empty id: the logo) changed
// on the server.
class Notifier : public QObject
{
    Q_OBJECT

signals:
    void filesChanged(const QString &projectId);
    // Files of a project came from the server while fetchProject goes on
    // (about twice a second), so a page can show them before the last one.
    void filesArrived(const QString &projectId);
};
Notifier &notifier();

// Tests: forget which files were found up to date.
void resetForTesting();

} // namespace media_cache
