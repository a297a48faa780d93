#include "state/stores.h"

#include "utils/console.h"

#include <memory>

namespace stores {
namespace {

std::unique_ptr<Registry> &instance()
{
    static std::unique_ptr<Registry> r;
    return r;
}

QCoro::Task<> reportErrors(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        console::print(QStringLiteral("Unhandled exception: ") + QString::fromStdString(e.what()));
    }
}

} // namespace

Registry &registry()
{
    auto &r = instance();
    if (!r)
        r = std::make_unique<Registry>();
    return *r;
}

void detach(QCoro::Task<> task)
{
    reportErrors(std::move(task));
}

void initialLoading()
{
    console::print(QStringLiteral("init data start in myapp"));
    detach(get<ProjectState>().getAllProject());
    detach(get<LeakState>().getAllLeak());
    detach(get<ServiceCompanyState>().getAllServiceCompany());
    detach(get<CustomerState>().getAllCustomer());
    detach(get<UnitSystemState>().getAllUnitSystem());
    console::print(QStringLiteral("init data end in myapp"));
}

void resetForTesting()
{
    instance() = std::make_unique<Registry>();
}

} // namespace stores
