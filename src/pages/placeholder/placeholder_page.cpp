/*
 * Puts a bold title at the top of an otherwise empty widget and shows it in a MyScaffold that
 * fills the page without margins. The title is plain text, so markup in it appears literally.
 */
#include "pages/placeholder/placeholder_page.h"

#include "my_scaffold/my_scaffold.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString &title, const QString &selectedRoute, QWidget *parent)
    : QWidget(parent)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    auto *heading = new QLabel(title, content);
    heading->setTextFormat(Qt::PlainText);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    column->addWidget(heading);
    column->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MyScaffold(content, selectedRoute, this));
}
