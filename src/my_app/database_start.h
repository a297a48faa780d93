#pragma once

#include <QCoro/QCoroTask>

// The start of a run on a team server: connects, asks for the password when
// the server wants one (kept in memory for the run), and when the server
// cannot be reached offers to try again or to work on this computer's
// database until the program ends. Then loads the stores.
namespace database_start {

QCoro::Task<> connectAndLoad();

} // namespace database_start
