#pragma once

#include "models/service_company.h"
#include "state/cached_store.h"

class ServiceCompanyState : public CachedStore<ServiceCompany>
{
    Q_OBJECT
public:
    using CachedStore::CachedStore;

    const std::vector<ServiceCompany> &serviceCompanyList() const { return m_cache.list(); }
    std::optional<ServiceCompany> findServiceCompanyByID(const QString &id) const { return m_cache.copy(id); }

    QCoro::Task<> getAllServiceCompany();
    QCoro::Task<> createServiceCompany(ServiceCompany company);
    QCoro::Task<> updateServiceCompany(ServiceCompany company);
    // As updateServiceCompany, refused (DbConflict) when another computer
    // changed the company since it had the version `expected` (versionOf()).
    QCoro::Task<> updateShownServiceCompany(ServiceCompany company, QString expected);
    QString versionOf(const QString &id) const;

    // The company "0"; when there is none, an empty one stamped now, whose
    // creation is started without waiting for it (it notifies when written).
    ServiceCompany ensureServiceCompany();

private:
    QCoro::Task<> createDefaultServiceCompany(ServiceCompany company);

    // The empty company is being written: a rebuild meanwhile starts no second one.
    bool m_creating = false;
};
