#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

// The application's files as the pages reach them: where a project's pictures
// and memos, the logo and the reports lie, and the logo's writes. The data
// layer behind it (StorageManager) is not seen by the pages.
namespace storage {

// The application folder; empty while it cannot be determined.
QString appFolder();
// The user's documents folder, where reports are written; empty when unknown.
QString documentsFolder();
// The project storage folder of `projectId` (without a closing separator).
QString projectFolder(const QString &projectId);
QString projectFolder(const QString &appFolder, const QString &projectId);
// Whether a file (not a folder) is at `path`; whether anything is.
bool isFile(const QString &path);
bool exists(const QString &path);
// The logo file and its writes; false (with a console line) on failure.
QString logoFile();
QCoro::Task<bool> saveLogo(const QString &source, const QByteArray &bytes);
QCoro::Task<bool> deleteLogo();

// Whether reports have the summary and repair priorities: the user's last
// choice, kept in "vxr.ini" in the application folder; true before any.
bool reportSummaryWanted();
void setReportSummaryWanted(bool wanted);

// The order of the project table: the key of its column (empty: the list's
// own order) and the direction; kept in "vxr.ini" between runs.
struct TableSort
{
    QString column;
    bool descending = false;
};
TableSort projectTableSort();
void setProjectTableSort(const TableSort &sort);

} // namespace storage
