/*
 * Runs a form's save as a loop: write, and on a conflict ask the user, read the stored record
 * again, then either drop the edits or write once more. ask() only puts the question; save() acts
 * on the answer through the caller's steps and turns failed writes and reads into a Result.
 */
#include "pages/widgets/changed_elsewhere.h"

#include "data/database.h"
#include "platform/platform.h"
#include "utils/console.h"

namespace changed_elsewhere {

QCoro::Task<Choice> ask(QString title, QString what)
{
    console::print(title + QStringLiteral(": changed on another computer"));
    const QString content = what
                            + QStringLiteral(" was changed on another computer since it was shown here.\n\nReload "
                                             "shows it as it is stored now (what you typed here is dropped). Keep "
                                             "mine saves yours over it.");
    const QString reload = QStringLiteral("Reload");
    const QString keep = QStringLiteral("Keep mine");
    const QList<platform::DialogButton> buttons{reload, keep};
    const std::optional<QString> answer = co_await platform::showMessage(title, content, buttons);
    // An empty answer, from a closed dialog, matches neither button and becomes Neither.
    co_return answer == reload ? Choice::Reload : answer == keep ? Choice::KeepMine : Choice::Neither;
}

// Taken by value, so the steps live in the coroutine across its suspensions.
QCoro::Task<Result> save(Save steps)
{
    for (;;) {
        try {
            co_await steps.write();
            co_return Result{Outcome::Saved, {}};
        } catch (const DbConflict &) {
            // asked below: a co_await is not allowed in a handler
        } catch (const std::exception &e) {
            co_return Result{Outcome::Failed, platform::errorText(e)};
        }
        const Choice answer = co_await ask(steps.title, steps.what);
        if (answer == Choice::Neither)
            co_return Result{Outcome::Left, {}};
        try {
            // Both read the stored record first.
            co_await steps.reload();
        } catch (const std::exception &e) {
            co_return Result{Outcome::Failed, platform::errorText(e)};
        }
        if (answer == Choice::Reload) {
            steps.dropEdits();
            co_return Result{Outcome::Reloaded, {}};
        }
        // Without this the next write would go over the old version again and meet the same
        // conflict.
        steps.takeStored();
    }
}

} // namespace changed_elsewhere
