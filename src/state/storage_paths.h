#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// Names from a survey that become paths on disk, and the file work of the
// import and the deletion. The two checks of names (checkProjectId,
// checkMediaPath) throw PathRuleError. The file functions block, so the pages
// run them on a worker thread; they never throw: a failure comes back as its
// error text.
namespace storage_paths {

// A project id or media path that would leave its folder.
class PathRuleError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Throws PathRuleError unless `id` is one folder name on every platform: not
// empty, neither "." nor "..", without "/", "\", "<", ">", ":", '"', "|", "?",
// "*" or control characters, not ending with a dot or a space, and none of the
// names Windows keeps for devices (CON, PRN, AUX, NUL, COM1-9, LPT1-9, also
// with an extension).
void checkProjectId(const QString &id);

// The id among `otherIds` that differs from `id` only in letter case. Windows
// gives both one storage folder.
std::optional<QString> caseTwin(const QString &id, const QStringList &otherIds);

// Whether folder names that differ only in letter case are one folder here.
constexpr bool foldersIgnoreCase()
{
#ifdef _WIN32
    return true;
#else
    return false;
#endif
}

// Throws PathRuleError unless `path` is relative (no drive, no leading "/" or
// "\") and none of its parts is "..".
void checkMediaPath(const QString &path);

// The application folder + "/storage/" + the project id.
QString projectStorageFolder(const QString &projectId);

// Creates `folder` with all missing parents.
std::optional<QString> makeFolder(const QString &folder);

// Creates `folder` and the parent of `target` with their missing parents, then
// copies `source` to `target`, replacing a file already there. The copy is
// written beside the target and renamed into place, so a failed copy never
// leaves a half-written file at the target.
std::optional<QString> copyReplacing(const QString &source, const QString &folder, const QString &target);

// copyReplacing in its three steps, for copies whose bytes are copied ahead
// of their turn: the folders, the bytes to `staged` (a file name of the
// caller's own, on the target's file system), and the rename into place. Each
// gives copyReplacing's error text; a failed step removes what it left at
// `staged`.
std::optional<QString> makeTargetFolders(const QString &folder, const QString &target);
std::optional<QString> copyToStaging(const QString &source, const QString &staged, const QString &target);
std::optional<QString> moveStaged(const QString &staged, const QString &source, const QString &target);

// Deletes the folder with everything in it; a missing folder is an error.
std::optional<QString> removeFolder(const QString &folder);

// The whole file as UTF-8 text.
struct TextFile
{
    std::string text;
    QString error; // empty when the file was read
};
TextFile readUtf8File(const QString &path);

} // namespace storage_paths
