#pragma once

// The pieces a dialog is drawn with inside the host window. The rules they keep:
// - a dialog is modal to the window: its overlay covers the whole window, dims
//   it and takes every mouse press and key, so nothing below can be used;
// - a press on the dimmed part is the click beside the dialog, and Escape is
//   its key: both close a message dialog without an answer (QtDialogs connects
//   them); a progress dialog ignores both and is closed only by its opener;
// - Escape and the window's shortcuts stop at the overlay (ShortcutOverride is
//   taken), so no page reacts to a key while a dialog is open;
// - Tab moves between the panel's own controls only;
// - dialogs stack: each new one opens on top, and closing goes from the top.

#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <memory>

namespace platform {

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

} // namespace platform
