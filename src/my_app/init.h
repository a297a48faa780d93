#pragma once

#include <QCoro/QCoroTask>

#include <chrono>

// One shared instance for the run; initialize() completes after a delay of
// 3 seconds and carries no value.
class Init
{
public:
    static Init &instance();

    QCoro::Task<> initialize();

    // Tests shorten the delay.
    static void setDelayForTesting(std::chrono::milliseconds delay);

private:
    Init() = default;
};
