#pragma once

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace platform {

// A file picked in the file chooser.
struct PickedFile
{
    QString name;      // file name without folder
    qint64 size = 0;   // bytes
    QString extension; // text after the last dot of the name, as written
    std::optional<QString> path; // absent when the system gives no path

    // Describes the file at `path` as the chooser would.
    static PickedFile fromPath(const QString &path);
};

// The system's folder and file choosers.
class FileChoosers
{
public:
    virtual ~FileChoosers() = default;

    // Lets the user pick one folder; nothing when cancelled.
    virtual QCoro::Task<std::optional<QString>> chooseFolder() = 0;

    // Lets the user pick one file whose extension is one of `extensions`
    // (without dots, e.g. "png"); nothing when cancelled.
    virtual QCoro::Task<std::optional<PickedFile>> chooseFile(const QStringList &extensions) = 0;
};

} // namespace platform
