// A keystroke in the project table's search field: from the key until the
// filtered table is painted again, on a database of 2,000 projects (each with
// its customer) and 100,000 leaks. Every character of a few searches is typed
// and then taken back; the figure is the median keystroke and the slowest one
// is noted. Reference: painting the same table again without a keystroke.
// Then a click on each sortable header, the same way.
//
// Usage: bench_project_search [projects=2000] [leaks=100000] [--runs N]

#include "bench_support.h"

#include "fake_services.h"
#include "wait_task.h"

#include "data/database.h"
#include "data/db_manager.h"
#include "data/storage_manager.h"
#include "data/table_ops.h"
#include "pages/project/my_project_page.h"
#include "pages/project/project_table.h"
#include "pages/project/project_table_model.h"
#include "state/stores.h"
#include "utils/assets.h"
#include "utils/console.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

// A customer for every project: names and places to search in.
void writeCustomers(const QString &path, int projects)
{
    const QStringList cities{"Stuttgart", "Zürich", "Lyon", "Springfield", "上海", "Graz", "Malmö", "Porto"};
    Database db(path);
    db.transaction([&] {
        std::optional<Statement> insert;
        for (int p = 0; p < projects; ++p) {
            Customer c;
            c.id = QStringLiteral("P%1").arg(p);
            c.create_at = c.update_at = QStringLiteral("1651622400");
            c.name = QStringLiteral("Customer %1 GmbH").arg(p);
            c.address1 = QStringLiteral("Industriestraße %1").arg(p % 200 + 1);
            c.zip = QString::number(10000 + p * 7 % 89999);
            c.city = cities[p % cities.size()];
            c.country = QStringLiteral("DE");
            const ColumnMap columns = c.toJson();
            if (!insert)
                insert.emplace(db, tableops::insertSql("customer", columns));
            tableops::bindColumns(*insert, columns);
            insert->run();
            insert->reset();
        }
    });
}

void type(QWidget *field, const QString &text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(field, &press);
    }
}

void backspace(QWidget *field)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(field, &press);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bench::Options options = bench::Options::parse(argc, argv);
    const int projects = options.number(0, 2000);
    const int leaks = options.number(1, 100000);
    assets::setRoot(QStringLiteral(VXR_TEST_ASSETS_DIR));
    console::setSink([](const QString &) {});

    QTemporaryDir temp;
    FakePlatform fakes;
    const QString docs = temp.path();
    const QString db = docs + QStringLiteral("/vxr/vxr.db");
    std::printf("search: writing a database of %d projects with customers and %d leaks\n", projects, leaks);
    std::fflush(stdout);
    bench::writeDatabase(db, projects, leaks);
    writeCustomers(db, projects);

    StorageManager::setDocumentsFolderForTesting(docs);
    waitTask(stores::get<ProjectState>().getAllProject());
    waitTask(stores::get<LeakState>().getAllLeak());
    waitTask(stores::get<CustomerState>().getAllCustomer());

    // The page as wide and high as beside the side menu in a 1280 x 720 window.
    MyProjectPage page(false);
    page.resize(1280 - 240, 720 - 56);
    page.show();
    if (!QTest::qWaitForWindowExposed(&page))
        std::printf("page not exposed\n");
    QApplication::processEvents();
    MyProjectPageState &state = *page.state();
    QLineEdit *search = state.searchField();
    ProjectTable *table = state.table();

    // A name, a customer, a city in Chinese, a street, and one that finds nothing.
    const QStringList searches{"plant 1", "customer 19", "上海", "straße 4", "nowhere"};
    std::vector<double> keystrokes;
    for (int run = 0; run < std::max(1, options.runs / 2); ++run) {
        for (const QString &text : searches) {
            for (const QChar ch : text)
                keystrokes.push_back(bench::timeOnce([&] {
                    type(search, QString(ch));
                    table->repaint();
                }));
            for (qsizetype i = 0; i < text.size(); ++i)
                keystrokes.push_back(bench::timeOnce([&] {
                    backspace(search);
                    table->repaint();
                }));
        }
    }
    std::vector<double> repaints;
    for (int i = 0; i < 20; ++i)
        repaints.push_back(bench::timeOnce([&] { table->repaint(); }));
    const double slowest = *std::max_element(keystrokes.begin(), keystrokes.end());
    bench::printRow(QStringLiteral("search keystroke, %1 projects, %2 leaks").arg(projects).arg(leaks),
                    bench::median(keystrokes), bench::median(repaints), QStringLiteral("< 50 ms"),
                    QStringLiteral("repainting the table unchanged: reference; slowest of %1 keystrokes %2 ms")
                        .arg(keystrokes.size())
                        .arg(slowest * 1000, 0, 'f', 1));

    // A click on each sortable header, then back to the list's order.
    std::vector<double> sorts;
    QHeaderView *header = table->mainView()->horizontalHeader();
    for (int column = ProjectTableModel::NameColumn; column < ProjectTableModel::ActionsColumn; ++column)
        for (int click = 0; click < 2; ++click)
            sorts.push_back(bench::timeOnce([&] {
                const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                header->height() / 2);
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
                table->repaint();
            }));
    bench::printRow(QStringLiteral("header click sorting %1 projects").arg(projects), bench::median(sorts),
                    bench::median(repaints), QStringLiteral("< 50 ms"),
                    QStringLiteral("repainting the table unchanged: reference; slowest %1 ms")
                        .arg(*std::max_element(sorts.begin(), sorts.end()) * 1000, 0, 'f', 1));
    return 0;
}
