#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace platform {

// One button of a message dialog. Pressing it closes the dialog with `answer`;
// a button made from its text alone answers with that text.
struct DialogButton
{
    DialogButton(const QString &text) : text(text), answer(text) {}
    DialogButton(const char *text) : DialogButton(QString::fromUtf8(text)) {}
    DialogButton(const QString &text, const QString &answer) : text(text), answer(answer) {}

    QString text;
    QString answer;
};

// Modal dialogs over the application window. Open dialogs form a stack: a new
// dialog opens on top of the open ones, and closeTopMost() closes the newest.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // Shows a message dialog with exactly these texts and buttons and yields the
    // answer of the pressed button. A click beside the dialog, Escape, or
    // closeTopMost() while it is on top close it without an answer.
    virtual QCoro::Task<std::optional<QString>> showMessage(const QString &title, const QString &content,
                                                            const QList<DialogButton> &buttons) = 0;

    // Shows the list `items` under the title to choose one from: a double click
    // on an item, or selecting it and pressing `chooseText`, closes the dialog
    // with the item's index. Its "Cancel" button, a click beside it and Escape
    // close it without an answer.
    virtual QCoro::Task<std::optional<int>> showChoice(const QString &title, const QStringList &items,
                                                       const QString &chooseText) = 0;

    // Shows `content` above a field whose text is hidden (a password), with
    // "Cancel" and `okText`: pressing `okText` (or Return in the field) yields
    // the text typed; "Cancel", a click beside it and Escape give no answer.
    virtual QCoro::Task<std::optional<QString>> showPassword(const QString &title, const QString &content,
                                                             const QString &okText) = 0;

    // Shows a progress dialog: the title and a spinning indicator, no buttons.
    // Neither a click beside it nor Escape closes it; its opener closes it with
    // closeTopMost() once the work under it has ended.
    virtual void showProgress(const QString &title) = 0;

    // Closes the newest open dialog; false when none is open.
    virtual bool closeTopMost() = 0;

    virtual int openCount() const = 0;
};

} // namespace platform
