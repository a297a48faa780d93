/*
 * Builds modal dialogs as overlays on the host window and hands their answers to awaiting
 * coroutines. The message, choice and password dialogs share one path: open() puts an entry on
 * m_stack, the caller fills the panel, then waits on a DialogResult in its own coroutine frame.
 * Buttons, Escape and clicks beside the panel lead to finish(), which drops the entry, moves the
 * focus and completes the result. A progress dialog has no result and nobody waits for it.
 * Connections made here use m_context as receiver, so destroying it cuts them together.
 */
#include "platform/qt_dialogs.h"

#include "platform/dialog_overlay.h"
#include "platform/host_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

#include <memory>

namespace platform {

// Carries the answer of one message dialog to the coroutine that awaits it.
class DialogResult : public QObject
{
    Q_OBJECT
public:
    void finish(const std::optional<QString> &value)
    {
        // The first answer wins; a later call neither changes it nor emits again.
        if (done)
            return;
        // Both fields are set before the signal, because the coroutine it wakes reads `answer` and
        // may then destroy this object.
        done = true;
        answer = value;
        Q_EMIT finished();
    }

    bool done = false;
    std::optional<QString> answer;

Q_SIGNALS:
    void finished();
};

namespace {

// Screen readers announce message dialogs as alerts and progress dialogs as dialogs.
QAccessibleInterface *panelAccessible(const QString &, QObject *object)
{
    if (auto *panel = qobject_cast<DialogPanel *>(object))
        return new QAccessibleWidget(panel, panel->role);
    // Null passes the object on to the other accessibility factories, so other widgets keep their
    // usual interface.
    return nullptr;
}

// Qt buttons read a single "&" as a shortcut marker, so "Save & close" becomes "Save && close" and
// shows one "&". Accessible names take the unescaped text.
QString mnemonicSafe(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The dialog's text under its title, which screen readers also give as the
// dialog's description.
void addMessageText(DialogOverlay *overlay, const QString &content)
{
    overlay->panel->setAccessibleDescription(content);
    auto *contentText = new MessageText(content, overlay->panel);
    contentText->setObjectName(QStringLiteral("messageContent"));
    QFont contentFont = contentText->font();
    contentFont.setPixelSize(16);
    contentText->setFont(contentFont);
    // Needs the layout that open() has already set on the panel.
    overlay->panel->layout()->addWidget(contentText);
}

} // namespace

QtDialogs::QtDialogs() : m_context(std::make_unique<QObject>())
{
    // Accessibility factories are registered for the whole process, so the static makes further
    // QtDialogs objects reuse the first registration.
    static const bool installed = [] {
        QAccessible::installFactory(panelAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

QtDialogs::~QtDialogs()
{
    // Goes first: it disconnects the handlers, so deleting the overlays below cannot call
    // dropDestroyed() on a half-destroyed object.
    m_context.reset();
    // Works on a local copy, since finishing a result can run the code that awaits it. The show
    // functions touch only their own result after waiting, not this object.
    auto stack = std::move(m_stack);
    for (Entry &entry : stack) {
        delete entry.overlay.data();
        if (entry.result)
            entry.result->finish(std::nullopt);
    }
}

// Creates the overlay with its title and registers it, but does not show it; callers first add
// their content to the panel's QVBoxLayout, which they get back by a cast. `result` stays owned by
// the caller and is null for a progress dialog.
DialogOverlay *QtDialogs::open(const QString &title, bool dismissible, DialogResult *result)
{
    QWidget *host = hostWindow();
    auto *overlay = new DialogOverlay(host, dismissible ? QAccessible::AlertMessage : QAccessible::Dialog);
    overlay->panel->setAccessibleName(title);
    // Without a host the overlay is a top-level window of its own and needs a title there.
    if (!host)
        overlay->setWindowTitle(title);

    auto *titleLabel = new QLabel(title, overlay->panel);
    // Keeps a title that looks like markup from being rendered as rich text.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true);
    QFont titleFont = titleLabel->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);
    auto *layout = new QVBoxLayout(overlay->panel);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(16);
    layout->addWidget(titleLabel);

    if (dismissible) {
        QObject::connect(overlay, &DialogOverlay::clickedBeside, m_context.get(),
                         [this, overlay] { finish(overlay, std::nullopt); });
        QObject::connect(overlay, &DialogOverlay::escapePressed, m_context.get(),
                         [this, overlay] { finish(overlay, std::nullopt); });
    }
    // Covers an overlay deleted from outside, for example with its host. After a normal finish()
    // the entry is already gone, so this finds nothing to do.
    QObject::connect(overlay, &QObject::destroyed, m_context.get(), [this] { dropDestroyed(); });

    // The focus goes back to the window's own focus widget, which it keeps
    // while another window is active (a system folder chooser just closing).
    QWidget *previousFocus = host ? host->focusWidget() : QApplication::focusWidget();
    m_stack.push_back(Entry{overlay, result, previousFocus});
    return overlay;
}

// QCoro tasks start at once, so the dialog is open when the call returns. The reference parameters
// are read only before the co_await; reading them after it could touch arguments the caller has
// already released.
QCoro::Task<std::optional<QString>> QtDialogs::showMessage(const QString &title, const QString &content,
                                                           const QList<DialogButton> &buttons)
{
    auto result = std::make_unique<DialogResult>();
    DialogOverlay *overlay = open(title, true, result.get());
    auto *layout = static_cast<QVBoxLayout *>(overlay->panel->layout());
    addMessageText(overlay, content);

    auto *row = new QHBoxLayout;
    row->addStretch();
    QPushButton *first = nullptr;
    for (const DialogButton &button : buttons) {
        auto *push = new QPushButton(mnemonicSafe(button.text), overlay->panel);
        push->setAccessibleName(button.text);
        push->setAutoDefault(false);
        // Copied for the lambda, which outlives the caller's button list.
        const QString answer = button.answer;
        QObject::connect(push, &QPushButton::clicked, m_context.get(),
                         [this, overlay, answer] { finish(overlay, answer); });
        row->addWidget(push);
        if (!first)
            first = push;
    }
    layout->addLayout(row);

    overlay->show();
    overlay->raise();
    // With no buttons the overlay itself takes the focus, so Escape still reaches it.
    if (first)
        first->setFocus(Qt::OtherFocusReason);
    else
        overlay->setFocus(Qt::OtherFocusReason);

    // If the dialog has already ended, the signal has been emitted and waiting for it would never
    // return.
    if (!result->done)
        co_await qCoro(result.get(), &DialogResult::finished);
    co_return result->answer;
}

// DialogResult carries only strings, so the chosen row travels as text: the third item is sent as
// "2" and converted back to 2 at the end.
QCoro::Task<std::optional<int>> QtDialogs::showChoice(const QString &title, const QStringList &items,
                                                      const QString &chooseText)
{
    auto result = std::make_unique<DialogResult>();
    DialogOverlay *overlay = open(title, true, result.get());
    auto *layout = static_cast<QVBoxLayout *>(overlay->panel->layout());

    auto *list = new QListWidget(overlay->panel);
    list->setObjectName(QStringLiteral("choiceList"));
    list->setAccessibleName(title);
    list->addItems(items);
    QFont listFont = list->font();
    listFont.setPixelSize(15);
    list->setFont(listFont);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Room for about ten items; more scroll.
    list->setMinimumHeight(std::min(10, std::max(3, int(items.size()))) * (QFontMetrics(listFont).height() + 6));
    // Preselecting the first row makes the choose button usable at once. An empty list has no
    // current row, and its button is disabled below.
    if (!items.isEmpty())
        list->setCurrentRow(0);
    layout->addWidget(list);

    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), overlay->panel);
    cancel->setAccessibleName(cancel->text());
    cancel->setAutoDefault(false);
    auto *choose = new QPushButton(mnemonicSafe(chooseText), overlay->panel);
    choose->setAccessibleName(chooseText);
    choose->setAutoDefault(false);
    choose->setEnabled(!items.isEmpty());
    row->addWidget(cancel);
    row->addWidget(choose);
    layout->addLayout(row);

    // Shared by the button and by item activation; it reads the current row, which is -1 when
    // nothing is selected, and then leaves the dialog open.
    auto chosen = [this, overlay, list] {
        if (list->currentRow() >= 0)
            finish(overlay, QString::number(list->currentRow()));
    };
    QObject::connect(cancel, &QPushButton::clicked, m_context.get(), [this, overlay] { finish(overlay, std::nullopt); });
    QObject::connect(choose, &QPushButton::clicked, m_context.get(), chosen);
    QObject::connect(list, &QListWidget::itemActivated, m_context.get(), chosen);

    overlay->show();
    overlay->raise();
    list->setFocus(Qt::OtherFocusReason);

    if (!result->done)
        co_await qCoro(result.get(), &DialogResult::finished);
    if (!result->answer)
        co_return std::nullopt;
    co_return result->answer->toInt();
}

QCoro::Task<std::optional<QString>> QtDialogs::showPassword(const QString &title, const QString &content,
                                                            const QString &okText)
{
    auto result = std::make_unique<DialogResult>();
    DialogOverlay *overlay = open(title, true, result.get());
    auto *layout = static_cast<QVBoxLayout *>(overlay->panel->layout());
    addMessageText(overlay, content);

    auto *field = new QLineEdit(overlay->panel);
    field->setEchoMode(QLineEdit::Password);
    field->setAccessibleName(QStringLiteral("Password"));
    // Nothing typed here goes to an input method's history or a clipboard.
    field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    layout->addWidget(field);

    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), overlay->panel);
    cancel->setAccessibleName(cancel->text());
    cancel->setAutoDefault(false);
    auto *ok = new QPushButton(mnemonicSafe(okText), overlay->panel);
    ok->setAccessibleName(okText);
    ok->setAutoDefault(false);
    row->addWidget(cancel);
    row->addWidget(ok);
    layout->addLayout(row);

