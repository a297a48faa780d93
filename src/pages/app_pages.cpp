#include "my_app/routes.h"

#include "my_scaffold/my_scaffold.h"
#include "pages/help/help_page.h"
#include "pages/project/my_project_page.h"
#include "pages/service_company/my_service_company_page.h"
#include "pages/settings/settings_page.h"

namespace {

// Every page of the table stands in the frame (app bar, side menu) with the
// menu entry `selected` highlighted.
template<typename MakeContent>
routes::PageFactory framed(const QString &selected, MakeContent makeContent)
{
    return [selected, makeContent] { return new MyScaffold(makeContent(), selected); };
}

} // namespace

// The pages behind the route table. It lives with the pages, so that the shell
// (routes, navigator) never includes a page.
void routes::installAppPages()
{
    setPage(project, framed(project, [] { return new MyProjectPage(false); }));
    // The leak route shows the project table with its hint; the menu keeps
    // "/Project" highlighted.
    setPage(leak, framed(project, [] { return new MyProjectPage(true); }));
    setPage(serviceCompany, framed(serviceCompany, [] { return new MyServiceCompanyPage; }));
    setPage(help, framed(help, [] { return new HelpPage; }));
    setPage(settings, framed(settings, [] { return new SettingsPage; }));
}
