#include "my_app/theme.h"

#include "utils/assets.h"
#include "utils/console.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>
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
    // A style sheet leaves out the style's own focus frame: the border, the
    // colour of the background until the button has the focus, draws it
    // instead. It takes two pixels of the padding, so the size stays.
    button->setStyleSheet(QStringLiteral("QAbstractButton { color: white; background: %1; border: 2px solid %1;"
                                         " border-radius: 4px; padding: 6px 14px; }"
                                         "QAbstractButton:pressed { background: %2; border-color: %2; }"
                                         "QAbstractButton:focus { border-color: %3; }"
                                         // Greyed out while it cannot be pressed.
                                         "QAbstractButton:disabled { color: #757575; background: #E0E0E0;"
                                         " border-color: #E0E0E0; }")
                              .arg(accent().name(), accent().darker(115).name(), focusOutline().name()));
}

void paintFocusOutline(QPainter &painter, const QRectF &box)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(focusOutline(), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 3, 3);
    painter.restore();
}

QString installCjkFallback()
{
    static const QString installed = [] {
        const QString family = QStringLiteral("Noto Sans SC");
        // Qt tries a family's substitutes, in order, for characters its face
        // lacks, before the system's own fallbacks. The application font may
        // name a generic family ("Sans Serif") that is no face of its own: the
        // face it stands for then comes first, or the substitute would take
        // over Latin text as well.
        const QFont font = QGuiApplication::font();
        const QString drawnWith = QFontInfo(font).family();
        QStringList substitutes;
        if (drawnWith.compare(font.family(), Qt::CaseInsensitive) != 0)
            substitutes << drawnWith;
        substitutes << family;
        QFont::insertSubstitutions(font.family(), substitutes);

        // Registering a face clears Qt's font caches, so every font resolved
        // from now on, the one measured above included, sees the substitutes.
        bool loaded = false;
        for (const QString &asset : {QStringLiteral("fonts/NotoSansSC-Regular.ttf"),
                                     QStringLiteral("fonts/NotoSansSC-Bold.ttf")}) {
            const int id = QFontDatabase::addApplicationFont(assets::path(asset));
            if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(family))
                loaded = true;
            else
                console::print(QStringLiteral("Cannot load the font %1: Chinese text may show as boxes")
                                   .arg(assets::path(asset)));
        }
        return loaded ? family : QString();
    }();
    return installed;
}

} // namespace theme
