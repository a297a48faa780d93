/*
 * Builds a column of painted buttons, one per menu entry, and turns a click into entryTapped
 * carrying that entry. The buttons sit in an inner list widget that takes its width from
 * setListWidth and its height from the menu, so a narrower menu clips the entries instead of
 * squeezing them. Which entry is highlighted is settled once, in the constructor, by comparing
 * routes.
 */
#include "my_scaffold/side_menu.h"

#include "my_app/keyboard.h"
#include "my_app/theme.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kEntryHeight = 48;
const QColor kMenuBackground(0xEE, 0xEE, 0xEE);
const QColor kMenuForeground(0x40, 0x40, 0x40);
const QColor kMenuDivider(0xE7, 0xE7, 0xE7);

class MenuEntryButton : public QAbstractButton
{
public:
    MenuEntryButton(const MenuEntry &entry, bool selected, QWidget *parent)
        : QAbstractButton(parent)
        , m_icon(entry.icon)
        , m_selected(selected)
    {
        setText(entry.title);
        setAccessibleName(entry.title);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus); // a click leaves the focus where it was
        // One pixel more than the entry itself: paintEvent fills rows 0 to 47 with the background
        // and draws the divider in row 48.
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
        // The icon is centred with (48 - 22) / 2 = 13 pixels above and below. It ends at x = 38;
        // the text starts at 56 and stops 8 pixels before the right edge.
        paintMenuIcon(painter, m_icon, QRectF(16, (kEntryHeight - 22) / 2.0, 22, 22), foreground);
        painter.setPen(foreground);
        painter.setFont(font());
        painter.drawText(QRect(56, 0, width() - 64, kEntryHeight), Qt::AlignVCenter | Qt::AlignLeft, text());
        if (hasFocus())
            theme::paintFocusOutline(painter, QRectF(0, 0, width(), kEntryHeight));
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Keys the helper does not take go on to the base class, which handles Space.
        if (!keyboard::pressOnReturn(this, event))
            QAbstractButton::keyPressEvent(event);
    }

private:
    MenuIcon m_icon;
    bool m_selected;
};

} // namespace

SideMenu::SideMenu(const QList<MenuEntry> &entries, const QString &selectedRoute, QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette menuPalette = palette();
    menuPalette.setColor(QPalette::Window, kMenuBackground);
    setPalette(menuPalette);
    m_list = new QWidget(this);
    auto *layout = new QVBoxLayout(m_list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const MenuEntry &entry : entries) {
        auto *button = new MenuEntryButton(entry, entry.route == selectedRoute, m_list);
        // The lambda keeps its own copy of the entry, because the loop's reference is gone by the
        // time of a click.
        connect(button, &QAbstractButton::clicked, this, [this, entry] { Q_EMIT entryTapped(entry); });
        layout->addWidget(button);
        m_entries << button;
    }
    layout->addStretch();
}

void SideMenu::setListWidth(int width)
{
    // Kept because resizeEvent sets the geometry again with the same width when the height
    // changes.
    m_listWidth = width;
    m_list->setGeometry(0, 0, m_listWidth, height());
}

void SideMenu::resizeEvent(QResizeEvent *)
{
    m_list->setGeometry(0, 0, m_listWidth, height());
}
