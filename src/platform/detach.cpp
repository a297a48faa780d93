/*
 * Wraps the task in a coroutine that owns it and turns whatever escapes it into a console line,
 * since no caller is left to catch it.
 */
#include "platform/detach.h"

#include "utils/console.h"

#include <exception>

namespace platform {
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
    runToEnd(std::move(task));
}

} // namespace platform
