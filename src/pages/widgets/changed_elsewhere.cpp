/*
 * Puts one question to the user and turns the answer into a Choice; reloading or saving over the
 * record is left to the caller.
 */
#include "pages/widgets/changed_elsewhere.h"

#include "platform/platform.h"
#include "utils/console.h"

namespace changed_elsewhere {

// Both strings are taken by value, so the coroutine keeps its own copies while the dialog is open.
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
    // Matched by button text; an answer without a value equals neither and becomes Neither.
    co_return answer == reload ? Choice::Reload : answer == keep ? Choice::KeepMine : Choice::Neither;
}

} // namespace changed_elsewhere
