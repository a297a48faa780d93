#pragma once

#include "models/leak.h"
#include "models/leak_repair.h"

#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

// SQL on the "leak" table. Without a connection, reads yield nothing and
// writes fail with the "No database connection" error.
class LeakManager
{
public:
    static QCoro::Task<std::optional<std::vector<Leak>>> getAllLeak();
    static QCoro::Task<> createLeak(Leak leak);
    static QCoro::Task<> updateLeak(Leak leak);
    // Rewrites several leaks in one transaction: all of them or none.
    static QCoro::Task<> updateLeaks(std::vector<Leak> leaks);
    // Rewrites the leak and its repair row in one transaction. With
    // `expected` (its version when it was shown) on a team server, a leak
    // another computer changed since is not written: DbConflict.
    static QCoro::Task<> updateLeakAndRepair(Leak leak, LeakRepair repair, QString expected = {});
    // Deletes the leak with its repair row.
    static QCoro::Task<> deleteLeak(Leak leak);
    // A batch of leak writes (the import): after openBatch() the creates and
    // updates share one transaction, begun by the first of them, until
    // closeBatch() commits it. closeBatch() throws DbError when the commit
    // fails or SQLite already rolled the transaction back after an error (a
    // full disk): nothing written in the batch is then stored. Without a
    // batch, every write commits on its own.
    static void openBatch();
    static void closeBatch();
    // Deletes every leak of the project and their repair rows: all or none.
    static QCoro::Task<> deleteLeaksOfProject(QString projectId);

    // The leaks with these ids, or of this project, as stored now (absent
    // ones are not among them). Throws DbError.
    static QCoro::Task<std::vector<Leak>> getLeaks(QStringList ids);
    static QCoro::Task<std::vector<Leak>> getLeaksOfProject(QString projectId);
    // What deleteLeaksOfProject announces to the other computers (with the
    // project's id): all the project's leaks changed at once.
    static constexpr const char *leaksOfProjectChange = "leaks-of-project";
};
