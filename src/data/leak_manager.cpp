/*
 * Stores, reads and deletes leaks, mostly through tableops, and keeps the state of one import
 * batch. Single creates and updates call joinBatch() first, which begins the shared transaction
 * when a batch is open; closeBatch() commits it. The deletes and updateLeakAndRepair() instead run
 * a transaction of their own, so that a leak and its repair row change together.
 */
#include "data/leak_manager.h"

#include "data/leak_repair_manager.h"
#include "data/table_ops.h"

namespace {

const std::string table = "leak";
const std::string kLeaksOfProject = LeakManager::leaksOfProjectChange;

struct Batch
{
    bool open = false;
    // Stays null until a write joins, so a batch without writes begins no transaction.
    Database *begun = nullptr; // the connection holding its transaction
};

Batch &batch()
{
    static Batch b;
    return b;
}

// Begins the batch's transaction before its first write.
void joinBatch()
{
    Batch &b = batch();
    if (!b.open || b.begun)
        return;
    // heldConnection() opens nothing: with no connection yet, the next write tries again. A
    // transaction already running belongs to someone else, so the batch neither begins nor later
    // commits it.
    if (Database *db = DBManager::heldConnection(); db && !db->inTransaction()) {
        db->begin();
        b.begun = db;
    }
}

} // namespace

QCoro::Task<std::optional<std::vector<Leak>>> LeakManager::getAllLeak()
{
    auto rows = co_await tableops::getAll<Leak>(table);
    co_return std::move(rows); // moved: a big survey has 100,000 leaks
}

QCoro::Task<> LeakManager::createLeak(Leak leak)
{
    joinBatch();
    co_await tableops::insert(table, std::move(leak));
}

QCoro::Task<> LeakManager::updateLeak(Leak leak)
{
    joinBatch();
    co_await tableops::update(table, std::move(leak));
}

QCoro::Task<> LeakManager::updateLeaks(std::vector<Leak> leaks)
{
    co_await tableops::updateAll(table, std::move(leaks));
}

QCoro::Task<> LeakManager::updateLeakAndRepair(Leak leak, LeakRepair repair, QString expected)
{
    Database &db = tableops::require(co_await DBManager::getDB());
    QHash<QString, QString> versions;
    versions.insert(leak.id, expected);
    // The work has no co_await, so no other coroutine on this thread can slip a statement into the
    // transaction. A throw from either step undoes both.
    db.transaction([&] {
        tableops::updateRows(db, table, std::vector<Leak>{leak}, versions);
        LeakRepairManager::write(db, leak.id, repair);
    });
}

QCoro::Task<std::vector<Leak>> LeakManager::getLeaks(QStringList ids)
{
    const std::string column = "id";
    auto rows = co_await tableops::getWhere<Leak>(table, column, std::move(ids));
    co_return std::move(rows);
}

QCoro::Task<std::vector<Leak>> LeakManager::getLeaksOfProject(QString projectId)
{
    const std::string column = "project_id";
    const QStringList values{projectId};
    auto rows = co_await tableops::getWhere<Leak>(table, column, values);
    co_return std::move(rows);
}

void LeakManager::openBatch()
{
    batch().open = true;
}

void LeakManager::closeBatch()
{
    Batch &b = batch();
    Database *db = b.begun;
    // Cleared before the commit, so a commit that throws leaves no batch open.
    b = Batch{};
    // The pointer is only compared until it proves to be the held connection: getDB() may have
    // replaced a lost one, and the transaction went with it.
    if (db && db == DBManager::heldConnection())
        db->commit();
}

QCoro::Task<> LeakManager::deleteLeak(Leak leak)
{
    Database &db = tableops::require(co_await DBManager::getDB());
    db.transaction([&] {
        LeakRepairManager::removeLeak(db, leak.id);
        Statement st(db, "DELETE FROM leak WHERE id = ?");
        st.bind(1, leak.id);
        st.run();
        db.announce(table, leak.id);
    });
}

QCoro::Task<> LeakManager::deleteLeaksOfProject(QString projectId)
{
    Database &db = tableops::require(co_await DBManager::getDB());
    db.transaction([&] {
        LeakRepairManager::removeProject(db, projectId);
        Statement st(db, "DELETE FROM leak WHERE project_id = ?");
        st.bind(1, projectId);
        st.run();
        // One announcement covers the project: deleting 500 leaks sends one message, not 500.
        db.announce(kLeaksOfProject, projectId);
    });
}
