#pragma once

#include "models/customer.h"
#include "state/cached_store.h"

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
    QCoro::Task<> deleteCustomer(Customer customer);
};
