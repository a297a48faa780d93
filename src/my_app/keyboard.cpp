#include "my_app/keyboard.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QKeySequence>
#include <QScrollArea>
#include <QShortcut>

namespace keyboard {

namespace {
// Room left around a control scrolled into view.
constexpr int kMargin = 16;
} // namespace

bool pressOnReturn(QAbstractButton *button, QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    if (event->modifiers() & ~Qt::KeypadModifier)
        return false;
    if (!event->isAutoRepeat())
        button->click();
    event->accept();
    return true;
}

QShortcut *saveShortcut(QWidget *scope, QAbstractButton *save, Qt::ShortcutContext context)
{
    auto *shortcut = new QShortcut(QKeySequence::Save, scope);
    shortcut->setContext(context);
    QObject::connect(shortcut, &QShortcut::activated, save, [save] {
        if (save->isVisible() && save->isEnabled())
            save->click();
    });
    return shortcut;
}

void showInScrollAreas(QWidget *widget)
{
    for (QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(parent);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(widget))
            continue;
        // The whole control, not only its text cursor as ensureWidgetVisible()
        // has it; the top left wins when it is larger than the view.
        const QRect place(widget->mapTo(area->widget(), QPoint(0, 0)), widget->size());
        area->ensureVisible(place.right(), place.bottom(), kMargin, kMargin);
        area->ensureVisible(place.left(), place.top(), kMargin, kMargin);
    }
}

bool tabLeavesDateField(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *field = qobject_cast<QDateTimeEdit *>(watched);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (!field || !field->parentWidget() || (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
        || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    // The parent moves the focus on from the field, as QWidget does for Tab.
    QKeyEvent tab(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
    QCoreApplication::sendEvent(field->parentWidget(), &tab);
    return true;
}

} // namespace keyboard
