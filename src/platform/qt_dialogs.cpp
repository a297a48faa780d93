#include "platform/qt_dialogs.h"

#include "platform/host_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <QCoro/QCoroSignal>

#include <algorithm>
#include <cmath>
#include <memory>

namespace platform {

// Carries the answer of one message dialog to the coroutine that awaits it.
class DialogResult : public QObject
{
    Q_OBJECT
public:
    void finish(const std::optional<QString> &value)
    {
        if (done)
            return;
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

class DialogPanel : public QFrame
{
    Q_OBJECT
public:
    DialogPanel(QAccessible::Role role, QWidget *parent) : QFrame(parent), role(role)
    {
        setObjectName(QStringLiteral("dialogPanel"));
        setStyleSheet(QStringLiteral("#dialogPanel { background: white; border-radius: 4px; }"));
        setMinimumWidth(kMinWidth);
        setMaximumWidth(kMaxWidth);
    }
    const QAccessible::Role role;

    static constexpr int kMinWidth = 280;
    // Room for a path of some 75 characters on one line.
    static constexpr int kMaxWidth = 680;
};

// A message's content: selectable with the mouse and the keyboard, copied as
// it was given, and wrapped at spaces and after path separators, so that a
// long path breaks between two of its folders rather than inside a name.
class MessageText : public QTextEdit
{
public:
    MessageText(const QString &content, QWidget *parent) : QTextEdit(parent)
    {
        setReadOnly(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFocusPolicy(Qt::ClickFocus); // Tab moves between the buttons
        setContextMenuPolicy(Qt::DefaultContextMenu);
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
        document()->setDocumentMargin(0);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setPlainText(withBreaks(content));
        setAccessibleName(content);
    }

    // The text as given, without the break opportunities.
    QString content() const { return withoutBreaks(toPlainText()); }

    QSize sizeHint() const override
    {
        int widest = 0;
        const QFontMetrics metrics(font());
        for (const QString &line : content().split(QLatin1Char('\n')))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        const int width = std::min(widest + 2, DialogPanel::kMaxWidth);
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override { return {0, 0}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        std::unique_ptr<QTextDocument> copy(document()->clone());
        copy->setDefaultFont(document()->defaultFont());
        copy->setDefaultTextOption(document()->defaultTextOption());
        copy->setDocumentMargin(document()->documentMargin());
        copy->setTextWidth(width);
        return int(std::ceil(copy->size().height()));
    }

protected:
    QMimeData *createMimeDataFromSelection() const override
    {
        auto *data = new QMimeData;
        data->setText(withoutBreaks(textCursor().selection().toPlainText()));
        return data;
    }

private:
    static constexpr QChar kBreak = QChar(0x200B); // zero width space: a line may break here

    static QString withBreaks(const QString &text)
    {
        QString out;
        out.reserve(text.size() + text.size() / 8);
        for (qsizetype i = 0; i < text.size(); ++i) {
            out += text[i];
            const bool separator = text[i] == QLatin1Char('/') || text[i] == QLatin1Char('\\');
            if (separator && i + 1 < text.size() && !text[i + 1].isSpace())
                out += kBreak;
        }
        return out;
    }
    static QString withoutBreaks(QString text) { return text.remove(kBreak); }
};

// Screen readers announce message dialogs as alerts and progress dialogs as dialogs.
QAccessibleInterface *panelAccessible(const QString &, QObject *object)
{
    if (auto *panel = qobject_cast<DialogPanel *>(object))
        return new QAccessibleWidget(panel, panel->role);
    return nullptr;
}

class Spinner : public QWidget
{
public:
    explicit Spinner(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(40, 40);
        m_turn.setStartValue(0.0);
        m_turn.setEndValue(360.0);
        m_turn.setDuration(1000);
        m_turn.setLoopCount(-1);
        QObject::connect(&m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
        m_turn.start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor(0x00, 0xAB, 0x84), 4, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
        const int start = int(-m_turn.currentValue().toDouble() * 16);
        p.drawArc(box, start, 270 * 16);
    }

private:
    QVariantAnimation m_turn;
};

QString mnemonicSafe(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

// Covers the host window: dims it, swallows its input and centres the panel.
class DialogOverlay : public QWidget
{
    Q_OBJECT
public:
    DialogOverlay(QWidget *host, QAccessible::Role role) : QWidget(host)
    {
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_NoSystemBackground);
        panel = new DialogPanel(role, this);
        auto *outer = new QVBoxLayout(this);
        outer->addWidget(panel, 0, Qt::AlignCenter);
        if (host) {
            setGeometry(host->rect());
            host->installEventFilter(this);
        } else {
            resize(480, 320);
        }
    }

    DialogPanel *panel = nullptr;

Q_SIGNALS:
    void clickedBeside();
    void escapePressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }

    void resizeEvent(QResizeEvent *event) override
    {
        // A narrow window keeps a margin beside the dialog.
        panel->setMaximumWidth(std::clamp(width() - 48, DialogPanel::kMinWidth, DialogPanel::kMaxWidth));
        QWidget::resizeEvent(event);
    }

    bool event(QEvent *event) override
    {
        // Escape belongs to the dialog, not to shortcuts of the window below.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        if (!parentWidget())
            return;
        QPainter(this).fillRect(rect(), QColor(0, 0, 0, 138));
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (!panel->geometry().contains(event->position().toPoint()))
            Q_EMIT clickedBeside();
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            Q_EMIT escapePressed();
        // Nothing else reaches the page under the dialog.
        event->accept();
    }

    bool focusNextPrevChild(bool next) override
    {
        QList<QWidget *> chain;
        for (QWidget *w : panel->findChildren<QWidget *>())
            if (w->focusPolicy() & Qt::TabFocus && w->isVisibleTo(this))
                chain << w;
        if (chain.isEmpty())
            return true;
        qsizetype at = chain.indexOf(QApplication::focusWidget());
        at = at < 0 ? 0 : (at + (next ? 1 : chain.size() - 1)) % chain.size();
        chain[at]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
};

QtDialogs::QtDialogs() : m_context(std::make_unique<QObject>())
{
    static const bool installed = [] {
        QAccessible::installFactory(panelAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

QtDialogs::~QtDialogs()
{
    m_context.reset();
    auto stack = std::move(m_stack);
    for (Entry &entry : stack) {
        delete entry.overlay.data();
        if (entry.result)
            entry.result->finish(std::nullopt);
    }
}

DialogOverlay *QtDialogs::open(const QString &title, bool dismissible, DialogResult *result)
{
    QWidget *host = hostWindow();
    auto *overlay = new DialogOverlay(host, dismissible ? QAccessible::AlertMessage : QAccessible::Dialog);
    overlay->panel->setAccessibleName(title);
    if (!host)
        overlay->setWindowTitle(title);

    auto *titleLabel = new QLabel(title, overlay->panel);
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
    QObject::connect(overlay, &QObject::destroyed, m_context.get(), [this] { dropDestroyed(); });

    m_stack.push_back(Entry{overlay, result, QApplication::focusWidget()});
    return overlay;
}

QCoro::Task<std::optional<QString>> QtDialogs::showMessage(const QString &title, const QString &content,
                                                           const QList<DialogButton> &buttons)
{
    auto result = std::make_unique<DialogResult>();
    DialogOverlay *overlay = open(title, true, result.get());
    auto *layout = static_cast<QVBoxLayout *>(overlay->panel->layout());
    overlay->panel->setAccessibleDescription(content);

    auto *contentText = new MessageText(content, overlay->panel);
    contentText->setObjectName(QStringLiteral("messageContent"));
    QFont contentFont = contentText->font();
    contentFont.setPixelSize(16);
    contentText->setFont(contentFont);
    layout->addWidget(contentText);

    auto *row = new QHBoxLayout;
    row->addStretch();
    QPushButton *first = nullptr;
    for (const DialogButton &button : buttons) {
        auto *push = new QPushButton(mnemonicSafe(button.text), overlay->panel);
        push->setAccessibleName(button.text);
        push->setAutoDefault(false);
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
    if (first)
        first->setFocus(Qt::OtherFocusReason);
    else
        overlay->setFocus(Qt::OtherFocusReason);

    if (!result->done)
        co_await qCoro(result.get(), &DialogResult::finished);
    co_return result->answer;
}

void QtDialogs::showProgress(const QString &title)
{
    DialogOverlay *overlay = open(title, false, nullptr);
    auto *layout = static_cast<QVBoxLayout *>(overlay->panel->layout());
    auto *spinner = new Spinner(overlay->panel);
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    overlay->show();
    overlay->raise();
    overlay->setFocus(Qt::OtherFocusReason);
}

void QtDialogs::finish(DialogOverlay *overlay, const std::optional<QString> &answer)
{
    const auto it = std::find_if(m_stack.begin(), m_stack.end(),
                                 [overlay](const Entry &e) { return e.overlay == overlay; });
    if (it == m_stack.end())
        return;
    Entry entry = *it;
    const bool wasTop = std::next(it) == m_stack.end();
    m_stack.erase(it);

    if (overlay) {
        overlay->hide();
        overlay->deleteLater();
    }
    if (wasTop) {
        if (!m_stack.empty() && m_stack.back().overlay)
            m_stack.back().overlay->setFocus(Qt::OtherFocusReason);
        else if (entry.previousFocus)
            entry.previousFocus->setFocus(Qt::OtherFocusReason);
    }
    if (entry.result)
        entry.result->finish(answer);
}

void QtDialogs::dropDestroyed()
{
    // The host window went away with its overlays: their dialogs end without an answer.
    std::vector<QPointer<DialogResult>> orphans;
    for (auto it = m_stack.begin(); it != m_stack.end();) {
        if (!it->overlay) {
            orphans.push_back(it->result);
            it = m_stack.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto &result : orphans)
        if (result)
            result->finish(std::nullopt);
}

bool QtDialogs::closeTopMost()
{
    if (m_stack.empty())
        return false;
    finish(m_stack.back().overlay, std::nullopt);
    return true;
}

int QtDialogs::openCount() const
{
    return int(m_stack.size());
}

} // namespace platform

#include "qt_dialogs.moc"
