/*
 * Builds the headings and lines that divide form pages; each function returns a new widget owned
 * by the given parent.
 */
#include "pages/widgets/section_widgets.h"

#include <QFrame>
#include <QLabel>

namespace widgets {

QLabel *heading(const QString &text, int size, FontUnit unit, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    // A font has either a point or a pixel size, the last one set, so only one is set.
    if (unit == FontUnit::Points)
        font.setPointSize(size);
    else
        font.setPixelSize(size);
    label->setFont(font);
    label->setAccessibleName(text);
    return label;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    return line;
}

} // namespace widgets
