/*
 * Builds two pages around the same content, a MyProjectPage inside a MyScaffold, through one
 * shared helper; they differ in the leakDetailMode flag, and each keeps a pointer to its content.
 */
#include "pages/project/project_page.h"

#include "my_app/routes.h"
#include "my_scaffold/my_scaffold.h"
#include "pages/project/my_project_page.h"

#include <QVBoxLayout>

namespace {

MyProjectPage *framed(QWidget *page, bool leakDetailMode)
{
    auto *content = new MyProjectPage(leakDetailMode);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MyScaffold(content, routes::project, page));
    return content;
}

} // namespace

ProjectPage::ProjectPage(QWidget *parent) : QWidget(parent), m_page(framed(this, false)) {}

LeakDetailPage::LeakDetailPage(QWidget *parent) : QWidget(parent), m_page(framed(this, true)) {}
