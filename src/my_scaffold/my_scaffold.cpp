#include "my_scaffold/my_scaffold.h"

#include "my_scaffold/side_menu.h"

#include "my_app/keyboard.h"
#include "my_app/navigator.h"
#include "my_app/routes.h"
#include "my_app/theme.h"
#include "utils/assets.h"
#include "utils/console.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kEdgeDragWidth = 20;

class MenuButton : public QAbstractButton
{
public:
    explicit MenuButton(QWidget *parent) : QAbstractButton(parent)
    {
        setAccessibleName(QStringLiteral("Menu"));
        setToolTip(QStringLiteral("Menu"));
        setFixedSize(48, 48);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus); // a click leaves the focus where it was
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (isDown())
            painter.fillRect(rect(), QColor(0, 0, 0, 20));
        paintMenuIcon(painter, MenuIcon::Menu, QRectF(12, 12, 24, 24), theme::onPrimary());
        if (hasFocus())
            theme::paintFocusOutline(painter, QRectF(rect()).adjusted(2, 2, -2, -2));
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (!keyboard::pressOnReturn(this, event))
            QAbstractButton::keyPressEvent(event);
    }
};

QEasingCurve easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

namespace scaffold_detail {

// The scrim: darkens the content while the narrow menu is out; a tap on it
// closes the menu and a sideways drag moves it.
class DragArea : public QWidget
{
public:
    DragArea(MyScaffold *scaffold, bool scrim, QWidget *parent)
        : QWidget(parent), m_scaffold(scaffold), m_scrim(scrim)
    {
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_scrim)
            QPainter(this).fillRect(rect(), QColor(0, 0, 0, m_scaffold->scrimAlpha()));
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        m_pressAt = event->position();
        m_dragging = false;
        m_pressed = true;
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_pressed)
            return;
        const QPointF delta = event->position() - m_pressAt;
        if (!m_dragging && std::abs(delta.x()) >= QApplication::startDragDistance()
            && std::abs(delta.x()) > std::abs(delta.y())) {
            m_dragging = true;
            m_scaffold->dragStarted();
        }
        if (m_dragging)
            m_scaffold->draggedBy(delta.x());
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!m_pressed || event->button() != Qt::LeftButton)
            return;
        m_pressed = false;
        if (m_dragging)
            m_scaffold->dragEnded();
        else if (m_scrim)
            m_scaffold->scrimTapped();
    }

private:
    MyScaffold *m_scaffold;
    bool m_scrim;
    QPointF m_pressAt;
    bool m_pressed = false;
    bool m_dragging = false;
};

// The opening drag of the narrow layout: a sideways drag that starts within
// the content's left edge strip while the menu is hidden pulls the menu out.
// It watches the mouse events on their way to the content instead of covering
// the strip, so presses, double clicks, the wheel and tooltips there reach the
// content as they are. Once the drag is recognised, the press is withdrawn from
// the widget that had it and the rest of the gesture belongs to the menu.
class EdgeDrag : public QObject
{
public:
    explicit EdgeDrag(MyScaffold *scaffold) : QObject(scaffold), m_scaffold(scaffold)
    {
        qApp->installEventFilter(this);
    }

    bool active = false; // narrow layout, menu hidden

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
            return false;
        if (m_withdrawing || !watched->isWidgetType())
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        auto *widget = static_cast<QWidget *>(watched);

        if (type == QEvent::MouseButtonPress) {
            m_target = nullptr;
            m_dragging = false;
            QWidget *area = m_scaffold->m_contentArea;
            if (!active || mouse->button() != Qt::LeftButton || mouse->buttons() != Qt::LeftButton
                || (widget != area && !area->isAncestorOf(widget)))
                return false;
            if (area->mapFromGlobal(mouse->globalPosition()).x() >= kEdgeDragWidth)
                return false;
            m_target = widget;
            m_pressAt = mouse->globalPosition();
            return false; // the content gets the press as usual
        }
        if (!m_target || widget != m_target)
            return false;

        const QPointF delta = mouse->globalPosition() - m_pressAt;
        if (type == QEvent::MouseMove) {
            if (!m_dragging && std::abs(delta.x()) >= QApplication::startDragDistance()
                && std::abs(delta.x()) > std::abs(delta.y())) {
                m_dragging = true;
                withdrawPress(mouse);
                m_scaffold->dragStarted();
            }
            if (m_dragging)
                m_scaffold->draggedBy(delta.x());
            return m_dragging;
        }
        // Release.
        const bool dragged = m_dragging;
        m_target = nullptr;
        m_dragging = false;
        if (dragged)
            m_scaffold->dragEnded();
        return dragged;
    }

