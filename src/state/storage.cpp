/*
 * Forwards questions about folders and the logo to StorageManager, and keeps the user's report and
 * table choices in an ini file. Each settings call opens that file anew, so no setting is cached
 * here between calls.
 */
#include "state/storage.h"

#include "data/storage_manager.h"

#include <QFileInfo>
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

bool isFile(const QString &path)
{
    // False for a folder and also for a path where nothing is.
    return QFileInfo(path).isFile();
}

bool exists(const QString &path)
{
    return QFileInfo::exists(path);
}

namespace {

const QString kSummaryKey = QStringLiteral("report/summary");
const QString kSortColumnKey = QStringLiteral("projectTable/sortColumn");
const QString kSortDescendingKey = QStringLiteral("projectTable/sortDescending");

QString settingsFile()
{
    // The path is put together at each call, so it follows the application folder as it is known
    // at that moment.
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
    // Writes the choice to disk now, so the next call, which opens its own QSettings, reads it
    // from the file.
    settings.sync();
}

TableSort projectTableSort()
{
    // With an empty application folder the path would be "/vxr.ini", at the root of the file
    // system; the empty sort means the list's own order.
    if (StorageManager::appPath().isEmpty())
        return {};
    const QSettings settings(settingsFile(), QSettings::IniFormat);
    // A missing column key gives an empty string, which is again the list's own order, ascending.
    return {settings.value(kSortColumnKey).toString(), settings.value(kSortDescendingKey, false).toBool()};
}

void setProjectTableSort(const TableSort &sort)
{
    // Before the application folder is known there is nowhere to keep it.
    if (StorageManager::appPath().isEmpty())
        return;
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.setValue(kSortColumnKey, sort.column);
    settings.setValue(kSortDescendingKey, sort.descending);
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
