/*
 * Turns the settings of a route into a new page widget. resolve() has the table filled on first
 * use, reduces the name to its path, lets only the known paths through and calls the factory
 * stored for that path. A name that leads to no factory ends in a text page instead of a null
 * pointer.
 */
#include "my_app/routes.h"

#include "utils/console.h"

#include <QHash>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

QString RouteSettings::toString() const
{
    const QString shownName = name ? QStringLiteral("\"%1\"").arg(*name) : QStringLiteral("null");
    return QStringLiteral("RouteSettings(%1, null)").arg(shownName);
}

namespace routes {
namespace {

QHash<QString, PageFactory> &table()
{
    static QHash<QString, PageFactory> pages;
    return pages;
}

void ensureInstalled()
{
    static bool installed = false;
    if (installed)
        return;
    // Set before the call, because setPage() comes back to this function: an installer that uses
    // it would otherwise recurse without end.
    installed = true;
    installAppPages();
}

QWidget *make(const QString &path)
{
    const auto it = table().constFind(path);
    if (it == table().constEnd() || !*it)
        return textPage(QStringLiteral("no match route , No route"));
    return (*it)();
}

} // namespace

void setPage(const QString &path, PageFactory factory)
{
    // The application's pages go in first, so they cannot overwrite the caller's page later.
    ensureInstalled();
    table().insert(path, std::move(factory));
}

QWidget *resolve(const RouteSettings &settings)
{
    ensureInstalled();
    console::print(QStringLiteral("Setting: ") + settings.toString());
    QWidget *page = nullptr;
    if (!settings.name) {
        page = textPage(QStringLiteral("name == null , No route"));
    } else {
        // "/Help?x=1#top" is reduced to "/Help". The comparison is case-sensitive, so "/help"
        // finds no page.
        const QString path = QUrl(*settings.name).path();
        if (path == project || path == leak || path == serviceCompany || path == help
            || path == routes::settings)
            page = make(path);
        else if (path == initial)
            page = make(project);
        else
            page = textPage(QStringLiteral("no match route , No route"));
    }
    console::print(QStringLiteral("Page not null"));
    return page;
}

QWidget *textPage(const QString &text)
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(text, page);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return page;
}

} // namespace routes
