#include "state/storage.h"

#include "data/storage_manager.h"

namespace storage {

QString appFolder()
{
    return StorageManager::appPath();
}

QString documentsFolder()
{
    return StorageManager::docPath();
}

QString projectFolder(const QString &projectId)
{
    return StorageManager::projectFolder(StorageManager::appPath(), projectId);
}

QString projectFolder(const QString &appFolder, const QString &projectId)
{
    return StorageManager::projectFolder(appFolder, projectId);
}

QString logoFile()
{
    return StorageManager::instance().getLogoPath();
}

QCoro::Task<bool> saveLogo(const QString &source, const QByteArray &bytes)
{
    return StorageManager::instance().saveLogo(source, bytes);
}

QCoro::Task<bool> deleteLogo()
{
    return StorageManager::instance().deleteLogo();
}

} // namespace storage
