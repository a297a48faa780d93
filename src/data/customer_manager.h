#pragma once

#include "models/customer.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

// SQL on the "customer" table.
class CustomerManager
{
public:
    static QCoro::Task<std::optional<std::vector<Customer>>> getAllCustomer();
    static QCoro::Task<> createCustomer(Customer customer);
    static QCoro::Task<> updateCustomer(Customer customer);
    // Rewrites the customer unless, on a team server, another computer
    // changed it since it had the version `expected` (DbConflict).
    static QCoro::Task<> updateShownCustomer(Customer customer, QString expected);
    static QCoro::Task<> deleteCustomer(Customer customer);
};
