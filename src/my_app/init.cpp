/*
 * Waits for a delay held in one function-local static, so setDelayForTesting affects only the
 * waits started after it.
 */
#include "my_app/init.h"

#include <QCoro/QCoroTimer>

namespace {
std::chrono::milliseconds &delay()
{
    static std::chrono::milliseconds value{3000};
    return value;
}
} // namespace

Init &Init::instance()
{
    static Init init;
    return init;
}

QCoro::Task<> Init::initialize()
{
    co_await QCoro::sleepFor(delay());
}

void Init::setDelayForTesting(std::chrono::milliseconds value)
{
    delay() = value;
}
