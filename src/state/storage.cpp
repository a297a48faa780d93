#include "state/storage.h"

#include "data/storage_manager.h"

#include <QSettings>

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

namespace {

const QString kSummaryKey = QStringLiteral("report/summary");

QString settingsFile()
{
    return StorageManager::appPath() + QStringLiteral("/vxr.ini");
}

} // namespace

bool reportSummaryWanted()
{
    return QSettings(settingsFile(), QSettings::IniFormat).value(kSummaryKey, true).toBool();
}

void setReportSummaryWanted(bool wanted)
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.setValue(kSummaryKey, wanted);
    settings.sync();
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
