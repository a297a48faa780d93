#include "my_app/routes.h"

#include "pages/help/help_page.h"
#include "pages/placeholder/placeholder_page.h"
#include "pages/project/project_page.h"

// The pages behind the route table. Whoever builds one of these pages replaces
// its placeholder line here with the real page.
void routes::installAppPages()
{
    setPage(project, [] { return new ProjectPage; });
    setPage(leak, [] { return new LeakDetailPage; });
    setPage(serviceCompany, [] { return new PlaceholderPage(QStringLiteral("Service Company"), serviceCompany); });
    setPage(help, [] { return new HelpPage; });
}
