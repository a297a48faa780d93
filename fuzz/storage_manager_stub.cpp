// The path rules only ask StorageManager for the application folder; the
// fuzzer gives a fixed one instead of resolving the documents folder.
#include "data/storage_manager.h"

std::optional<QString> StorageManager::appPathValue()
{
    return QStringLiteral("/fuzz/Documents/vxr");
}
