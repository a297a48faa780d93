#pragma once

#include <QCoro/QCoroTask>

namespace platform {

// Starts a flow that nobody waits for. An error that escapes it is an unhandled
// error: its text goes to the console as "Unhandled exception: <text>".
void detach(QCoro::Task<> task);

} // namespace platform
