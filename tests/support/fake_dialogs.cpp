#include "fake_dialogs.h"

#include <QPointer>
#include <QTest>

#include <QCoro/QCoroSignal>

namespace {

// Carries one answer from whoever closes a dialog to the coroutine that showed it. An empty answer
// means the dialog was dismissed.
class Waiter : public QObject
{
    Q_OBJECT
public:
    // Only the first call counts; a later one neither changes the answer nor emits again. The
    // answer is stored before the signal, so a coroutine woken by it can read it at once.
    void finish(const std::optional<QString> &value)
    {
        if (done)
            return;
        done = true;
        answer = value;
        Q_EMIT finished();
    }
    // Tells a show function that the answer came before it began to wait, when the signal had no
    // listener yet.
    bool done = false;
    std::optional<QString> answer;

Q_SIGNALS:
    void finished();
};

} // namespace

// The live side of a dialog, dropped when it closes, while its Shown record stays.
struct FakeDialogs::Open
{
    // Position in m_shown. It stays valid because records are only appended, or cleared together
    // with the open dialogs.
    int shownIndex = 0;
    QList<platform::DialogButton> buttons;
    QStringList items;       // a choice dialog's; its answer is the index as text
    // The Waiter belongs to the show coroutine's frame, so this pointer only observes it.
    QPointer<Waiter> waiter; // null for progress dialogs
};

FakeDialogs::FakeDialogs() = default;

FakeDialogs::~FakeDialogs()
{
    // The list is taken out first, so a caller that wakes up and touches m_open does not disturb
    // the loop. Dialogs still open are answered as dismissed, so their coroutines are not left
    // suspended.
    auto open = std::move(m_open);
    for (const auto &dialog : open)
        if (dialog->waiter)
            dialog->waiter->finish(std::nullopt);
}

void FakeDialogs::pressNext(const QString &buttonText)
{
    m_script.push_back(buttonText);
}

void FakeDialogs::dismissNext()
{
    m_script.push_back(std::nullopt);
}

// The one way a single dialog closes: it turns the raw answer of a button or item into what the
// record keeps and what the caller gets. openIndex must be a valid position in m_open.
void FakeDialogs::close(int openIndex, const std::optional<QString> &answer)
{
    // This copy keeps the entry alive after the erase below.
    const std::shared_ptr<Open> dialog = m_open[size_t(openIndex)];
    m_open.erase(m_open.begin() + openIndex);
    Shown &record = m_shown[dialog->shownIndex];
    record.open = false;
    std::optional<QString> result = answer;
    record.answer = answer;
    // The raw answer is an index as text. With items A and B, "1" is recorded as "B" while the
    // caller still gets "1"; an empty text becomes no answer.
    if (record.kind == Kind::Choice) {
        if (result && result->isEmpty()) // "Cancel"
            result.reset();
        record.answer = result ? std::optional<QString>(dialog->items.value(result->toInt())) : std::nullopt;
    }
    // Button 1 is the confirming one, after "Cancel". Only its text as the raw answer hands
    // m_password to the caller; anything else gives the caller nothing and records an empty text.
    if (record.kind == Kind::Password) {
        // The button pressed is recorded, never the text typed.
        const bool ok = result && *result == record.buttons.value(1);
        record.answer = ok ? record.buttons.value(1) : QString();
        if (ok)
            result = m_password;
        else
            result.reset();
    }
    // Done last, so that a caller who wakes up finds the dialog already closed in both lists.
    if (dialog->waiter)
        dialog->waiter->finish(result);
}

void FakeDialogs::press(const QString &buttonText)
{
    // A progress dialog on top counts as a failure too, since it has no Waiter to answer. qFail()
    // only marks the test as failed and returns, hence the explicit return.
    if (m_open.empty() || !m_open.back()->waiter) {
        QTest::qFail(qPrintable(QStringLiteral("no message dialog is open to press \"%1\"").arg(buttonText)),
                     __FILE__, __LINE__);
        return;
    }
    const auto &items = m_open.back()->items;
    // Items go before buttons, so an item that shares its text with a button wins. Among equal
    // items the first one is taken.
    if (const qsizetype item = items.indexOf(buttonText); item >= 0) {
        close(int(m_open.size()) - 1, QString::number(item));
        return;
    }
    const auto &buttons = m_open.back()->buttons;
    for (const auto &button : buttons) {
        if (button.text == buttonText) {
            close(int(m_open.size()) - 1, button.answer);
            return;
        }
    }
    QTest::qFail(qPrintable(QStringLiteral("the dialog \"%1\" has no button \"%2\"")
                                .arg(m_shown[m_open.back()->shownIndex].title, buttonText)),
                 __FILE__, __LINE__);
    // Closed even though the press failed, so the code under test goes on instead of waiting for
    // an answer.
    close(int(m_open.size()) - 1, std::nullopt);
}

