#pragma once

#include <QStringList>

#include <QCoro/QCoroTask>

// Keeps the stores in step with the other computers on a team server: each
// change they commit is announced, and the rows concerned are read again
// into the stores, whose listeners (the pages) follow. Does nothing on this
// computer's database.
namespace live_refresh {

// Starts following the changes (after the stores' first loading).
void start();
// Stops following (the end of the run, tests).
void stop();
bool following();

// Reads these leaks (and their repairs) again into the store.
QCoro::Task<> reloadLeaks(QStringList ids);
// Reads the project and all its leaks again into the stores. Throws DbError.
QCoro::Task<> reloadProject(QString projectId);
// Reads these rows of `table` ("project", "leak", "customer", ...) again into
// their store. Throws DbError.
QCoro::Task<> reload(QString table, QStringList ids);

} // namespace live_refresh
