/*
 * Wraps a MyServiceCompanyPage in a MyScaffold for the service company route, fills the widget
 * without margins, and keeps the form's pointer for companyPage().
 */
#include "pages/service_company/service_company_page.h"

#include "my_app/routes.h"
#include "my_scaffold/my_scaffold.h"
#include "pages/service_company/my_service_company_page.h"

#include <QVBoxLayout>

ServiceCompanyPage::ServiceCompanyPage(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_page = new MyServiceCompanyPage;
    layout->addWidget(new MyScaffold(m_page, routes::serviceCompany, this));
}
