#pragma once

#include "platform/dialogs.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>

// Dialogs that tests answer. Every dialog is recorded. A message or choice
// dialog takes the next scripted answer (pressNext / dismissNext) at once;
// without one it stays open until the test calls press() or clickBeside().
// A choice dialog is answered with the text of an item (chosen) or of a button
// ("Cancel" gives no answer, the choose button the first item).
class FakeDialogs : public platform::Dialogs
{
public:
    enum class Kind { Message, Progress, Choice, Password };

    struct Shown
    {
        Kind kind = Kind::Message;
        QString title;
        QString content;
        QStringList buttons;  // button texts, in order
        QStringList items;    // the items of a choice dialog
        int depth = 0;        // dialogs already open below it
        bool open = true;
        std::optional<QString> answer; // what a closed message dialog yielded (a choice: the item's text)
    };

    FakeDialogs();
    ~FakeDialogs() override;

    // Scripts the next message dialog: the button with this text is pressed.
    // A text that is not among the dialog's buttons fails the running test.
    void pressNext(const QString &buttonText);
    // Scripts the next message dialog: it is closed by a click beside it.
    void dismissNext();
    // The text typed into password dialogs before their button is pressed.
    void typePassword(const QString &text) { m_password = text; }

    // Acts on the top-most open dialog. press() needs a message dialog on top;
    // clickBeside() closes a message dialog and leaves a progress dialog open.
    void press(const QString &buttonText);
    void clickBeside();

    const QList<Shown> &shown() const { return m_shown; }
    QList<Shown> messages() const;
    QList<Shown> choices() const;
    // The most recent message dialog; fails the test when there is none.
    Shown lastMessage() const;
    QStringList openTitles() const; // bottom to top
    int pendingScripts() const { return int(m_script.size()); }
    void clear();

    QCoro::Task<std::optional<QString>> showMessage(const QString &title, const QString &content,
                                                    const QList<platform::DialogButton> &buttons) override;
    QCoro::Task<std::optional<int>> showChoice(const QString &title, const QStringList &items,
                                               const QString &chooseText) override;
    QCoro::Task<std::optional<QString>> showPassword(const QString &title, const QString &content,
                                                     const QString &okText) override;
    void showProgress(const QString &title) override;
    bool closeTopMost() override;
    int openCount() const override { return int(m_open.size()); }

private:
    struct Open;
    // Records the dialog and waits for its answer (a button's, or an item's
    // index as text).
    QCoro::Task<std::optional<QString>> open(Kind kind, QString title, QString content,
                                             QList<platform::DialogButton> buttons, QStringList items = {});
    void close(int openIndex, const std::optional<QString> &answer);
    void answerScripted();

    QList<Shown> m_shown;
    std::deque<std::optional<QString>> m_script; // button text, or nothing for a click beside
    std::vector<std::shared_ptr<Open>> m_open;
    QString m_password;
};
