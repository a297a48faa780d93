/*
 * Holds the leaks, their repairs and the per-project counts in memory and keeps them in step with
 * the database. A change made here awaits its manager's write, then alters the cache, and nofity()
 * tells the listeners; the NoNotify methods leave that last step to their caller. Rows read again
 * after a change elsewhere come in through refreshed(), without a write. The leak counts are
 * adjusted with each create and delete, while the fixed counts are only marked stale and rebuilt
 * when next asked for. An open batch also logs each create and update, so that commitBatch() can
 * undo them.
 */
#include "state/leak_state.h"

#include "data/row_versions.h"

#include "data/leak_manager.h"
#include "data/leak_repair_manager.h"
#include "data/work_list_export_manager.h"

#include <QSet>

QCoro::Task<> LeakState::getAllLeak()
{
    auto leaks = co_await LeakManager::getAllLeak();
    if (!leaks)
        throwNoList("leak");
    // When the repairs cannot be read, the ones held before stay, and the leaks are still
    // replaced.
    auto repairs = co_await LeakRepairManager::getAll();
    if (repairs)
        m_repairs = std::move(*repairs);
    m_fixedCountsStale = true;
    // Loaded again (the team server's feed was cut): counted afresh.
    m_counts.clear();
    // Counted before the list is moved into the cache, which leaves `leaks` without usable
    // content.
    for (const Leak &leak : *leaks)
        ++m_counts[leak.project_id];
    m_cache.replaceAll(std::move(*leaks));
    nofity();
}

// Replaces, adds or, when `stored` is null, removes one leak. The count falls under the cached
// project and rises under the stored one, so a leak that went from project P to Q gives P one less
// and Q one more.
void LeakState::takeStored(const QString &id, const Leak *stored)
{
    if (const Leak *old = m_cache.find(id))
        --m_counts[old->project_id];
    if (!stored) {
        m_cache.remove(id);
        m_repairs.remove(id);
        return;
    }
    if (!m_cache.replace(*stored))
        m_cache.append(*stored);
    ++m_counts[stored->project_id];
}

void LeakState::refreshed(const std::vector<Leak> &stored, const QStringList &ids,
                          const QHash<QString, LeakRepair> &repairs)
{
    QHash<QString, const Leak *> byId;
    for (const Leak &leak : stored)
        byId.insert(leak.id, &leak);
    for (const QString &id : ids) {
        // An id without a stored row yields a null pointer here, which takeStored() takes as a
        // deletion.
        takeStored(id, byId.value(id));
        if (repairs.contains(id))
            m_repairs.insert(id, repairs.value(id));
        else
            m_repairs.remove(id);
    }
    m_fixedCountsStale = true;
    nofity();
}

void LeakState::refreshedProject(const QString &projectId, const std::vector<Leak> &stored,
                                 const QHash<QString, LeakRepair> &repairs)
{
    // The ids are those cached for the project together with those stored. With A and B cached and
    // B and C stored, refreshed() gets A, B and C: A is removed, B replaced and C added.
    QStringList ids;
    for (const Leak &leak : m_cache.list()) {
        if (leak.project_id == projectId)
            ids << leak.id;
    }
    for (const Leak &leak : stored) {
        if (!ids.contains(leak.id))
            ids << leak.id;
    }
    refreshed(stored, ids, repairs);
}

QCoro::Task<> LeakState::createLeakNoNotify(Leak leak)
{
    co_await LeakManager::createLeak(leak);
    // Logged before the move below, while `leak` still has its id and project.
    if (m_batch)
        m_batch->push_back(Created{leak.id, leak.project_id});
    ++m_counts[leak.project_id];
    m_cache.append(std::move(leak));
}

QCoro::Task<> LeakState::updateLeak(Leak leak)
{
    co_await updateLeakNoNotify(std::move(leak));
    nofity();
}

QCoro::Task<> LeakState::updateLeakNoNotify(Leak leak)
{
    co_await LeakManager::updateLeak(leak);
    const Leak *cached = m_cache.find(leak.id);
    if (!cached)
        throwUnknownRecord("Leak", leak.id);
    // The record as it was before this update, copied before replace() overwrites it;
    // commitBatch() puts it back on failure.
    if (m_batch)
        m_batch->push_back(*cached);
    m_cache.replace(leak);
}

void LeakState::beginBatch()
{
    // Batches do not nest: one still open is committed first, and if that fails, the error leaves
    // here and no new batch is opened.
    commitBatch();
    LeakManager::openBatch();
    m_batch.emplace();
}

void LeakState::commitBatch()
{
    if (!m_batch)
        return;
    // The log is taken and the batch marked closed before the commit, so after a failure a second
    // commitBatch() does nothing.
    auto changes = std::move(*m_batch);
    m_batch.reset();
    try {
        LeakManager::closeBatch();
    } catch (...) {
        // Undone from the last change to the first. A leak updated from v1 to v2 to v3 logged v1
        // and v2; going backwards ends at v1, going forwards would end at v2.
        for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
            if (const auto *created = std::get_if<Created>(&*change)) {
                m_cache.remove(created->id);
                --m_counts[created->projectId];
            } else {
                m_cache.replace(std::get<Leak>(*change));
            }
        }
        throw;
    }
}

