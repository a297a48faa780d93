#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The settings a route is made for: its name, which may be absent.
struct RouteSettings
{
    std::optional<QString> name;

    // RouteSettings("/Help", null); an absent name reads null without quotes.
    QString toString() const;
};

// The route table: turns a route name into a page. Only the path of the name,
// read as a URI, is compared, so a query or a fragment does not matter.
namespace routes {

inline const QString project = QStringLiteral("/Project");
inline const QString leak = QStringLiteral("/Leak");
inline const QString serviceCompany = QStringLiteral("/ServiceCompany");
inline const QString help = QStringLiteral("/Help");
inline const QString settings = QStringLiteral("/Settings");
inline const QString initial = QStringLiteral("/");

using PageFactory = std::function<QWidget *()>;

// Replaces the page made for one of the route paths above. The pages of the
// application are put in place by installAppPages() (app_pages.cpp); tests may
// put their own.
void setPage(const QString &path, PageFactory factory);

// Puts the application's pages into the table; runs once, before the first use.
void installAppPages();

// Prints "Setting: " with the settings, makes the page, prints "Page not null".
// "/" shows the project table; an absent name and an unknown path give text pages.
QWidget *resolve(const RouteSettings &settings);

// A page showing nothing but `text`.
QWidget *textPage(const QString &text);

} // namespace routes