    // Reads the field at the moment of acceptance. An empty field gives an empty string, which
    // differs from the missing answer of a cancelled dialog.
    auto accept = [this, overlay, field] { finish(overlay, field->text()); };
    QObject::connect(cancel, &QPushButton::clicked, m_context.get(), [this, overlay] { finish(overlay, std::nullopt); });
    QObject::connect(ok, &QPushButton::clicked, m_context.get(), accept);
    QObject::connect(field, &QLineEdit::returnPressed, m_context.get(), accept);

    overlay->show();
    overlay->raise();
    field->setFocus(Qt::OtherFocusReason);

    if (!result->done)
        co_await qCoro(result.get(), &DialogResult::finished);
    co_return result->answer;
}

void QtDialogs::showProgress(const QString &title)
{
    // Not dismissible, so Escape and clicks beside the panel are left unconnected, and with a null
    // result closing it wakes nobody.
    DialogOverlay *overlay = open(title, false, nullptr);
    auto *layout = static_cast<QVBoxLayout *>(overlay->panel->layout());
    auto *spinner = new Spinner(overlay->panel);
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    overlay->show();
    overlay->raise();
    overlay->setFocus(Qt::OtherFocusReason);
}

// The common end of a dialog. An overlay no longer on the stack is ignored, so a second click or a
// late Escape does nothing.
void QtDialogs::finish(DialogOverlay *overlay, const std::optional<QString> &answer)
{
    const auto it = std::find_if(m_stack.begin(), m_stack.end(),
                                 [overlay](const Entry &e) { return e.overlay == overlay; });
    if (it == m_stack.end())
        return;
    // The copy and `wasTop` must be taken before erase(), which invalidates the iterator.
    Entry entry = *it;
    const bool wasTop = std::next(it) == m_stack.end();
    m_stack.erase(it);

    if (overlay) {
        overlay->hide();
        // Deferred because this often runs inside a signal of one of the overlay's own buttons,
        // which must survive until the handler returns.
        overlay->deleteLater();
    }
    // Closing a lower dialog leaves the focus alone: with A below B, ending A keeps it in B, while
    // ending B gives it to A's overlay. Only the last dialog returns it to the widget that had it
    // before.
    if (wasTop) {
        if (!m_stack.empty() && m_stack.back().overlay)
            m_stack.back().overlay->setFocus(Qt::OtherFocusReason);
        else if (entry.previousFocus)
            entry.previousFocus->setFocus(Qt::OtherFocusReason);
    }
    // Comes last: the awaiting code may open or close dialogs in response and must find the stack
    // and focus settled.
    if (entry.result)
        entry.result->finish(answer);
}

void QtDialogs::dropDestroyed()
{
    // The host window went away with its overlays: their dialogs end without an answer.
    std::vector<QPointer<DialogResult>> orphans;
    // Qt clears guarded pointers before it emits destroyed(), so a dead overlay shows up here as
    // null.
    for (auto it = m_stack.begin(); it != m_stack.end();) {
        if (!it->overlay) {
            orphans.push_back(it->result);
            it = m_stack.erase(it);
        } else {
            ++it;
        }
    }
    // Completed only after the sweep, since woken code may change m_stack and would invalidate the
    // iterator. The guarded pointers skip results that vanish meanwhile.
    for (const auto &result : orphans)
        if (result)
            result->finish(std::nullopt);
}

bool QtDialogs::closeTopMost()
{
    if (m_stack.empty())
        return false;
    // Takes whatever is newest: a message opened over a progress dialog is closed first, without
    // an answer, and the progress dialog needs another call.
    finish(m_stack.back().overlay, std::nullopt);
    return true;
}

int QtDialogs::openCount() const
{
    // Counts progress dialogs too; a dialog being finished has left the count before its caller
    // resumes.
    return int(m_stack.size());
}

} // namespace platform

#include "qt_dialogs.moc"