void FakeDialogs::clickBeside()
{
    if (m_open.empty() || !m_open.back()->waiter)
        return;
    close(int(m_open.size()) - 1, std::nullopt);
}

QList<FakeDialogs::Shown> FakeDialogs::messages() const
{
    QList<Shown> result;
    for (const Shown &s : m_shown)
        if (s.kind == Kind::Message)
            result << s;
    return result;
}

FakeDialogs::Shown FakeDialogs::lastMessage() const
{
    // Progress, choice and password dialogs are passed over, even when they were shown later.
    const QList<Shown> all = messages();
    if (all.isEmpty()) {
        QTest::qFail("no message dialog was shown", __FILE__, __LINE__);
        return {};
    }
    return all.last();
}

QList<FakeDialogs::Shown> FakeDialogs::choices() const
{
    QList<Shown> result;
    for (const Shown &s : m_shown)
        if (s.kind == Kind::Choice)
            result << s;
    return result;
}

QStringList FakeDialogs::openTitles() const
{
    QStringList titles;
    for (const auto &dialog : m_open)
        titles << m_shown[dialog->shownIndex].title;
    return titles;
}

void FakeDialogs::clear()
{
    // Records and scripts go before the waiting callers are answered, so whatever those callers
    // show next starts from empty lists. The typed password is kept.
    m_shown.clear();
    m_script.clear();
    auto open = std::move(m_open);
    for (const auto &dialog : open)
        if (dialog->waiter)
            dialog->waiter->finish(std::nullopt);
}

QCoro::Task<std::optional<QString>> FakeDialogs::showMessage(const QString &title, const QString &content,
                                                             const QList<platform::DialogButton> &buttons)
{
    return open(Kind::Message, title, content, buttons);
}

QCoro::Task<std::optional<QString>> FakeDialogs::open(Kind kind, QString title, QString content,
                                                      QList<platform::DialogButton> buttons, QStringList items)
{
    auto waiter = std::make_unique<Waiter>();
    Shown record;
    record.kind = kind;
    record.title = title;
    record.content = content;
    for (const auto &button : buttons)
        record.buttons << button.text;
    record.items = items;
    record.depth = openCount();
    m_shown << record;

    auto dialog = std::make_shared<Open>();
    dialog->shownIndex = int(m_shown.size()) - 1;
    dialog->buttons = buttons;
    dialog->items = items;
    dialog->waiter = waiter.get();
    m_open.push_back(dialog);

    answerScripted();
    if (!waiter->done)
        co_await qCoro(waiter.get(), &Waiter::finished);
    co_return waiter->answer;
}

// Uses up at most one script entry per dialog, in the order they were queued. Password dialogs
// take from the same queue.
void FakeDialogs::answerScripted()
{
    if (m_script.empty())
        return;
    const std::optional<QString> next = m_script.front();
    m_script.pop_front();
    if (next)
        press(*next);
    else
        clickBeside();
}

QCoro::Task<std::optional<int>> FakeDialogs::showChoice(const QString &title, const QStringList &items,
                                                        const QString &chooseText)
{
    // The choose button takes the item selected when the dialog opens: the first.
    const QList<platform::DialogButton> buttons{
        platform::DialogButton(QStringLiteral("Cancel"), QString()),
        platform::DialogButton(chooseText, items.isEmpty() ? QString() : QStringLiteral("0"))};
    const QString noContent;
    const std::optional<QString> answer = co_await open(Kind::Choice, title, noContent, buttons, items);
    if (!answer)
        co_return std::nullopt;
    co_return answer->toInt();
}

QCoro::Task<std::optional<QString>> FakeDialogs::showPassword(const QString &title, const QString &content,
                                                              const QString &okText)
{
    const QList<platform::DialogButton> buttons{platform::DialogButton(QStringLiteral("Cancel")),
                                                platform::DialogButton(okText)};
    return open(Kind::Password, title, content, buttons);
}

// Has no Waiter and takes no script entry, so a queued answer is kept for the next dialog that can
// use it. It stays open until closeTopMost(), clear() or destruction.
void FakeDialogs::showProgress(const QString &title)
{
    Shown record;
    record.kind = Kind::Progress;
    record.title = title;
    record.depth = openCount();
    m_shown << record;
    auto dialog = std::make_shared<Open>();
    dialog->shownIndex = int(m_shown.size()) - 1;
    m_open.push_back(dialog);
}

// Unlike clickBeside(), this closes progress dialogs as well. A dialog with a waiting caller is
// answered as dismissed.
bool FakeDialogs::closeTopMost()
{
    if (m_open.empty())
        return false;
    close(int(m_open.size()) - 1, std::nullopt);
    return true;
}

#include "fake_dialogs.moc"
