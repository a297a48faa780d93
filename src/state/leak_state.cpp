#include "state/leak_state.h"

#include "data/leak_manager.h"

#include <QSet>

QCoro::Task<> LeakState::getAllLeak()
{
    auto leaks = co_await LeakManager::getAllLeak();
    if (!leaks)
        throwNoList("leak");
    for (const Leak &leak : *leaks)
        ++m_counts[leak.project_id];
    m_cache.replaceAll(std::move(*leaks));
    nofity();
}

QCoro::Task<> LeakState::createLeakNoNotify(Leak leak)
{
    co_await LeakManager::createLeak(leak);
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
    if (m_batch)
        m_batch->push_back(*cached);
    m_cache.replace(leak);
}

void LeakState::beginBatch()
{
    commitBatch();
    LeakManager::openBatch();
    m_batch.emplace();
}

void LeakState::commitBatch()
{
    if (!m_batch)
        return;
    auto changes = std::move(*m_batch);
    m_batch.reset();
    try {
        LeakManager::closeBatch();
    } catch (...) {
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
    for (const Leak &leak : leaks) {
        if (!m_cache.find(leak.id))
            throwUnknownRecord("Leak", leak.id);
    }
    co_await LeakManager::updateLeaks(leaks);
    cacheWrittenLeaks(leaks);
}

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
    auto it = m_counts.find(leak.project_id);
    if (it == m_counts.end())
        m_counts.insert(leak.project_id, 0);
    else
        --*it;
}

QCoro::Task<size_t> LeakState::deleteProjectLeaksNoNotify(QString projectId)
{
    co_await LeakManager::deleteLeaksOfProject(projectId);
    const size_t removed = m_cache.removeIf([&](const Leak &leak) { return leak.project_id == projectId; });
    if (removed > 0 || m_counts.contains(projectId))
        m_counts.insert(projectId, 0);
    co_return removed;
}
