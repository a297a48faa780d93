#include "state/customer_state.h"

#include "data/customer_manager.h"

QCoro::Task<> CustomerState::getAllCustomer()
{
    return load(&CustomerManager::getAllCustomer, "customer");
}

QCoro::Task<> CustomerState::createCustomer(Customer customer)
{
    return create(&CustomerManager::createCustomer, std::move(customer));
}

QCoro::Task<> CustomerState::updateCustomer(Customer customer)
{
    return update(&CustomerManager::updateCustomer, std::move(customer), "Customer");
}

QCoro::Task<> CustomerState::deleteCustomer(Customer customer)
{
    return remove(&CustomerManager::deleteCustomer, std::move(customer));
}
