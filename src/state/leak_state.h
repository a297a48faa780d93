#pragma once

#include "models/leak.h"
#include "models/leak_repair.h"
#include "state/store.h"

#include <QSet>

#include <utility>
#include <variant>

// The cached leaks of all projects and the number of leaks per project.
// Every change is written to the database first; the cache changes only
// after that write succeeded.
class LeakState : public Store
{
    Q_OBJECT
public:
    using Store::Store;

    const std::vector<Leak> &leakList() const { return m_cache.list(); }
    // Leaks counted per project id; a project without entry has 0.
    const QHash<QString, int> &leakCountByProject() const { return m_counts; }
    int leakCount(const QString &projectId) const { return m_counts.value(projectId, 0); }
    // Copies of the cached leaks of the project, in the cache's order.
    std::vector<Leak> leaksOfProject(const QString &projectId) const;

    QCoro::Task<> getAllLeak();
    // A copy of the cached leak with exactly this id.
    std::optional<Leak> findLeakByID(const QString &id) const { return m_cache.copy(id); }
    const Leak *leakByID(const QString &id) const { return m_cache.find(id); }

    QCoro::Task<> createLeakNoNotify(Leak leak);
    QCoro::Task<> updateLeak(Leak leak);
    QCoro::Task<> updateLeakNoNotify(Leak leak);
    // Rewrites several cached leaks in one database transaction; the cache
    // changes only when all of them were written. Does not notify.
    QCoro::Task<> updateLeaksNoNotify(std::vector<Leak> leaks);
    QCoro::Task<> deleteLeak(Leak leak);
    // A write batch (the import): the creates and updates after beginBatch()
    // share one database transaction, which commitBatch() commits. When that
    // fails (nothing of the batch is stored), the cache undoes the batch's
    // changes too, so it holds what the database holds, and the error is
    // raised. commitBatch() without an open batch does nothing.
    void beginBatch();
    void commitBatch();
    // Puts leaks into the cache that a combined write (the project settings
    // save) has already stored in the database.
    void cacheWrittenLeaks(const std::vector<Leak> &leaks);
    QCoro::Task<> deleteLeakNoNotify(Leak leak);
    // Removes every leak of the project with one database statement (all or
    // none) and sets its count to 0. Does not notify. Returns the number of
    // cached leaks removed.
    QCoro::Task<size_t> deleteProjectLeaksNoNotify(QString projectId);

    // What became of a leak after the survey; open when nothing was recorded.
    LeakRepair repairOf(const QString &leakId) const { return m_repairs.value(leakId); }
    // Where the repairs of the project's leaks stand.
    RepairProgress repairProgress(const QString &projectId) const;
    // Leaks of the project repaired or verified; quick, for tables.
    int fixedCount(const QString &projectId) const;
    // Records the repairs in one database transaction (all or none); the
    // cache changes only when it succeeded. Every leak id must be cached.
    // Notifies.
    QCoro::Task<> setRepairs(std::vector<std::pair<QString, LeakRepair>> repairs);
    // Rewrites the leak and its repair in one database transaction. Notifies.
    // With `expected` (versionOf() when the leak was shown), a leak another
    // computer changed since is not written (DbConflict), on a team server.
    QCoro::Task<> updateLeakAndRepair(Leak leak, LeakRepair repair, QString expected = {});
    // The stored row's version as last read or written (empty on this
    // computer's database).
    QString versionOf(const QString &id) const;

    // The repairs a work list export wrote, kept so that the list read back
    // changes only what the team changed (not cached: read when a list comes back).
    QCoro::Task<> recordWorkListExport(QString exportId, QString projectId,
                                       std::vector<std::pair<QString, LeakRepair>> repairs);
    // The repairs each of the project's exports `exportIds` wrote, by leak id.
    QCoro::Task<QHash<QString, QHash<QString, LeakRepair>>> workListExports(QSet<QString> exportIds,
                                                                          QString projectId);

    // Takes what another computer changed: the stored leaks `stored` of
    // `ids` (an id without one was deleted) and their repairs; of a whole
    // project at once with refreshedProject. Notifies once.
    void refreshed(const std::vector<Leak> &stored, const QStringList &ids, const QHash<QString, LeakRepair> &repairs);
    void refreshedProject(const QString &projectId, const std::vector<Leak> &stored,
                          const QHash<QString, LeakRepair> &repairs);

private:
    void takeStored(const QString &id, const Leak *stored);
    void cacheRepair(const QString &leakId, const LeakRepair &repair);
    // What a batch changed in the cache: a created leak (its id and project)
    // or the replaced record.
    struct Created
    {
        QString id;
        QString projectId;
    };
    std::optional<std::vector<std::variant<Created, Leak>>> m_batch;

    RecordCache<Leak> m_cache;
    QHash<QString, LeakRepair> m_repairs;
    // Fixed leaks per project, made again from m_repairs when asked after a change.
    mutable QHash<QString, int> m_fixedCounts;
    mutable bool m_fixedCountsStale = true;
    QHash<QString, int> m_counts;
};
