#pragma once

#include "models/unit_system.h"
#include "state/cached_store.h"

class UnitSystemState : public CachedStore<UnitSystem>
{
    Q_OBJECT
public:
    using CachedStore::CachedStore;

    const std::vector<UnitSystem> &unitSystemList() const { return m_cache.list(); }
    std::optional<UnitSystem> findUnitSystemByID(const QString &id) const { return m_cache.copy(id); }

    QCoro::Task<> getAllUnitSystem();

    // True unless the record with id "0" says anything other than "Metric".
    bool isMetricSystem() const;
};