private:
    // A release far outside the widget ends its press without a click.
    void withdrawPress(QMouseEvent *mouse)
    {
        if (!m_target)
            return;
        const QPointF outside(-1e6, -1e6);
        QMouseEvent release(QEvent::MouseButtonRelease, outside, m_target->mapToGlobal(outside), Qt::LeftButton,
                            Qt::NoButton, mouse->modifiers());
        m_withdrawing = true;
        QApplication::sendEvent(m_target, &release);
        m_withdrawing = false;
    }

    MyScaffold *m_scaffold;
    QPointer<QWidget> m_target;
    QPointF m_pressAt;
    bool m_dragging = false;
    bool m_withdrawing = false;
};

} // namespace scaffold_detail

using scaffold_detail::DragArea;
using scaffold_detail::EdgeDrag;

const QList<MenuEntry> &MyScaffold::menuEntries()
{
    static const QList<MenuEntry> entries = {
        {QStringLiteral("Project"), routes::project, MenuIcon::Briefcase},
        {QStringLiteral("Leak Detail"), routes::leak, MenuIcon::Leak},
        {QStringLiteral("Service Company"), routes::serviceCompany, MenuIcon::Building},
        {QStringLiteral("Help"), routes::help, MenuIcon::Help},
    };
    return entries;
}

MyScaffold::MyScaffold(QWidget *content, const QString &selectedRoute, QWidget *parent)
    : QWidget(parent), m_selectedRoute(selectedRoute), m_content(content)
{
    // App bar: menu button, then the logo as the title.
    m_appBar = new QWidget(this);
    m_appBar->setAutoFillBackground(true);
    QPalette barPalette = m_appBar->palette();
    barPalette.setColor(QPalette::Window, theme::primary());
    m_appBar->setPalette(barPalette);
    m_menuButton = new MenuButton(m_appBar);
    connect(m_menuButton, &QAbstractButton::clicked, this, &MyScaffold::toggleMenu);
    m_logo = new QLabel(m_appBar);
    m_logo->setFixedSize(78, 21);
    QPixmap logo(assets::path(QStringLiteral("images/Logo_TARNIK_black.png")));
    if (!logo.isNull()) {
        const qreal ratio = devicePixelRatioF();
        logo = logo.scaled(QSize(78, 21) * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        logo.setDevicePixelRatio(ratio);
        m_logo->setPixmap(logo);
    }

    // Content on white.
    m_contentArea = new QWidget(this);
    m_contentArea->setAutoFillBackground(true);
    QPalette contentPalette = m_contentArea->palette();
    contentPalette.setColor(QPalette::Window, Qt::white);
    m_contentArea->setPalette(contentPalette);
    auto *contentLayout = new QVBoxLayout(m_contentArea);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    if (m_content)
        contentLayout->addWidget(m_content);

    m_edge = new EdgeDrag(this);
    m_scrim = new DragArea(this, true, this);

    // Side menu.
    m_menu = new SideMenu(menuEntries(), m_selectedRoute, this);
    connect(m_menu, &SideMenu::entryTapped, this, &MyScaffold::tapEntry);

    // Tab goes as the eye does: the menu button, the menu's entries, the page.
    QWidget *previous = m_menuButton;
    for (QAbstractButton *entry : m_menu->entryButtons()) {
        QWidget::setTabOrder(previous, entry);
        previous = entry;
    }

    m_animation.setEasingCurve(easeInOut());
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setProgress(value.toReal()); });

    chooseLayout();
}

int MyScaffold::menuWidth() const
{
    return std::min(240, (width() * 7 + 5) / 10); // 70 per cent, rounded half up
}

int MyScaffold::scrimAlpha() const
{
    if (m_wide)
        return 0;
    return int(std::lround(maxScrimAlpha * m_progress));
}

void MyScaffold::toggleMenu()
{
    // Opened from the keyboard over the content, the menu takes the focus.
    m_focusMenuWhenShown = !m_shown && !m_wide && m_menuButton->hasFocus();
    setMenuShown(!m_shown);
}

void MyScaffold::setMenuShown(bool shown, bool animated)
{
    m_shown = shown;
    if (!shown) {
        m_focusMenuWhenShown = false;
        // The focus leaves a menu that slides away for the button that brings it back.
        if (!m_wide && m_menu->isAncestorOf(QApplication::focusWidget()))
            m_menuButton->setFocus(Qt::OtherFocusReason);
    }
    if (animated)
        animateTo(shown ? 1.0 : 0.0);
    else {
        m_animation.stop();
        setProgress(shown ? 1.0 : 0.0);
    }
}

