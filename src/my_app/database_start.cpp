/*
 * Settles which database the run works on before the stores load from it. Each round of the loop
 * tries the team server, and on failure asks for a password or offers the choice between another
 * try and this computer's database. The stores are loaded and the live refresh started once, after
 * the loop, whichever way it ended.
 */
#include "my_app/database_start.h"

#include "data/db_manager.h"
#include "platform/platform.h"
#include "state/live_refresh.h"
#include "state/stores.h"
#include "utils/console.h"

namespace database_start {

QCoro::Task<> connectAndLoad()
{
    // The kind of database is tested first, so a run without a team server skips getDB and the
    // dialogs altogether.
    while (DBManager::isTeamServer() && !co_await DBManager::getDB()) {
        const QString server = DBManager::location();
        if (DBManager::passwordNeeded()) {
            const QString title = QStringLiteral("Team server password");
            const QString content = QStringLiteral("The team server %1 needs your password. It is kept only until "
                                                   "the program ends.")
                                        .arg(server);
            const QString connect = QStringLiteral("Connect");
            const std::optional<QString> password = co_await platform::showPassword(title, content, connect);
            // A dialog that gives no password, or an empty one, falls through to the message
            // below.
            if (password && !password->isEmpty()) {
                DBManager::setPassword(*password);
                continue;
            }
        }
        const QString title = QStringLiteral("Team server unreachable");
        const QString content =
            QStringLiteral("The team server %1 cannot be used: %2\n\nCheck the network connection, the server's "
                           "address and your password (or ask whoever runs the server), then try again. Or work on "
                           "this computer's database until the program ends.")
                .arg(server, DBManager::lastError());
        const QString again = QStringLiteral("Try again");
        const QString local = QStringLiteral("Work on this computer");
        const QList<platform::DialogButton> buttons{again, local};
        const std::optional<QString> answer = co_await platform::showMessage(title, content, buttons);
        // No answer at all differs from local, so it counts as trying again.
        if (answer == local) {
            console::print(QStringLiteral("Working on this computer's database"));
            DBManager::useThisComputerForThisRun();
            break;
        }
        // Trying again asks for the password again as well.
        DBManager::setPassword({});
    }
    stores::initialLoading();
    live_refresh::start();
}

} // namespace database_start
