/*
 * Owns the single registry of stores, built at the first lookup, and starts their loads.
 */
#include "state/stores.h"

#include "utils/console.h"
#include "utils/detach.h"

#include <memory>

namespace stores {
namespace {

std::unique_ptr<Registry> &instance()
{
    static std::unique_ptr<Registry> r;
    return r;
}

} // namespace

Registry &registry()
{
    auto &r = instance();
    if (!r)
        r = std::make_unique<Registry>();
    return *r;
}

void initialLoading()
{
    console::print(QStringLiteral("init data start in myapp"));
    flows::detach(get<ProjectState>().getAllProject());
    flows::detach(get<LeakState>().getAllLeak());
    flows::detach(get<ServiceCompanyState>().getAllServiceCompany());
    flows::detach(get<CustomerState>().getAllCustomer());
    flows::detach(get<UnitSystemState>().getAllUnitSystem());
    // Printed once the loads are started; they may still be waiting for their results.
    console::print(QStringLiteral("init data end in myapp"));
}

void resetForTesting()
{
    // The old stores are destroyed here, so references taken from get() before this call are no
    // longer valid.
    instance() = std::make_unique<Registry>();
}

} // namespace stores
