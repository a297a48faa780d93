#include "state/live_refresh.h"

#include "data/change_feed.h"
#include "data/db_manager.h"
#include "data/leak_manager.h"
#include "data/leak_repair_manager.h"
#include "data/media_manager.h"
#include "data/project_energy_manager.h"
#include "data/table_ops.h"
#include "state/media_cache.h"
#include "state/stores.h"
#include "utils/console.h"
#include "utils/detach.h"

#include <memory>

namespace live_refresh {
namespace {

// Empty means not following; start() fills it only with a feed that did start.
std::unique_ptr<ChangeFeed> &feed()
{
    static std::unique_ptr<ChangeFeed> f;
    return f;
}

template<typename Record, typename State>
QCoro::Task<> refresh(std::string table, QStringList ids)
{
    const std::string column = "id";
    const std::vector<Record> stored = co_await tableops::getWhere<Record>(table, column, ids);
    // The ids go along with the rows, so that an id asked for but not returned can be told as
    // deleted, as LeakState does.
    stores::get<State>().refreshed(stored, ids);
}

} // namespace

QCoro::Task<> reloadLeaks(QStringList ids)
{
    const std::vector<Leak> stored = co_await LeakManager::getLeaks(ids);
    // Both reads finish before the store is touched, so a failure in either leaves it unchanged.
    const QHash<QString, LeakRepair> repairs = co_await LeakRepairManager::getFor(ids);
    stores::get<LeakState>().refreshed(stored, ids, repairs);
}

namespace {

// Each project is handed over before the next is read, so a failure keeps the ones already done.
// Repairs are asked for the stored leaks only; refreshedProject() finds the vanished ones in the
// cache.
QCoro::Task<> refreshProjectLeaks(QStringList projectIds)
{
    for (const QString &projectId : projectIds) {
        const std::vector<Leak> stored = co_await LeakManager::getLeaksOfProject(projectId);
        QStringList ids;
        for (const Leak &leak : stored)
            ids << leak.id;
        const QHash<QString, LeakRepair> repairs = co_await LeakRepairManager::getFor(ids);
        stores::get<LeakState>().refreshedProject(projectId, stored, repairs);
    }
}

// Runs detached, with no caller to take an exception, so errors end here. The arguments are held
// by value because the signal's references may be gone once the coroutine suspends.
QCoro::Task<> apply(QString table, QStringList ids)
{
    try {
        co_await reload(table, ids);
    } catch (const std::exception &error) {
        // The connection is gone for the moment: the next action connects
        // again, and the feed reloads everything once it listens again.
        console::print(QStringLiteral("Refreshing %1 failed: %2").arg(table, QString::fromUtf8(error.what())));
    }
}

// Whatever cut the feed (the server restarted, the network went) has most
// likely cut the shared connection too, which only its next statement finds
// out. That statement is made here, so that the reading of everything does
// not fail on it and lose what changed meanwhile: a connection found lost is
// opened again by the next request.
void probeSharedConnection()
{
    Database *held = DBManager::heldConnection();
    if (!held || !held->isServer() || held->broken() || held->inTransaction())
        return;
    try {
        held->exec("SELECT 1");
    } catch (const std::exception &error) {
        console::print(QStringLiteral("The shared connection was lost meanwhile: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace

QCoro::Task<> reload(QString table, QStringList ids)
{
    // Arguments of co_await are named locals (see platform::showOk).
    const std::string name = table.toStdString();
    if (table == QLatin1String("project")) {
        // The energy figures are written with their project's row: read
        // first, so the projects' notice finds them.
        const QHash<QString, ProjectEnergy> energy = co_await ProjectEnergyManager::getFor(ids);
        stores::get<ProjectState>().refreshedEnergy(ids, energy);
        co_await refresh<Project, ProjectState>(name, ids);
    }
    else if (table == QLatin1String("leak"))
        co_await reloadLeaks(ids);
    else if (table == QLatin1String(LeakManager::leaksOfProjectChange))
        co_await refreshProjectLeaks(ids);
    else if (table == QLatin1String("customer"))
        co_await refresh<Customer, CustomerState>(name, ids);
    else if (table == QLatin1String("service_company"))
        co_await refresh<ServiceCompany, ServiceCompanyState>(name, ids);
    else if (table == QLatin1String("unit_system"))
        co_await refresh<UnitSystem, UnitSystemState>(name, ids);
    else if (table == QLatin1String(MediaManager::table))
        media_cache::changedElsewhere(ids);
}

QCoro::Task<> reloadProject(QString projectId)
{
    const QString table = QStringLiteral("project");
    const QStringList ids{projectId};
    co_await reload(table, ids);
    co_await refreshProjectLeaks(ids);
}

void start()
{
    if (feed())
        return;
    auto f = std::make_unique<ChangeFeed>();
    if (!f->start())
        return;
    QObject::connect(f.get(), &ChangeFeed::changed, f.get(),
                     [](const QString &table, const QStringList &ids) { flows::detach(apply(table, ids)); });
    // Changes made while the feed was cut are unknown: everything is read again.
    QObject::connect(f.get(), &ChangeFeed::resumed, f.get(), [] {
        probeSharedConnection();
        stores::initialLoading();
    });
    feed() = std::move(f);
}

void stop()
{
    feed().reset();
}

bool following()
{
    // A feed that exists but is not listening at the moment also counts as not following.
    return feed() && feed()->listening();
}

} // namespace live_refresh
