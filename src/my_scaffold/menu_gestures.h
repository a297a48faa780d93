#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

class MyScaffold;
class QMouseEvent;

// The gestures of the narrow layout's menu: the scrim over the content while
// the menu is out, and the drag from the content's left edge that pulls it in.
// They tell the frame what happened (dragStarted, draggedBy, dragEnded,
// scrimTapped); the frame moves the menu.
namespace scaffold_detail {

// The content's left edge strip, in pixels, where a drag opens the menu.
constexpr int kEdgeDragWidth = 20;

// Darkens the content while the narrow menu is out; a tap on it closes the
// menu and a sideways drag moves it.
class Scrim : public QWidget
{
public:
    Scrim(MyScaffold *scaffold, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    MyScaffold *m_scaffold;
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
    explicit EdgeDrag(MyScaffold *scaffold);

    bool active = false; // narrow layout, menu hidden

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A release far outside the widget ends its press without a click.
    void withdrawPress(QMouseEvent *mouse);

    MyScaffold *m_scaffold;
    QPointer<QWidget> m_target;
    QPointF m_pressAt;
    bool m_dragging = false;
    bool m_withdrawing = false;
};

} // namespace scaffold_detail
