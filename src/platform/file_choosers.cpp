/*
 * Builds a file's description from its path alone.
 */
#include "platform/file_choosers.h"

#include <QFileInfo>

namespace platform {

PickedFile PickedFile::fromPath(const QString &path)
{
    const QFileInfo info(path);
    PickedFile file;
    file.name = info.fileName();
    file.size = info.size();
    // "a.tar.gz" gives "gz", and ".profile" gives "profile"; a name without a dot gives an empty
    // extension.
    const qsizetype dot = file.name.lastIndexOf(QLatin1Char('.'));
    file.extension = dot >= 0 ? file.name.mid(dot + 1) : QString();
    file.path = info.absoluteFilePath();
    return file;
}

} // namespace platform
