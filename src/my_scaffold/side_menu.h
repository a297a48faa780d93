#pragma once

#include "my_scaffold/menu_icons.h"

#include <QList>
#include <QString>
#include <QWidget>

class QAbstractButton;

// One entry of the side menu.
struct MenuEntry
{
    QString title;
    QString route;
    MenuIcon icon;
};

// The side menu: one button per entry on #EEEEEE, the entry of the selected
// route highlighted. The frame places it and decides how much of it shows; the
// list inside keeps its full width while the menu slides or grows.
class SideMenu : public QWidget
{
    Q_OBJECT

public:
    SideMenu(const QList<MenuEntry> &entries, const QString &selectedRoute, QWidget *parent);

    // The width of the entries, whatever part of the menu is shown.
    void setListWidth(int width);
    // The entries' buttons, in menu order.
    const QList<QAbstractButton *> &entryButtons() const { return m_entries; }

Q_SIGNALS:
    void entryTapped(const MenuEntry &entry);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_list = nullptr;
    QList<QAbstractButton *> m_entries;
    int m_listWidth = 0;
};
