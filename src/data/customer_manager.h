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
    static QCoro::Task<> deleteCustomer(Customer customer);
};
