/*
 * Keeps a stack of page widgets that fill the navigator's rectangle and shows the top one. A name
 * goes from pushNamed() through the route table to push(), which adds the page and may start a
 * fade. finishTransition() settles the stack: lower pages hidden, the top one drawn without an
 * effect. push() and pop() settle a running fade before they change the stack, so two fades do not
 * overlap. The back keys and the mouse's back button meet in goBack(), and an event filter on the
 * application handles that button, the scrolling to a focused control and key presses in date
 * fields.
 */
#include "my_app/navigator.h"

#include "my_app/keyboard.h"
#include "platform/platform.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QShortcut>

namespace {

int &fadeDuration()
{
    static int milliseconds = 300;
    return milliseconds;
}

// The QPointer turns null when its navigator is destroyed, so of() then returns null instead of a
// dangling pointer.
QPointer<Navigator> &latest()
{
    static QPointer<Navigator> navigator;
    return navigator;
}

} // namespace

Navigator::Navigator(QWidget *parent) : QWidget(parent)
{
    latest() = this;
    auto *back = new QShortcut(this);
    back->setKeys({QKeySequence(Qt::AltModifier | Qt::Key_Left), QKeySequence(Qt::Key_Back)});
    back->setContext(Qt::WindowShortcut);
    connect(back, &QShortcut::activated, this, &Navigator::goBack);
    // Escape goes back too, but not while the user types into a field: the
    // typed input would be lost without a word.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        const QWidget *focus = QApplication::focusWidget();
        // Editable text widgets, and only they, take input method text.
        if (focus && focus->testAttribute(Qt::WA_InputMethodEnabled))
            return;
        goBack();
    });
    // On the application the filter sees the events of all its widgets, so eventFilter() has to
    // narrow them down to this navigator or its window.
    qApp->installEventFilter(this);
}

Navigator::~Navigator()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void Navigator::setTransitionDuration(int milliseconds)
{
    fadeDuration() = milliseconds;
}

int Navigator::transitionDuration()
{
    return fadeDuration();
}

Navigator *Navigator::of(const QWidget *widget)
{
    // The walk starts at the widget itself, so a navigator is its own answer. A null widget skips
    // the loop and gets the latest one.
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (auto *navigator = qobject_cast<Navigator *>(const_cast<QWidget *>(w)))
            return navigator;
    return latest();
}

void Navigator::pushNamed(const std::optional<QString> &name)
{
    RouteSettings settings{name};
    push(routes::resolve(settings), settings);
}

void Navigator::push(QWidget *page, const RouteSettings &settings)
{
    // Has to come before the append: it clears the effect of the last page only, so a page still
    // fading would otherwise keep its effect under the new one.
    finishTransition();
    page->setParent(this);
    page->setGeometry(rect());
    m_routes.append(Route{page, settings});

    // The first page has nothing to fade over, and a duration of 0 turns fades off. In both cases
    // the page shows at once and the pages below are hidden right away.
    if (fadeDuration() > 0 && m_routes.size() > 1) {
        auto *effect = new QGraphicsOpacityEffect(page);
        effect->setOpacity(0.0);
        page->setGraphicsEffect(effect);
        auto *fade = new QPropertyAnimation(effect, "opacity", this);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setDuration(fadeDuration());
        connect(fade, &QPropertyAnimation::finished, this, &Navigator::finishTransition);
        m_fade = fade;
        page->show();
        page->raise();
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        page->show();
        page->raise();
        finishTransition();
    }
    // A page that has already picked a focus widget of its own keeps it.
    if (!page->focusWidget())
        page->setFocus(Qt::OtherFocusReason);
    Q_EMIT changed();
}

void Navigator::finishTransition()
{
    if (m_fade) {
        QPropertyAnimation *fade = m_fade;
        // The member is cleared and the signal cut before the stop, so nothing it sets off can
        // come back in here. The animation frees itself, having been started with
        // DeleteWhenStopped.
        m_fade = nullptr;
        disconnect(fade, nullptr, this, nullptr);
        fade->stop();
    }
    for (qsizetype i = 0; i < m_routes.size(); ++i) {
        QWidget *page = m_routes[i].page;
        if (!page)
            continue;
        if (i + 1 == m_routes.size()) {
            page->setGraphicsEffect(nullptr);
            page->show();
        } else {
            page->hide();
        }
    }
}

bool Navigator::pop()
{
    if (m_routes.size() <= 1)
        return false;
    finishTransition();
    const Route top = m_routes.takeLast();
    if (top.page) {
        top.page->hide();
        // Deleted later, not here, because the call may come from a handler of a control on this
        // very page.
        top.page->deleteLater();
    }
    if (QWidget *below = topPage()) {
        below->setGeometry(rect());
        below->show();
        below->setFocus(Qt::OtherFocusReason);
    }
    Q_EMIT changed();
    return true;
}

void Navigator::goBack()
{
    if (platform::dialogs().openCount() > 0)
        return;
    pop();
}

QWidget *Navigator::page(int index) const
{
    if (index < 0 || index >= m_routes.size())
        return nullptr;
    return m_routes[index].page;
}

QWidget *Navigator::topPage() const
{
    return m_routes.isEmpty() ? nullptr : m_routes.last().page.data();
}

RouteSettings Navigator::settings(int index) const
{
    if (index < 0 || index >= m_routes.size())
        return {};
    return m_routes[index].settings;
}

void Navigator::resizeEvent(QResizeEvent *)
{
    // Hidden pages are resized too, so they already fit when a pop uncovers them.
    for (const Route &route : std::as_const(m_routes))
        if (route.page)
            route.page->setGeometry(rect());
}

bool Navigator::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && isAncestorOf(static_cast<QWidget *>(watched))
        && keyboard::tabLeavesDateField(watched, event))
        return true;
    // A control that gets the focus from the keyboard (Tab, a shortcut) or the
    // program is scrolled into view; one the mouse clicked is where the user
    // sees it, and the page keeps still.
    if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Activating the window or closing a popup hands the focus back to a control that had it
        // before, which is no reason to move the page.
        if (reason != Qt::MouseFocusReason && reason != Qt::ActiveWindowFocusReason
            && reason != Qt::PopupFocusReason && isAncestorOf(widget))
            keyboard::showInScrollAreas(widget);
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        auto *widget = static_cast<QWidget *>(watched);
        // The window is compared, not the ancestry, so the button works over the whole window.
        // Returning true also keeps Qt from offering the press to the parent widgets, which would
        // come through here again and pop more pages.
        if (mouse->button() == Qt::BackButton && widget->window() == window() && isVisible()) {
            goBack();
            return true;
        }
    }
    return false;
}
