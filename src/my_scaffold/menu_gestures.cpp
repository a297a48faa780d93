/*
 * Recognises sideways drags in the narrow layout and reports them to the scaffold. Scrim gets its
 * mouse events as a widget over the content, while EdgeDrag watches the application's events and
 * takes over only once a drag is certain. In both, dragStarted() comes before the first
 * draggedBy(), and the release calls dragEnded().
 */
#include "my_scaffold/menu_gestures.h"

#include "my_scaffold/my_scaffold.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace scaffold_detail {

Scrim::Scrim(MyScaffold *scaffold, QWidget *parent) : QWidget(parent), m_scaffold(scaffold)
{
    setAttribute(Qt::WA_NoSystemBackground);
}

void Scrim::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, m_scaffold->scrimAlpha()));
}

void Scrim::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressAt = event->position();
    m_dragging = false;
    m_pressed = true;
}

void Scrim::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const QPointF delta = event->position() - m_pressAt;
    // With a start distance of 10, a move of 12 across and 5 down begins a drag; 12 across and 15
    // down does not.
    if (!m_dragging && std::abs(delta.x()) >= QApplication::startDragDistance()
        && std::abs(delta.x()) > std::abs(delta.y())) {
        m_dragging = true;
        m_scaffold->dragStarted();
    }
    // The distance is counted from the press, not from the last move, so skipped or merged move
    // events add no error.
    if (m_dragging)
        m_scaffold->draggedBy(delta.x());
}

void Scrim::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    if (m_dragging)
        m_scaffold->dragEnded();
    else
        m_scaffold->scrimTapped();
}

EdgeDrag::EdgeDrag(MyScaffold *scaffold) : QObject(scaffold), m_scaffold(scaffold)
{
    qApp->installEventFilter(this);
}

bool EdgeDrag::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    // The release sent by withdrawPress() passes through this filter as well. Without the flag it
    // would count as the end of the drag and never reach its widget.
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
        // Global coordinates are mapped to the content area because the watched widget may be
        // nested and have its own origin.
        if (area->mapFromGlobal(mouse->globalPosition()).x() >= kEdgeDragWidth)
            return false;
        m_target = widget;
        m_pressAt = mouse->globalPosition();
        return false; // the content gets the press as usual
    }
    // The pointer turns null if the widget is destroyed during the gesture; later moves then pass
    // through untouched.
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
    // After a drag the real release is swallowed, since the widget has already been sent one.
    return dragged;
}

void EdgeDrag::withdrawPress(QMouseEvent *mouse)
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

} // namespace scaffold_detail
