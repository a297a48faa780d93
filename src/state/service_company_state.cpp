/*
 * Hands loads, creates and updates to the CachedStore base, each with the manager function to run.
 * The company "0" gets special care: ensureServiceCompany answers at once, from the cache or with
 * an empty record, and leaves the write to a detached coroutine guarded by m_creating.
 */
#include "state/service_company_state.h"

#include "data/row_versions.h"
#include "data/service_company_manager.h"
#include "utils/console.h"
#include "utils/detach.h"
#include "utils/utils.h"

#include <QScopeGuard>

QCoro::Task<> ServiceCompanyState::getAllServiceCompany()
{
    return load(&ServiceCompanyManager::getAllServiceCompany, "service company");
}

QCoro::Task<> ServiceCompanyState::createServiceCompany(ServiceCompany company)
{
    return create(&ServiceCompanyManager::createServiceCompany, std::move(company));
}

QCoro::Task<> ServiceCompanyState::updateServiceCompany(ServiceCompany company)
{
    return update(&ServiceCompanyManager::updateServiceCompany, std::move(company), "ServiceCompany");
}

QCoro::Task<> ServiceCompanyState::updateShownServiceCompany(ServiceCompany company, QString expected)
{
    return updateShown(&ServiceCompanyManager::updateShownServiceCompany, std::move(company), std::move(expected),
                       "ServiceCompany");
}

QString ServiceCompanyState::versionOf(const QString &id) const
{
    return row_versions::of("service_company", id);
}

ServiceCompany ServiceCompanyState::ensureServiceCompany()
{
    if (std::optional<ServiceCompany> company = findServiceCompanyByID(QStringLiteral("0")))
        return *company;
    const QString now = Utils::nowDateTimeText();
    const ServiceCompany company{QStringLiteral("0"), now, now, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    // A QCoro task runs at once up to its first suspension, so m_creating is already true when
    // this call returns to the caller.
    if (!m_creating)
        flows::detach(createDefaultServiceCompany(company));
    console::print(QStringLiteral("...............create service company"));
    return company;
}

QCoro::Task<> ServiceCompanyState::createDefaultServiceCompany(ServiceCompany company)
{
    m_creating = true;
    // Resets the flag on an exception too, so a failed creation can be tried again by a later
    // ensureServiceCompany.
    const auto done = qScopeGuard([this] { m_creating = false; });
    co_await createServiceCompany(std::move(company));
}
