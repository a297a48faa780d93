#pragma once

#include <QWidget>

class MyProjectPage;

// The page of "/Project": the project table inside the page frame.
class ProjectPage : public QWidget
{
    Q_OBJECT

public:
    explicit ProjectPage(QWidget *parent = nullptr);
    MyProjectPage *projectPage() const { return m_page; }

private:
    MyProjectPage *m_page = nullptr;
};

// The page of "/Leak": the project table with the hint to pick a project, whose
// detail page shows its leaks. The menu highlights "/Project".
class LeakDetailPage : public QWidget
{
    Q_OBJECT

public:
    explicit LeakDetailPage(QWidget *parent = nullptr);
    MyProjectPage *projectPage() const { return m_page; }

private:
    MyProjectPage *m_page = nullptr;
};
