/*
 * Checks names that come from a survey before they become paths, and does the blocking file work
 * with them. The checks throw, while the file functions return an error text, or nothing on
 * success. A copy passes through three steps: the folders are made, the bytes go to a staged file,
 * and a rename puts that file at the target. The steps can be called one by one or together
 * through copyReplacing, and the order matters, because neither the copy nor the rename creates a
 * folder.
 */
#include "state/storage_paths.h"

#include "state/storage.h"
#include "utils/windows_names.h"

#include <QFile>
#include <QStringDecoder>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace storage_paths {
namespace {

fs::path fsPath(const QString &path)
{
#ifdef _WIN32
    // Windows paths are wide strings; a narrow one would be read in the system's code page and
    // could lose letters.
    return fs::path(path.toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

QString quoted(const QString &value)
{
    return QLatin1Char('"') + value + QLatin1Char('"');
}

QString systemText(const std::error_code &code)
{
    return QString::fromLocal8Bit(code.message());
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// The text of a copy that failed; what it left at `staged` goes.
QString failedCopy(const QString &source, const QString &target, const std::error_code &code, const fs::path &staged)
{
    // The clean-up has its own error code, so its outcome cannot hide the error that is reported.
    std::error_code ignored;
    fs::remove(staged, ignored);
    return QStringLiteral("Cannot copy ") + source + QStringLiteral(" to ") + target + QStringLiteral(": ")
           + systemText(code);
}

} // namespace

void checkProjectId(const QString &id)
{
    // The same rules on every platform: a survey imported here must stay
    // importable on Windows, where the program's users are.
    if (id.isEmpty())
        throw PathRuleError("The project id is empty; it must be a folder name");
    // As the last part of a path these would mean the folder that holds all projects, or its
    // parent, and not a folder of the project's own.
    if (id == QLatin1String(".") || id == QLatin1String(".."))
        throw PathRuleError(("The project id " + quoted(id) + " is not a folder name").toStdString());
    for (const QChar c : id) {
        // A tab (0x09) is refused here; a space (0x20) passes, and is refused only at the end of
        // the id, further down.
        if (c.unicode() < 0x20)
            throw PathRuleError(("The project id " + quoted(id) + " holds a control character, which a folder "
                                 "name cannot hold")
                                    .toStdString());
        if (windows_names::isForbidden(c))
            throw PathRuleError(("The project id " + quoted(id) + " holds \"" + c
                                 + "\", which a folder name cannot hold")
                                    .toStdString());
    }
    if (windows_names::hasForbiddenEnd(id))
        throw PathRuleError(("The project id " + quoted(id) + " ends with "
                             + (id.endsWith(QLatin1Char('.')) ? "a dot" : "a space")
                             + ", which a folder name on Windows cannot end with")
                                .toStdString());
    if (windows_names::isDeviceName(id))
        throw PathRuleError(("The project id " + quoted(id)
                             + " is a name Windows keeps for a device; it cannot be a folder name")
                                .toStdString());
}

std::optional<QString> caseTwin(const QString &id, const QStringList &otherIds)
{
    for (const QString &other : otherIds) {
        // The id itself is no twin, so importing the same project again passes: for "p1" the
        // stored "P1" is returned, a stored "p1" is not.
        if (other != id && other.compare(id, Qt::CaseInsensitive) == 0)
            return other;
    }
    return std::nullopt;
}

void checkMediaPath(const QString &path)
{
    // Refuses "C:/a.jpg" and also "C:a.jpg", which Windows takes as relative to the current folder
    // of that drive.
    if (path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter())
        throw PathRuleError(
            ("The media path " + quoted(path) + " is not relative: it begins with a drive").toStdString());
    if (!path.isEmpty() && isSeparator(path[0]))
        throw PathRuleError(("The media path " + quoted(path) + " is not relative: it begins with \"" + path[0]
                             + "\"")
                                .toStdString());
    qsizetype start = 0;
    // Runs one step past the last character, so that the last part is tested too. In "a/.." the
    // separator at 1 sets start to 2, and at i = 4 the part from 2 is "..". A name such as "a..b"
    // passes, since only whole parts are compared. The size is tested first, which keeps path[i]
    // within the text.
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i == path.size() || isSeparator(path[i])) {
            if (QStringView(path).mid(start, i - start) == QLatin1String(".."))
                throw PathRuleError(("The media path " + quoted(path)
                                     + " leaves the project folder: it holds the part \"..\"")
                                        .toStdString());
            start = i + 1;
        }
    }
}

QString projectStorageFolder(const QString &projectId)
{
    return storage::projectFolder(projectId);
}

std::optional<QString> makeFolder(const QString &folder)
{
    std::error_code code;
    fs::create_directories(fsPath(folder), code);
    // A folder that already exists gives no error, so repeated calls succeed.
    if (code)
        return QStringLiteral("Cannot create the folder ") + folder + QStringLiteral(": ") + systemText(code);
    return std::nullopt;
}

std::optional<QString> makeTargetFolders(const QString &folder, const QString &target)
{
    if (auto error = makeFolder(folder))
        return error;
    std::error_code code;
    // The target need not lie in `folder`: for "S/images" and the target "S/pics/a.jpg" both
    // "S/images" and "S/pics" are made.
    fs::create_directories(fsPath(target).parent_path(), code);
    if (code)
        return QStringLiteral("Cannot create the folder of ") + target + QStringLiteral(": ") + systemText(code);
    return std::nullopt;
}

std::optional<QString> copyToStaging(const QString &source, const QString &staged, const QString &target)
{
    const fs::path from = fsPath(source);
    std::error_code code;
    // A folder at the source path sets no error code, so the reason "not a file" is given here.
    // Nothing has been written to `staged` yet, so there is nothing to remove.
    if (!fs::is_regular_file(from, code))
        return QStringLiteral("Cannot copy ") + source + QStringLiteral(": ")
               + (code ? systemText(code) : QStringLiteral("not a file"));
    const fs::path to = fsPath(staged);
    // A staged file left from an earlier attempt is overwritten and does not stop the copy.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, code);
    if (code)
        return failedCopy(source, target, code, to);
    return std::nullopt;
}

std::optional<QString> moveStaged(const QString &staged, const QString &source, const QString &target)
{
    const fs::path from = fsPath(staged);
    std::error_code code;
    // Replaces a file already at the target. It works only within one file system; on failure the
    // staged bytes are deleted, so another attempt must begin with copyToStaging.
    fs::rename(from, fsPath(target), code);
    if (code)
        return failedCopy(source, target, code, from);
    return std::nullopt;
}

std::optional<QString> copyReplacing(const QString &source, const QString &folder, const QString &target)
{
    if (auto error = makeTargetFolders(folder, target))
        return error;
    // The staged file lies beside the target, "a.jpg.part" for "a.jpg", which keeps the rename
    // within one folder.
    const QString part = target + QStringLiteral(".part");
    if (auto error = copyToStaging(source, part, target))
        return error;
    return moveStaged(part, source, target);
}

std::optional<QString> removeFolder(const QString &folder)
{
    const fs::path path = fsPath(folder);
    std::error_code code;
    // Looks at the path itself without following a link, so a link to a folder is refused below as
    // not a directory.
    const fs::file_status status = fs::symlink_status(path, code);
    // Needed because remove_all treats a missing path as success.
    if (status.type() == fs::file_type::not_found)
        return QStringLiteral("Deletion failed, path = '") + folder + QStringLiteral("' (No such file or directory)");
    if (!code && status.type() != fs::file_type::directory)
        return QStringLiteral("Deletion failed, path = '") + folder + QStringLiteral("' (Not a directory)");
    // A failure part way does not bring back what was already deleted.
    if (!code)
        fs::remove_all(path, code);
    if (code)
        return QStringLiteral("Deletion failed, path = '") + folder + QStringLiteral("' (") + systemText(code)
               + QStringLiteral(")");
    return std::nullopt;
}

TextFile readUtf8File(const QString &path)
{
    TextFile result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    // readAll() returns what it could read even when it fails, so the error is asked for
    // separately and a partial text is not returned.
    if (file.error() != QFileDevice::NoError) {
        result.error = QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + file.errorString();
        return result;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding takes place when the result becomes a QString, so hasError() can be asked only
    // after this line. Being stateless, the decoder also counts a character cut off at the end of
    // the file as an error.
    const QString decoded = decoder.decode(bytes);
    if (decoder.hasError()) {
        result.error = QStringLiteral("Cannot read ") + path + QStringLiteral(": the file is not UTF-8 text");
        return result;
    }
    // The decoded text served only as a check: the caller gets the bytes as read, including a byte
    // order mark if there is one.
    result.text = bytes.toStdString();
    return result;
}

} // namespace storage_paths
