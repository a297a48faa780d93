#include "my_app/routes.h"

#include "pages/help/help_page.h"
#include "pages/project/project_page.h"
#include "pages/service_company/service_company_page.h"

// The pages behind the route table. Whoever builds one of these pages replaces
// its placeholder line here with the real page. It lives with the pages, so
// that the shell (routes, navigator) never includes a page.
void routes::installAppPages()
{
    setPage(project, [] { return new ProjectPage; });
    setPage(leak, [] { return new LeakDetailPage; });
    setPage(serviceCompany, [] { return new ServiceCompanyPage; });
    setPage(help, [] { return new HelpPage; });
}
