#include "my_app/theme.h"

#include <QAbstractButton>
#include <QPalette>
#include <QWidget>

namespace theme {

void apply(QWidget *root)
{
    QPalette palette = root->palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Active, role, bodyText()), palette.setColor(QPalette::Inactive, role, bodyText());
    palette.setColor(QPalette::Highlight, primary());
    palette.setColor(QPalette::HighlightedText, bodyText());
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Base, Qt::white);
    root->setPalette(palette);
}

void styleAccentButton(QAbstractButton *button)
{
    button->setStyleSheet(QStringLiteral("QAbstractButton { color: white; background: %1; border: none;"
                                         " border-radius: 4px; padding: 8px 16px; }"
                                         "QAbstractButton:pressed { background: %2; }")
                              .arg(accent().name(), accent().darker(115).name()));
}

} // namespace theme
