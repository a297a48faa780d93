#pragma once

#include "data/database.h"
#include "models/leak_repair.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QSet>

#include <utility>
#include <vector>

// SQL on the "work_list_export" table, beside the records: the repairs of a
// project's leaks as one export of the work list wrote them. A list read back
// is merged against them, so that a cell nobody changed changes nothing.
class WorkListExportManager
{
public:
    // Stores what the export `exportId` writes, in one transaction.
    static QCoro::Task<> record(QString exportId, QString projectId,
                                std::vector<std::pair<QString, LeakRepair>> repairs);

    // The repairs each of `exportIds` wrote, by leak id, for the exports of
    // `projectId` that are known (an export of another project is not).
    static QCoro::Task<QHash<QString, QHash<QString, LeakRepair>>> exported(QSet<QString> exportIds,
                                                                          QString projectId);

    // Inside the caller's transaction.
    static void removeProject(Database &db, const QString &projectId);
};
