#include "data/service_company_manager.h"

#include "data/table_ops.h"

namespace {
const std::string table = "service_company";
}

QCoro::Task<std::optional<std::vector<ServiceCompany>>> ServiceCompanyManager::getAllServiceCompany()
{
    co_return co_await tableops::getAll<ServiceCompany>(table);
}

QCoro::Task<> ServiceCompanyManager::createServiceCompany(ServiceCompany company)
{
    co_await tableops::insert(table, std::move(company));
}

QCoro::Task<> ServiceCompanyManager::updateServiceCompany(ServiceCompany company)
{
    co_await tableops::update(table, std::move(company));
}