QCoro::Task<> LeakState::updateLeaksNoNotify(std::vector<Leak> leaks)
{
    // All ids are checked before the write, so an unknown one leaves database and cache as they
    // were.
    for (const Leak &leak : leaks) {
        if (!m_cache.find(leak.id))
            throwUnknownRecord("Leak", leak.id);
    }
    co_await LeakManager::updateLeaks(leaks);
    cacheWrittenLeaks(leaks);
}

// Neither counts nor notifies: the leaks must keep their project, and the caller has to notify.
void LeakState::cacheWrittenLeaks(const std::vector<Leak> &leaks)
{
    for (const Leak &leak : leaks)
        m_cache.replace(leak);
}

QCoro::Task<> LeakState::deleteLeak(Leak leak)
{
    co_await deleteLeakNoNotify(std::move(leak));
    nofity();
}

QCoro::Task<> LeakState::deleteLeakNoNotify(Leak leak)
{
    co_await LeakManager::deleteLeak(leak);
    m_cache.remove(leak.id);
    // Only a leak that had a repair entry can change the fixed counts.
    if (m_repairs.remove(leak.id))
        m_fixedCountsStale = true;
    // A project without an entry gets 0 rather than -1.
    auto it = m_counts.find(leak.project_id);
    if (it == m_counts.end())
        m_counts.insert(leak.project_id, 0);
    else
        --*it;
}

QCoro::Task<size_t> LeakState::deleteProjectLeaksNoNotify(QString projectId)
{
    co_await LeakManager::deleteLeaksOfProject(projectId);
    const size_t removed = m_cache.removeIf([&](const Leak &leak) {
        if (leak.project_id != projectId)
            return false;
        if (m_repairs.remove(leak.id))
            m_fixedCountsStale = true;
        return true;
    });
    // A project that was neither counted nor had cached leaks gets no entry.
    if (removed > 0 || m_counts.contains(projectId))
        m_counts.insert(projectId, 0);
    co_return removed;
}

std::vector<Leak> LeakState::leaksOfProject(const QString &projectId) const
{
    std::vector<Leak> result;
    for (const Leak &leak : m_cache.list()) {
        if (leak.project_id == projectId)
            result.push_back(leak);
    }
    return result;
}

RepairProgress LeakState::repairProgress(const QString &projectId) const
{
    RepairProgress progress;
    for (const Leak &leak : m_cache.list()) {
        if (leak.project_id != projectId)
            continue;
        // Only open leaks add to the cost: two open ones of 100 and 50 and a repaired one of 70
        // give open 2, openCost 150 and repaired 1.
        switch (repairOf(leak.id).state) {
        case LeakRepair::State::Open:
            ++progress.open;
            progress.openCost += leak.calculate_costs;
            break;
        case LeakRepair::State::Repaired: ++progress.repaired; break;
        case LeakRepair::State::Verified: ++progress.verified; break;
        }
    }
    return progress;
}

QCoro::Task<> LeakState::setRepairs(std::vector<std::pair<QString, LeakRepair>> repairs)
{
    for (auto &[leakId, repair] : repairs) {
        if (!m_cache.find(leakId))
            throwUnknownRecord("Leak", leakId);
        // Normalised in place, so that the database and the cache receive the same values.
        repair = repair.normalised();
    }
    co_await LeakRepairManager::writeAll(repairs);
    for (const auto &[leakId, repair] : repairs)
        cacheRepair(leakId, repair);
    nofity();
}

QCoro::Task<> LeakState::updateLeakAndRepair(Leak leak, LeakRepair repair, QString expected)
{
    if (!m_cache.find(leak.id))
        throwUnknownRecord("Leak", leak.id);
    repair = repair.normalised();
    // A refused or failed write throws here, before the repair or the leak in the cache is
    // touched.
    co_await LeakManager::updateLeakAndRepair(leak, repair, expected);
    cacheRepair(leak.id, repair);
    m_cache.replace(leak);
    nofity();
}

QString LeakState::versionOf(const QString &id) const
{
    return row_versions::of("leak", id);
}

QCoro::Task<> LeakState::recordWorkListExport(QString exportId, QString projectId,
                                              std::vector<std::pair<QString, LeakRepair>> repairs)
{
    co_await WorkListExportManager::record(std::move(exportId), std::move(projectId), std::move(repairs));
}

QCoro::Task<QHash<QString, QHash<QString, LeakRepair>>> LeakState::workListExports(QSet<QString> exportIds,
                                                                                 QString projectId)
{
    co_return co_await WorkListExportManager::exported(std::move(exportIds), std::move(projectId));
}

// A repair equal to the default is held as no entry at all, since repairOf() returns the default
// for a missing one.
void LeakState::cacheRepair(const QString &leakId, const LeakRepair &repair)
{
    if (repair == LeakRepair{})
        m_repairs.remove(leakId);
    else
        m_repairs.insert(leakId, repair);
    m_fixedCountsStale = true;
}

int LeakState::fixedCount(const QString &projectId) const
{
    // One pass over the repairs serves all projects, so a table asking row by row pays for it once
    // per change. Repairs whose leak is not cached are not counted.
    if (m_fixedCountsStale) {
        m_fixedCounts.clear();
        for (auto it = m_repairs.cbegin(); it != m_repairs.cend(); ++it) {
            if (!it->isFixed())
                continue;
            if (const Leak *leak = m_cache.find(it.key()))
                ++m_fixedCounts[leak->project_id];
        }
        m_fixedCountsStale = false;
    }
    return m_fixedCounts.value(projectId, 0);
}
