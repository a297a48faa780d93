// The path rules ask the storage service for a project's folder; the fuzzer
// gives one below a fixed application folder instead of resolving the
// documents folder.
#include "state/storage.h"

QString storage::projectFolder(const QString &projectId)
{
    return QStringLiteral("/fuzz/Documents/vxr/storage/") + projectId;
}
