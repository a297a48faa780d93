/*
 * Passes each customer operation to the generic tableops coroutines with the table name fixed
 * here, moving the records along instead of copying them.
 */
#include "data/customer_manager.h"

#include "data/table_ops.h"

namespace {
const std::string table = "customer";
}

QCoro::Task<std::optional<std::vector<Customer>>> CustomerManager::getAllCustomer()
{
    auto rows = co_await tableops::getAll<Customer>(table);
    co_return std::move(rows);
}

QCoro::Task<> CustomerManager::createCustomer(Customer customer)
{
    co_await tableops::insert(table, std::move(customer));
}

QCoro::Task<> CustomerManager::updateCustomer(Customer customer)
{
    co_await tableops::update(table, std::move(customer));
}

QCoro::Task<> CustomerManager::updateShownCustomer(Customer customer, QString expected)
{
    // The expected version goes along as a third argument; updateCustomer leaves it out, so it
    // names no version to compare.
    co_await tableops::update(table, std::move(customer), std::move(expected));
}

QCoro::Task<> CustomerManager::deleteCustomer(Customer customer)
{
    co_await tableops::remove(table, std::move(customer));
}
