#pragma once

#include "models/customer.h"
#include "state/cached_store.h"

#include <QSet>

class CustomerState : public CachedStore<Customer>
{
    Q_OBJECT
public:
    using CachedStore::CachedStore;

    const std::vector<Customer> &customerList() const { return m_cache.list(); }
    std::optional<Customer> findCustomerByID(const QString &id) const { return m_cache.copy(id); }

    QCoro::Task<> getAllCustomer();
    QCoro::Task<> createCustomer(Customer customer);
    QCoro::Task<> updateCustomer(Customer customer);
    // As updateCustomer, refused (DbConflict) when another computer changed
    // the customer since it had the version `expected` (versionOf()).
    QCoro::Task<> updateShownCustomer(Customer customer, QString expected);
    QString versionOf(const QString &id) const;
    QCoro::Task<> deleteCustomer(Customer customer);

    // The customer of the project; when there is none, an empty one stamped now,
    // whose creation is started without waiting for it (it notifies when written).
    Customer ensureCustomer(const QString &projectId);

private:
    QCoro::Task<> createDefaultCustomer(Customer customer);

    // Projects whose empty customer is being written, so that a rebuild while
    // one is under way does not start a second one.
    QSet<QString> m_creating;
};
