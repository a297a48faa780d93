#pragma once

#include <QCoro/QCoroTask>

#include <QWidget>

class QPushButton;

// The content of "/Help": the program's version and one button that opens the
// product web page, which serves as the help, in the default browser.
class HelpPage : public QWidget
{
    Q_OBJECT

public:
    static const QString helpAddress;

    explicit HelpPage(QWidget *parent = nullptr);

    QPushButton *openButton() const { return m_open; }

    // Opens the help address; throws "Could not launch <address>" when the
    // system has nothing to open it with.
    static QCoro::Task<> launchHelp();

private:
    QPushButton *m_open = nullptr;
};
