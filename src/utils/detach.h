#pragma once

#include <QCoro/QCoroTask>

namespace flows {

// Starts a flow that nobody waits for (a button's flow, a store's first load).
// An error that escapes it is an unhandled error: its text goes to the console
// as "Unhandled exception: <text>".
void detach(QCoro::Task<> task);

} // namespace flows
