/*
 * Lays out a heading, the version and a button in one column, and opens the help address in two
 * awaited steps: ask the launcher whether it can open the address, then launch it. The click
 * handler starts launchHelp detached; the coroutine is static and touches no member of the page,
 * so it does not need the page to stay alive.
 */
#include "pages/help/help_page.h"

#include "my_app/theme.h"
#include "utils/detach.h"
#include "platform/platform.h"
#include "vxr_version.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

const QString HelpPage::helpAddress =
    QStringLiteral("https://www.tavelmor.com/en/products/tavelmor-vxr-for-compressed-air-systems");

HelpPage::HelpPage(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);

    auto *heading = new QLabel(QStringLiteral("Help"), this);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(16);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    column->addWidget(heading, 0, Qt::AlignLeft | Qt::AlignTop);

    // VXR_VERSION has to be a string literal, since it is joined to "Version " at compile time.
    auto *version = new QLabel(QStringLiteral("Version " VXR_VERSION), this);
    version->setAccessibleName(version->text());
    column->addWidget(version, 0, Qt::AlignLeft | Qt::AlignTop);

    m_open = new QPushButton(QStringLiteral("Open help page in browser"), this);
    m_open->setAccessibleName(m_open->text());
    m_open->setCursor(Qt::PointingHandCursor);
    theme::styleAccentButton(m_open);
    // The page does not wait: a failure ends as an unhandled error on the console.
    connect(m_open, &QPushButton::clicked, this, [] { flows::detach(launchHelp()); });
    column->addWidget(m_open, 0, Qt::AlignHCenter);
    column->addStretch();
}

QCoro::Task<> HelpPage::launchHelp()
{
    const QString address = helpAddress;
    // The exception ends the coroutine before launch and is passed on to whoever awaits the task.
    if (!co_await platform::urlLauncher().canLaunch(address))
        throw std::runtime_error(("Could not launch " + address).toStdString());
    co_await platform::urlLauncher().launch(address);
}
