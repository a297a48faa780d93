#include "state/service_company_state.h"

#include "data/service_company_manager.h"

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
