#include "my_scaffold/my_scaffold.h"

#include "my_app/navigator.h"
#include "my_app/routes.h"
#include "my_app/theme.h"
#include "utils/assets.h"
#include "utils/console.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEasingCurve>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kEntryHeight = 48;
constexpr int kEdgeDragWidth = 20;
const QColor kMenuBackground(0xEE, 0xEE, 0xEE);
const QColor kMenuForeground(0x40, 0x40, 0x40);
const QColor kMenuDivider(0xE7, 0xE7, 0xE7);

class MenuButton : public QAbstractButton
{
public:
    explicit MenuButton(QWidget *parent) : QAbstractButton(parent)
    {
        setAccessibleName(QStringLiteral("Menu"));
        setToolTip(QStringLiteral("Menu"));
        setFixedSize(48, 48);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (isDown())
            painter.fillRect(rect(), QColor(0, 0, 0, 20));
        paintMenuIcon(painter, MenuIcon::Menu, QRectF(12, 12, 24, 24), theme::onPrimary());
    }
};

class MenuEntryButton : public QAbstractButton
{
public:
    MenuEntryButton(const MenuEntry &entry, bool selected, QWidget *parent)
        : QAbstractButton(parent), m_icon(entry.icon), m_selected(selected)
    {
        setText(entry.title);
        setAccessibleName(entry.title);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(kEntryHeight + 1);
        QFont f = font();
        f.setPixelSize(13);
        setFont(f);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor background = m_selected ? theme::accent() : kMenuBackground;
        const QColor foreground = m_selected ? QColor(Qt::white) : kMenuForeground;
        painter.fillRect(QRect(0, 0, width(), kEntryHeight), isDown() ? background.darker(108) : background);
        painter.fillRect(QRect(0, kEntryHeight, width(), 1), kMenuDivider);
        paintMenuIcon(painter, m_icon, QRectF(16, (kEntryHeight - 22) / 2.0, 22, 22), foreground);
        painter.setPen(foreground);
        painter.setFont(font());
        painter.drawText(QRect(56, 0, width() - 64, kEntryHeight), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    MenuIcon m_icon;
    bool m_selected;
};

QEasingCurve easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

namespace scaffold_detail {

// Takes sideways drags that move the menu. As the scrim it darkens the content
// while the narrow menu is out; as the edge strip it lies invisible on the left
// edge of the content while the menu is hidden, handing taps on to the content.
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
        if (m_dragging) {
            m_scaffold->dragEnded();
        } else if (m_scrim) {
            m_scaffold->scrimTapped();
        } else {
            passTapOn(event);
        }
    }

private:
    void passTapOn(QMouseEvent *event)
    {
        QWidget *area = parentWidget();
        const QPoint inArea = mapTo(area, event->position().toPoint());
        hide();
        QWidget *target = area->childAt(inArea);
        show();
        if (!target)
            return;
        const QPointF local = target->mapFrom(area, inArea);
        const QPointF global = event->globalPosition();
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, event->modifiers());
        QApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, event->modifiers());
        QApplication::sendEvent(target, &release);
    }

    MyScaffold *m_scaffold;
    bool m_scrim;
    QPointF m_pressAt;
    bool m_pressed = false;
    bool m_dragging = false;
};

} // namespace scaffold_detail

using scaffold_detail::DragArea;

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

    m_edge = new DragArea(this, false, m_contentArea);
    m_scrim = new DragArea(this, true, this);

    // Side menu.
    m_menuPanel = new QWidget(this);
    m_menuPanel->setAutoFillBackground(true);
    QPalette menuPalette = m_menuPanel->palette();
    menuPalette.setColor(QPalette::Window, kMenuBackground);
    m_menuPanel->setPalette(menuPalette);
    m_menuList = new QWidget(m_menuPanel);
    auto *menuLayout = new QVBoxLayout(m_menuList);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    menuLayout->setSpacing(0);
    for (const MenuEntry &entry : menuEntries()) {
        auto *button = new MenuEntryButton(entry, entry.route == m_selectedRoute, m_menuList);
        connect(button, &QAbstractButton::clicked, this, [this, entry] { tapEntry(entry); });
        menuLayout->addWidget(button);
    }
    menuLayout->addStretch();

    m_animation.setEasingCurve(easeInOut());
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setProgress(value.toReal()); });

    chooseLayout();
}

int MyScaffold::menuWidth() const
{
    return std::min(240, int(width() * 0.7));
}

int MyScaffold::scrimAlpha() const
{
    if (m_wide)
        return 0;
    return int(std::lround(maxScrimAlpha * m_progress));
}

void MyScaffold::toggleMenu()
{
    setMenuShown(!m_shown);
}

void MyScaffold::setMenuShown(bool shown, bool animated)
{
    m_shown = shown;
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
    m_menuList->setGeometry(0, 0, menuW, bodyHeight);

    if (m_wide) {
        const int shownWidth = int(std::lround(menuW * m_progress));
        m_menuPanel->setGeometry(0, bodyTop, shownWidth, bodyHeight);
        m_menuPanel->setVisible(shownWidth > 0);
        m_contentArea->setGeometry(shownWidth, bodyTop, w - shownWidth, bodyHeight);
        m_scrim->hide();
        m_edge->hide();
    } else {
        m_contentArea->setGeometry(0, bodyTop, w, bodyHeight);
        const int x = -int(std::lround(menuW * (1.0 - m_progress)));
        m_menuPanel->setGeometry(x, bodyTop, menuW, bodyHeight);
        m_menuPanel->setVisible(m_progress > 0.0);
        m_scrim->setGeometry(0, bodyTop, w, bodyHeight);
        m_scrim->setVisible(m_progress > 0.0);
        m_scrim->update();
        m_edge->setGeometry(0, 0, kEdgeDragWidth, bodyHeight);
        m_edge->setVisible(m_progress <= 0.0);
        m_edge->raise();
    }
    m_scrim->raise();
    m_menuPanel->raise();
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
