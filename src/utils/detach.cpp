#include "utils/detach.h"

#include "utils/console.h"

#include <exception>
#include <vector>

namespace flows {
namespace {

QCoro::Task<> runToEnd(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        console::print(QStringLiteral("Unhandled exception: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        console::print(QStringLiteral("Unhandled exception: unknown error"));
    }
}

} // namespace

void detach(QCoro::Task<> task)
{
    // The flows still running stay referenced from here, so a flow that waits
    // (for instance on a timer) when the process ends is not reported as leaked
    // memory by LeakSanitizer. Finished ones are dropped on the next call. The
    // list itself is never destroyed, as the flows in it may outlive every
    // other static object.
    static auto *running = new std::vector<QCoro::Task<>>();
    std::erase_if(*running, [](const QCoro::Task<> &flow) { return flow.isReady(); });
    QCoro::Task<> flow = runToEnd(std::move(task));
    if (!flow.isReady())
        running->push_back(std::move(flow));
}

} // namespace flows
