#pragma once

#include "state/customer_state.h"
#include "state/leak_state.h"
#include "state/project_state.h"
#include "state/service_company_state.h"
#include "state/unit_system_state.h"

#include <QCoro/QCoroTask>

// The registry of the five stores, one instance each for the whole run.
// Pages look them up by type.
namespace stores {

struct Registry
{
    LeakState leak;
    ProjectState project;
    ServiceCompanyState serviceCompany;
    CustomerState customer;
    UnitSystemState unitSystem;
};

Registry &registry();

template<typename T>
T &get()
{
    Registry &r = registry();
    if constexpr (std::is_same_v<T, LeakState>)
        return r.leak;
    else if constexpr (std::is_same_v<T, ProjectState>)
        return r.project;
    else if constexpr (std::is_same_v<T, ServiceCompanyState>)
        return r.serviceCompany;
    else if constexpr (std::is_same_v<T, CustomerState>)
        return r.customer;
    else {
        static_assert(std::is_same_v<T, UnitSystemState>, "not a store");
        return r.unitSystem;
    }
}

// Starts the five loads without waiting for them: projects, leaks, service
// company, customers, unit system. A failing load leaves its store empty and
// prints the error.
void initialLoading();

// Tests: replace every store with a fresh, empty one.
void resetForTesting();

} // namespace stores
