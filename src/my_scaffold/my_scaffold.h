#pragma once

#include "my_scaffold/side_menu.h"

#include <QList>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

class QAbstractButton;
class QLabel;

namespace scaffold_detail {
class EdgeDrag;
class Scrim;
}

// The frame of every page: an app bar with the logo and the menu button, the side
// menu, and the page's content beside it. From 768 pixels of width the menu
// stands beside the content; below that it slides in over the darkened content.
// Tab goes from the menu button through the entries to the content; over the
// content, a menu opened from the keyboard takes the focus, Tab stays in it and
// Escape closes it.
class MyScaffold : public QWidget
{
    Q_OBJECT

public:
    static constexpr int wideLayoutMinWidth = 768;
    static constexpr int appBarHeight = 56;
    static constexpr int animationMs = 300;
    static constexpr int maxScrimAlpha = 150;

    // `content` is shown beside the menu; the entry of `selectedRoute` is highlighted.
    MyScaffold(QWidget *content, const QString &selectedRoute, QWidget *parent = nullptr);

    static const QList<MenuEntry> &menuEntries();

    QString selectedRoute() const { return m_selectedRoute; }
    QWidget *content() const { return m_content; }

    bool isWideLayout() const { return m_wide; }
    // Where the menu is going: shown or hidden.
    bool isMenuShown() const { return m_shown; }
    // 0 when hidden, 1 when fully shown; in between while it moves.
    qreal menuProgress() const { return m_progress; }
    // The smaller of 240 and 70 % of the width, rounded to the nearest pixel.
    int menuWidth() const;
    // Opacity of the black over the content, 0 to 150.
    int scrimAlpha() const;

    // What the menu button does.
    void toggleMenu();
    void setMenuShown(bool shown, bool animated = true);

    // The menu tap: pushes the entry's route unless it is the selected route.
    void tapEntry(const MenuEntry &entry);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class scaffold_detail::EdgeDrag;
    friend class scaffold_detail::Scrim;

    void chooseLayout();
    void relayout();
    void setProgress(qreal progress);
    void animateTo(qreal target);
    void dragStarted();
    void draggedBy(qreal dx);
    void dragEnded();
    void scrimTapped();
    // Narrow layout with the menu out: the content lies under the scrim.
    bool menuCoversContent() const;

    QString m_selectedRoute;
    QWidget *m_content = nullptr;
    QWidget *m_appBar = nullptr;
    QAbstractButton *m_menuButton = nullptr;
    QLabel *m_logo = nullptr;
    QWidget *m_contentArea = nullptr;
    SideMenu *m_menu = nullptr;
    scaffold_detail::Scrim *m_scrim = nullptr;
    scaffold_detail::EdgeDrag *m_edge = nullptr;

    QVariantAnimation m_animation;
    bool m_wide = false;
    bool m_shown = false;
    qreal m_progress = 0.0;
    qreal m_dragStartProgress = 0.0;
    bool m_focusMenuWhenShown = false;
};