void MyScaffold::animateTo(qreal target)
{
    m_animation.stop();
    const qreal distance = std::abs(target - m_progress);
    if (distance <= 0.0) {
        setProgress(target);
        return;
    }
    m_animation.setDuration(std::max(1, int(std::lround(animationMs * distance))));
    m_animation.setStartValue(m_progress);
    m_animation.setEndValue(target);
    m_animation.start();
}

void MyScaffold::setProgress(qreal progress)
{
    m_progress = std::clamp(progress, 0.0, 1.0);
    relayout();
}

void MyScaffold::tapEntry(const MenuEntry &entry)
{
    console::print(QStringLiteral("sideBar: onTap(): title = ") + entry.title + QStringLiteral(", route = ")
                   + entry.route);
    if (entry.route.isEmpty() || entry.route == m_selectedRoute)
        return;
    if (Navigator *navigator = Navigator::of(this))
        navigator->pushNamed(entry.route);
}

void MyScaffold::resizeEvent(QResizeEvent *)
{
    chooseLayout();
}

void MyScaffold::chooseLayout()
{
    m_wide = width() >= wideLayoutMinWidth;
    setMenuShown(m_wide, false);
}

void MyScaffold::relayout()
{
    const int w = width();
    const int bodyTop = appBarHeight;
    const int bodyHeight = std::max(0, height() - bodyTop);
    const int menuW = menuWidth();

    m_appBar->setGeometry(0, 0, w, appBarHeight);
    m_menuButton->move(4, (appBarHeight - m_menuButton->height()) / 2);
    m_logo->move(72, (appBarHeight - m_logo->height()) / 2);
    m_menu->setListWidth(menuW);

    if (m_wide) {
        const int shownWidth = int(std::lround(menuW * m_progress));
        m_menu->setGeometry(0, bodyTop, shownWidth, bodyHeight);
        m_menu->setVisible(shownWidth > 0);
        m_contentArea->setGeometry(shownWidth, bodyTop, w - shownWidth, bodyHeight);
        m_scrim->hide();
        m_edge->active = false;
    } else {
        m_contentArea->setGeometry(0, bodyTop, w, bodyHeight);
        const int x = -int(std::lround(menuW * (1.0 - m_progress)));
        m_menu->setGeometry(x, bodyTop, menuW, bodyHeight);
        m_menu->setVisible(m_progress > 0.0);
        m_scrim->setGeometry(0, bodyTop, w, bodyHeight);
        m_scrim->setVisible(m_progress > 0.0);
        m_scrim->update();
        m_edge->active = m_progress <= 0.0;
    }
    m_scrim->raise();
    m_menu->raise();
    if (m_focusMenuWhenShown && m_menu->isVisible() && !m_menu->entryButtons().isEmpty()) {
        m_focusMenuWhenShown = false;
        m_menu->entryButtons().first()->setFocus(Qt::TabFocusReason);
    }
}

bool MyScaffold::menuCoversContent() const
{
    return !m_wide && m_shown;
}

bool MyScaffold::event(QEvent *event)
{
    // While the menu lies over the content, Escape closes it rather than going
    // back a page.
    if (event->type() == QEvent::ShortcutOverride && menuCoversContent()
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void MyScaffold::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && menuCoversContent()) {
        setMenuShown(false);
        m_menuButton->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool MyScaffold::focusNextPrevChild(bool next)
{
    if (!menuCoversContent())
        return QWidget::focusNextPrevChild(next);
    // The content under the scrim is out of reach, for Tab as for the mouse:
    // Tab goes round the menu button and the entries.
    QList<QWidget *> chain{m_menuButton};
    for (QAbstractButton *entry : m_menu->entryButtons())
        chain << entry;
    const qsizetype at = chain.indexOf(QApplication::focusWidget());
    const qsizetype to = at < 0 ? 0 : (at + (next ? 1 : chain.size() - 1)) % chain.size();
    chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void MyScaffold::dragStarted()
{
    m_animation.stop();
    m_dragStartProgress = m_progress;
}

void MyScaffold::draggedBy(qreal dx)
{
    const int menuW = menuWidth();
    if (menuW <= 0)
        return;
    setProgress(m_dragStartProgress + dx / menuW);
}

void MyScaffold::dragEnded()
{
    setMenuShown(m_progress >= 0.5);
}

void MyScaffold::scrimTapped()
{
    if (m_progress >= 1.0)
        setMenuShown(false);
}
