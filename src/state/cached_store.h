#pragma once

#include "state/store.h"

#include <QStringList>

#include <algorithm>
#include <functional>

// Store operations shared by the project, customer, company and unit-system
// stores: each write goes to the database first, then to the cache, then the
// listeners are notified.
template<typename Record>
class CachedStore : public Store
{
public:
    using Store::Store;

    // Takes what another computer changed: the stored records `stored` of
    // `ids` (an id without one was deleted). Notifies once.
    void refreshed(const std::vector<Record> &stored, const QStringList &ids)
    {
        for (const QString &id : ids) {
            const auto it = std::find_if(stored.begin(), stored.end(), [&](const Record &r) { return r.id == id; });
            if (it == stored.end())
                m_cache.remove(id);
            else if (!m_cache.replace(*it))
                m_cache.append(*it);
        }
        nofity();
    }

protected:
    using Load = QCoro::Task<std::optional<std::vector<Record>>> (*)();
    using Write = QCoro::Task<> (*)(Record);
    using WriteShown = QCoro::Task<> (*)(Record, QString);

    QCoro::Task<> load(Load read, const char *kind)
    {
        auto records = co_await read();
        if (!records)
            throwNoList(kind);
        m_cache.replaceAll(std::move(*records));
        nofity();
    }

    QCoro::Task<> create(Write write, Record record)
    {
        co_await write(record);
        m_cache.append(std::move(record));
        nofity();
    }

    QCoro::Task<> update(Write write, Record record, const char *kind)
    {
        co_await write(record);
        if (!m_cache.replace(record))
            throwUnknownRecord(kind, record.id);
        nofity();
    }

    // As update for a record a form shows: `expected` is the version it was
    // filled from, and a write refused because another computer changed the
    // record since (DbConflict) leaves the cache as it was.
    QCoro::Task<> updateShown(WriteShown write, Record record, QString expected, const char *kind)
    {
        if (!m_cache.find(record.id))
            throwUnknownRecord(kind, record.id);
        co_await write(record, expected);
        m_cache.replace(record);
        nofity();
    }

    QCoro::Task<> remove(Write write, Record record)
    {
        co_await write(record);
        m_cache.remove(record.id);
        nofity();
    }

    RecordCache<Record> m_cache;
};
