#pragma once

#include "models/service_company.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

// SQL on the "service_company" table.
class ServiceCompanyManager
{
public:
    static QCoro::Task<std::optional<std::vector<ServiceCompany>>> getAllServiceCompany();
    static QCoro::Task<> createServiceCompany(ServiceCompany company);
    static QCoro::Task<> updateServiceCompany(ServiceCompany company);
    // As updateServiceCompany, not written on a team server when another
    // computer changed it since it had the version `expected` (DbConflict).
    static QCoro::Task<> updateShownServiceCompany(ServiceCompany company, QString expected);
};
