#include "data/service_company_manager.h"

#include "data/table_ops.h"

namespace {
const std::string table = "service_company";
}

QCoro::Task<std::optional<std::vector<ServiceCompany>>> ServiceCompanyManager::getAllServiceCompany()
{
    auto rows = co_await tableops::getAll<ServiceCompany>(table);
    co_return std::move(rows);
}

QCoro::Task<> ServiceCompanyManager::createServiceCompany(ServiceCompany company)
{
    co_await tableops::insert(table, std::move(company));
}

QCoro::Task<> ServiceCompanyManager::updateServiceCompany(ServiceCompany company)
{
    co_await tableops::update(table, std::move(company));
}

QCoro::Task<> ServiceCompanyManager::updateShownServiceCompany(ServiceCompany company, QString expected)
{
    co_await tableops::update(table, std::move(company), std::move(expected));
}
