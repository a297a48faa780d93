#pragma once

#include <QWidget>

class MyServiceCompanyPage;

// The page of "/ServiceCompany": the service company form inside the page frame.
class ServiceCompanyPage : public QWidget
{
    Q_OBJECT

public:
    explicit ServiceCompanyPage(QWidget *parent = nullptr);
    MyServiceCompanyPage *companyPage() const { return m_page; }

private:
    MyServiceCompanyPage *m_page = nullptr;
};
