/*
 * Holds a leak's place in a list at a fixed height until an editor is put in, and reports when the
 * visible part of a scroll area may have changed. An empty slot calls onShownEmpty when painted;
 * the scroll area's handlers lead to changed(), which calls onViewChanged while the area is
 * visible.
 */
#include "pages/project_detail/leak_slot.h"

#include "pages/project_detail/leak_editor.h"

#include <QEvent>
#include <QScrollBar>
#include <QVBoxLayout>

LeakSlot::LeakSlot(const QString &leakId, int placeholderHeight, QWidget *parent) : QWidget(parent), m_id(leakId)
{
    // No layout until the editor comes: an empty slot costs one plain widget.
    setFixedHeight(placeholderHeight);
}

void LeakSlot::setEditor(LeakEditor *editor)
{
    m_editor = editor;
    // A widget accepts one layout, so this must run once per slot.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(editor);
    // setFixedHeight had set both limits; lifting them lets the layout decide the height.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
}

void LeakSlot::setPlaceholderHeight(int height)
{
    if (!m_editor)
        setFixedHeight(height);
}

void LeakSlot::paintEvent(QPaintEvent *)
{
    if (!m_editor && onShownEmpty)
        onShownEmpty();
}

QRect ViewportScrollArea::visibleContentRect() const
{
    const QWidget *content = widget();
    if (!content)
        return {};
    // Scrolled down by 300, the viewport's origin maps to y = 300 in the content.
    return QRect(content->mapFrom(viewport(), QPoint(0, 0)), viewport()->size());
}

bool ViewportScrollArea::event(QEvent *event)
{
    // The base class goes first, so the callback measures the new layout.
    const bool result = QScrollArea::event(event);
    if (event->type() == QEvent::LayoutRequest)
        changed();
    return result;
}

bool ViewportScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    const bool result = QScrollArea::eventFilter(watched, event);
    // The content widget was resized by its layout (an editor came in).
    if (watched == widget() && event->type() == QEvent::Resize)
        changed();
    return result;
}

void ViewportScrollArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    changed();
}

void ViewportScrollArea::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    changed();
}

void ViewportScrollArea::changed()
{
    if (onViewChanged && widget() && isVisible())
        onViewChanged();
}
