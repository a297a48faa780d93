/*
 * Runs customer reads and writes through the shared store operations, so a failed database write
 * leaves the cache unchanged. A project's customer is stored under the project's own id. A missing
 * one is returned blank at once while its write runs detached.
 */
#include "state/customer_state.h"

#include "data/row_versions.h"

#include "data/customer_manager.h"
#include "utils/console.h"
#include "utils/detach.h"
#include "utils/utils.h"

#include <QScopeGuard>

QCoro::Task<> CustomerState::getAllCustomer()
{
    return load(&CustomerManager::getAllCustomer, "customer");
}

QCoro::Task<> CustomerState::createCustomer(Customer customer)
{
    return create(&CustomerManager::createCustomer, std::move(customer));
}

// An id the cache lacks throws only after the database write; updateShownCustomer checks the cache
// before writing.
QCoro::Task<> CustomerState::updateCustomer(Customer customer)
{
    return update(&CustomerManager::updateCustomer, std::move(customer), "Customer");
}

QCoro::Task<> CustomerState::updateShownCustomer(Customer customer, QString expected)
{
    return updateShown(&CustomerManager::updateShownCustomer, std::move(customer), std::move(expected), "Customer");
}

QString CustomerState::versionOf(const QString &id) const
{
    return row_versions::of("customer", id);
}

QCoro::Task<> CustomerState::deleteCustomer(Customer customer)
{
    return remove(&CustomerManager::deleteCustomer, std::move(customer));
}

Customer CustomerState::ensureCustomer(const QString &projectId)
{
    if (std::optional<Customer> customer = findCustomerByID(projectId))
        return *customer;
    console::print(QStringLiteral("create empty customer for project"));
    const QString now = Utils::nowDateTimeText();
    const Customer customer{projectId, now, now, {}, {}, {}, {}, {}, {}, {}};
    // The cache lacks the customer until its write ends, so repeated calls get here meanwhile.
    if (!m_creating.contains(projectId))
        flows::detach(createDefaultCustomer(customer));
    return customer;
}

QCoro::Task<> CustomerState::createDefaultCustomer(Customer customer)
{
    const QString id = customer.id;
    m_creating.insert(id);
    // Also runs when the write throws, so a later ensureCustomer can try again; on success the
    // cache already holds the customer.
    const auto done = qScopeGuard([this, id] { m_creating.remove(id); });
    co_await createCustomer(std::move(customer));
}
