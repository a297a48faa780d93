/*
 * Builds and lays out the frame of a page: the app bar on top, the side menu and the content
 * below. The menu's place follows from m_progress, from 0 (hidden) to 1 (fully out); the
 * animation, drags and direct changes all go through setProgress(), which has relayout() place the
 * widgets. In the wide layout the menu pushes the content aside, in the narrow one it slides over
 * it with the scrim between. m_shown is the state the menu is heading for, so the two can differ
 * while it moves. Tapped entries go to the navigator, which pushes a new page.
 */
#include "my_scaffold/my_scaffold.h"

#include "my_scaffold/menu_gestures.h"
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
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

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
        // A key the helper takes stops here; the others, such as Space, go to the base class.
        if (!keyboard::pressOnReturn(this, event))
            QAbstractButton::keyPressEvent(event);
    }
};

QEasingCurve easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The curve starts at the implied point (0, 0) and has to end at (1, 1). Its two control
    // points make it slow at both ends.
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

using scaffold_detail::EdgeDrag;
using scaffold_detail::Scrim;

const QList<MenuEntry> &MyScaffold::menuEntries()
{
    static const QList<MenuEntry> entries = {
        {QStringLiteral("Project"), routes::project, MenuIcon::Briefcase},
        {QStringLiteral("Leak Detail"), routes::leak, MenuIcon::Leak},
        {QStringLiteral("Service Company"), routes::serviceCompany, MenuIcon::Building},
        {QStringLiteral("Help"), routes::help, MenuIcon::Help},
        {QStringLiteral("Settings"), routes::settings, MenuIcon::Gear},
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
        // Scaled to device pixels and then marked with the ratio: at a ratio of 2 the pixmap has
        // 156 by 42 pixels and still fills the label's 78 by 21.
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
    m_scrim = new Scrim(this, this);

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

    // Comes last, because it leads to relayout(), which uses the bar, the content area, the edge
    // drag, the scrim and the menu.
    chooseLayout();
}

int MyScaffold::menuWidth() const
{
    // A width of 305 gives 2140 / 10 = 214; from 343 on the limit of 240 applies.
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
    // The flag is only noted here. relayout() acts on it once the menu is visible, since a hidden
    // widget cannot take the focus.
    setMenuShown(!m_shown);
}

void MyScaffold::setMenuShown(bool shown, bool animated)
{
    // Set at once, not when the movement ends, so a second toggle during the animation turns the
    // menu round.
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
        // A running animation would overwrite the progress at its next step.
        m_animation.stop();
        setProgress(shown ? 1.0 : 0.0);
    }
}

// Moves from the present progress, so a menu turned round midway does not jump. The time shrinks
// with the distance: from 0.5 to 1 takes half of animationMs. With no distance left, the layout is
// still refreshed.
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
    // A drag can go past either end; the menu stops there.
    m_progress = std::clamp(progress, 0.0, 1.0);
    relayout();
}

void MyScaffold::tapEntry(const MenuEntry &entry)
{
    console::print(QStringLiteral("sideBar: onTap(): title = ") + entry.title + QStringLiteral(", route = ")
                   + entry.route);
    // The entry of the page already shown does nothing; pushing it would stack a second copy of
    // the same page.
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
    // Every resize puts the menu in the layout's own state without animation: out when wide,
    // hidden when narrow.
    setMenuShown(m_wide, false);
}

void MyScaffold::relayout()
{
    const int w = width();
    const int bodyTop = appBarHeight;
    // A window lower than the app bar gives a body height of 0, not a negative one.
    const int bodyHeight = std::max(0, height() - bodyTop);
    const int menuW = menuWidth();

    m_appBar->setGeometry(0, 0, w, appBarHeight);
    m_menuButton->move(4, (appBarHeight - m_menuButton->height()) / 2);
    m_logo->move(72, (appBarHeight - m_logo->height()) / 2);
    m_menu->setListWidth(menuW);

    if (m_wide) {
        // The menu grows in width and the content starts where it ends: at 240 and a progress of
        // 0.25 the menu is 60 wide and the content begins at 60.
        const int shownWidth = int(std::lround(menuW * m_progress));
        m_menu->setGeometry(0, bodyTop, shownWidth, bodyHeight);
        m_menu->setVisible(shownWidth > 0);
        m_contentArea->setGeometry(shownWidth, bodyTop, w - shownWidth, bodyHeight);
        m_scrim->hide();
        m_edge->active = false;
    } else {
        m_contentArea->setGeometry(0, bodyTop, w, bodyHeight);
        // Here the menu keeps its full width and slides: at 240 and a progress of 0.25 it stands
        // at -180, with 60 pixels in view.
        const int x = -int(std::lround(menuW * (1.0 - m_progress)));
        m_menu->setGeometry(x, bodyTop, menuW, bodyHeight);
        m_menu->setVisible(m_progress > 0.0);
        m_scrim->setGeometry(0, bodyTop, w, bodyHeight);
        m_scrim->setVisible(m_progress > 0.0);
        // The scrim's darkness changes with the progress while its geometry stays the same, so Qt
        // would not repaint it unasked.
        m_scrim->update();
        // EdgeDrag reads this at the press only, so a drag under way goes on after its own first
        // step has turned the flag off.
        m_edge->active = m_progress <= 0.0;
    }
    // The order matters: the scrim goes over the content, then the menu over the scrim.
    m_scrim->raise();
    m_menu->raise();
    if (m_focusMenuWhenShown && m_menu->isVisible() && !m_menu->entryButtons().isEmpty()) {
        // Cleared before the focus moves, so later steps of the animation do not pull it back to
        // the first entry.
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
        // An accepted override makes Qt deliver Escape as an ordinary key press instead of firing
        // the navigator's shortcut; keyPressEvent() then closes the menu.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void MyScaffold::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && menuCoversContent()) {
        setMenuShown(false);
        // setMenuShown() moves the focus only if it was inside the menu; after Escape it goes to
        // the button in any case.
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
    // Adding size - 1 is one step back without going negative. With six in the chain, back from 0
    // gives 5 % 6 = 5, and forward from 5 gives 6 % 6 = 0. A focus outside the chain starts at the
    // menu button.
    const qsizetype to = at < 0 ? 0 : (at + (next ? 1 : chain.size() - 1)) % chain.size();
    chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void MyScaffold::dragStarted()
{
    // Otherwise the animation and the drag would both set the progress. Keeping the present value
    // as the base lets a menu caught midway move on without a jump.
    m_animation.stop();
    m_dragStartProgress = m_progress;
}

void MyScaffold::draggedBy(qreal dx)
{
    const int menuW = menuWidth();
    // A frame without width has a menu width of 0, which the division below could not take.
    if (menuW <= 0)
        return;
    // With a menu of 240, dragging a fully open one 60 to the left gives 1 - 0.25 = 0.75.
    setProgress(m_dragStartProgress + dx / menuW);
}

void MyScaffold::dragEnded()
{
    // The nearer end wins, and exactly half way counts as open.
    setMenuShown(m_progress >= 0.5);
}

void MyScaffold::scrimTapped()
{
    // A tap while the menu is still moving is ignored.
    if (m_progress >= 1.0)
        setMenuShown(false);
}
