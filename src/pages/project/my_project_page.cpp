/*
 * Connects the project stores to a searchable, sortable table and runs the page's import, delete
 * and open actions. build() makes the widgets, restores the saved sort and ends with
 * projectsChanged(), which fills the counter and starts the hint. Search text goes to the filter;
 * the filter's row signals and the stores' change signals clear per-row flags, so that painting a
 * row prints its diagnostics once per rebuild. Import and delete run as detached coroutines with a
 * progress dialog around the awaited work, and report a failure after that dialog is closed.
 */
#include "pages/project/my_project_page.h"

#include "my_app/navigator.h"
#include "my_app/routes.h"
#include "my_app/theme.h"
#include "my_scaffold/my_scaffold.h"
#include "pages/project_detail/project_detail_page.h"
#include "pages/project/project_table.h"
#include "pages/project/project_table_model.h"
#include "utils/detach.h"
#include "platform/platform.h"
#include "state/storage.h"
#include "state/stores.h"
#include "utils/console.h"

#include <QCoro/QCoroTimer>

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <exception>

namespace {

// Shared by all pages; a change applies to waits started afterwards, as furtureString reads it
// when it begins to sleep.
int hintDurationMs = 5000;

// True only the first time a row is seen since the flags were cleared. A list of the wrong size is
// started anew: with 3 rows and an empty list, row 1 gives {false, true, false} and true, and a
// second call for row 1 gives false. Rows outside the range are refused before the list is
// indexed.
bool markBuilt(std::vector<bool> &built, int row, int rowCount)
{
    if (row < 0 || row >= rowCount)
        return false;
    if (built.size() != size_t(rowCount))
        built.assign(size_t(rowCount), false);
    if (built[size_t(row)])
        return false;
    built[size_t(row)] = true;
    return true;
}

} // namespace

// leakDetailMode is set before build() runs, because build() reads it through restartHint().
MyProjectPage::MyProjectPage(bool leakDetailMode, QWidget *parent)
    : QWidget(parent), leakDetailMode(leakDetailMode)
{
    m_state = createState();
    m_state->build();
}

MyProjectPageState *MyProjectPage::createState()
{
    return new MyProjectPageState(this);
}

QWidget *MyProjectPage::makeProjectDetailPage(const Project &project)
{
    // In the frame, with "/Leak" highlighted in the menu.
    return new MyScaffold(new MyProjectDetailPage(project), routes::leak);
}

// The state is a child of the page and is deleted with it. The scroll area is made here, but stays
// empty until build() gives it the content.
MyProjectPageState::MyProjectPageState(MyProjectPage *widget) : QObject(widget), m_widget(widget)
{
    m_refresh = new RefreshController(this);
    m_scroll = new QScrollArea(widget);
}

void MyProjectPageState::setHintDurationForTesting(int milliseconds)
{
    hintDurationMs = milliseconds;
}

void MyProjectPageState::build()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    m_title = new QLabel(QStringLiteral("Project"), content);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    column->addWidget(m_title);

    m_hint = new QLabel(QStringLiteral("Please select Project to see leak details"), content);
    QFont hintFont = m_hint->font();
    hintFont.setBold(true);
    m_hint->setFont(hintFont);
    // Stays hidden unless restartHint() shows it, which happens only in leak-detail mode.
    m_hint->setVisible(false);
    column->addWidget(m_hint);

    // Alt+I presses it from the keyboard.
    m_import = new QPushButton(QStringLiteral("&Import Project"), content);
    m_import->setAccessibleName(QStringLiteral("Import Project"));
    m_import->setCursor(Qt::PointingHandCursor);
    theme::styleAccentButton(m_import);
    connect(m_import, &QPushButton::clicked, this, [this] { flows::detach(importProjectPressed()); });
    column->addWidget(m_import, 0, Qt::AlignLeft);

    // The counter, and at the right the search over names, customers and places.
    auto *counterRow = new QHBoxLayout;
    counterRow->setContentsMargins(0, 0, 0, 0);
    m_counter = new QLabel(content);
    counterRow->addWidget(m_counter);
    counterRow->addStretch();
    // In a box of its own: it belongs to no label of the page (its placeholder
    // and accessible name say what it is).
    auto *searchBox = new QWidget(content);
    searchBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *searchLayout = new QHBoxLayout(searchBox);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    m_search = new QLineEdit(searchBox);
    m_search->setPlaceholderText(QStringLiteral("Search projects"));
    m_search->setAccessibleName(QStringLiteral("Search projects"));
    m_search->setToolTip(QStringLiteral("Project name, customer or customer's address"));
    m_search->setClearButtonEnabled(true);
    // The field's own clear button, named for screen readers.
    for (QToolButton *clear : m_search->findChildren<QToolButton *>())
        clear->setAccessibleName(QStringLiteral("Clear search"));
    m_search->setFixedWidth(280);
    m_search->installEventFilter(this);
    searchLayout->addWidget(m_search);
    counterRow->addWidget(searchBox);
    column->addLayout(counterRow);

    // Rows pass from the model through the filter to the table, so the row numbers in the table's
    // signals are those of the filter and are looked up there, not in the model.
    m_model = new ProjectTableModel(this);
    m_filter = new ProjectTableFilter(m_model, this);
    m_table = new ProjectTable(m_filter, m_refresh, content);
    // When the page is too low to give the table 200 pixels, the outer scroll area scrolls instead
    // of shrinking the table further.
    m_table->setMinimumHeight(200);
    // The table takes the rest of the page's height: one scroll bar, the table's.
    column->addWidget(m_table, 1);
    // Tab goes from "Import Project" to the search and on to the table.
    QWidget::setTabOrder(m_import, m_search);
    QWidget::setTabOrder(m_search, m_table->mainView());

    // The saved order is applied before sortChanged is connected, so restoring it does not write
    // it back to the storage.
    const storage::TableSort sort = storage::projectTableSort();
    m_table->sortBy(ProjectTableFilter::columnOfKey(sort.column), sort.descending ? Qt::DescendingOrder
                                                                                  : Qt::AscendingOrder);
    connect(m_table, &ProjectTable::sortChanged, this, [](int column, Qt::SortOrder order) {
        storage::setProjectTableSort({ProjectTableFilter::columnKey(column), order == Qt::DescendingOrder});
    });
    connect(m_search, &QLineEdit::textChanged, this, &MyProjectPageState::searchChanged);
    // These changes can put another project at a given row number, so flags set for the old
    // numbers no longer count.
    connect(m_filter, &QAbstractItemModel::rowsInserted, this, &MyProjectPageState::rowsShownChanged);
    connect(m_filter, &QAbstractItemModel::rowsRemoved, this, &MyProjectPageState::rowsShownChanged);
    connect(m_filter, &QAbstractItemModel::modelReset, this, &MyProjectPageState::rowsShownChanged);
    connect(m_filter, &QAbstractItemModel::layoutChanged, this, &MyProjectPageState::rowsShownChanged);

    // A row is painted many times; markBuilt lets only the first painting after a rebuild through
    // to the diagnostics.
    connect(m_table, &ProjectTable::firstColumnRowPainted, this, [this](int row) {
        if (markBuilt(m_firstColumnBuilt, row, m_filter->rowCount()))
            _generateProjectFirstColumnRow(row);
    });
    connect(m_table, &ProjectTable::rightHandSideRowPainted, this, [this](int row) {
        if (markBuilt(m_rightHandSideBuilt, row, m_filter->rowCount()))
            _generateProjectRightHandSideColumnRow(row);
    });
    // A row without a project gives null here and the request is dropped.
    connect(m_table, &ProjectTable::openRequested, this, [this](int row) {
        if (const Project *project = m_filter->projectAt(row))
            openProject(*project);
    });
    connect(m_table, &ProjectTable::deleteRequested, this, [this](int row) {
        if (const Project *project = m_filter->projectAt(row))
            flows::detach(deleteProjectPressed(*project));
    });

    m_scroll->setWidget(content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto *layout = new QVBoxLayout(m_widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    connect(&stores::get<ProjectState>(), &Store::changed, this, &MyProjectPageState::projectsChanged);
    connect(&stores::get<LeakState>(), &Store::changed, this, &MyProjectPageState::leaksChanged);
    // Called directly for the first fill, since the stores signal only later changes.
    projectsChanged();
}

bool MyProjectPageState::eventFilter(QObject *watched, QEvent *event)
{
    // Escape empties a search field that has text (and only then: otherwise it
    // is the window's Escape).
    if (watched == m_search && !m_search->text().isEmpty()
        && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        // Accepting the ShortcutOverride makes Qt deliver Escape to the field as a key press
        // instead of triggering a shortcut. That first event is passed on with the text untouched;
        // the KeyPress that follows clears the field and is consumed.
        event->accept();
        if (event->type() == QEvent::KeyPress)
            m_search->clear();
        return event->type() == QEvent::KeyPress;
    }
    return QObject::eventFilter(watched, event);
}

void MyProjectPageState::searchChanged(const QString &text)
{
    // The filter must have the new text before the rows are counted. The counter is set here as
    // well because rowsShownChanged() skips it when nothing is filtered: emptying the field has to
    // turn "3 of 12" back into "12".
    m_filter->setSearchText(text);
    rowsShownChanged();
    m_counter->setText(_getProjectNum());
}

void MyProjectPageState::rowsShownChanged()
{
    // Shown rows are numbered anew: their diagnostics are printed again.
    m_firstColumnBuilt.clear();
    m_rightHandSideBuilt.clear();
    // The list's own changes renew the counter in projectsChanged.
    if (m_filter->isFiltering())
        m_counter->setText(_getProjectNum());
}

// Runs at the end of build() and on each change of the project store. Both flag lists are cleared,
// and in leak-detail mode the hint appears again for its full time.
void MyProjectPageState::projectsChanged()
{
    m_counter->setText(_getProjectNum());
    m_firstColumnBuilt.clear();
    m_rightHandSideBuilt.clear();
    restartHint();
}

void MyProjectPageState::leaksChanged()
{
    // The flags of the first column stay, so a change of leaks repeats only the diagnostics of the
    // right-hand side.
    m_rightHandSideBuilt.clear();
}

QString MyProjectPageState::_getProjectNum()
{
    console::print(QStringLiteral("====get project num ===="));
    const QString all = QString::number(stores::get<ProjectState>().projectList().size());
    // With 12 projects and 3 matches this gives "Total Projects: 3 of 12", without a search "Total
    // Projects: 12". The null check covers a call before build() has made the filter.
    if (m_filter && m_filter->isFiltering())
        return QStringLiteral("Total Projects: ") + QString::number(m_filter->rowCount()) + QStringLiteral(" of ") + all;
    return QStringLiteral("Total Projects: ") + all;
}

void MyProjectPageState::_generateProjectFirstColumnRow(int index)
{
    console::print(QStringLiteral("index : ") + QString::number(index));
}

void MyProjectPageState::_generateProjectRightHandSideColumnRow(int index)
{
    console::print(QStringLiteral("----- get project Leak Num -------"));
    console::print(QStringLiteral("index: ") + QString::number(index));
    console::print(QStringLiteral("project list length: ")
                   + QString::number(stores::get<ProjectState>().projectList().size()));
    console::print(QStringLiteral("-----------------------------------"));
}

QCoro::Task<QString> MyProjectPageState::furtureString()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(hintDurationMs));
    co_return QStringLiteral("Furture string");
}

void MyProjectPageState::restartHint()
{
    if (!m_widget->leakDetailMode)
        return;
    m_hint->setVisible(true);
    // Raising the number makes earlier waits stale. With 5 seconds and changes at 0 s and 3 s,
    // wait 1 ends at 5 s, finds generation 2 and leaves the hint alone; wait 2 hides it at 8 s.
    flows::detach(hideHintAfterFuture(++m_hintGeneration));
}

QCoro::Task<> MyProjectPageState::hideHintAfterFuture(int generation)
{
    // The page can be deleted during the wait, and this state with it. The guarded pointer is then
    // null, so no member may be read after the await without checking it first.
    QPointer<MyProjectPageState> self(this);
    co_await furtureString();
    // A later rebuild made a new future; only the newest one hides the hint.
    if (self && self->m_hintGeneration == generation)
        self->m_hint->setVisible(false);
}

void MyProjectPageState::_showProgressDialog(const QString &text)
{
    platform::showProgress(text);
}

QCoro::Task<> MyProjectPageState::importProjectPressed()
{
    _showProgressDialog(QStringLiteral("Import project ..."));
    // The text is collected here and shown later, because co_await is not allowed inside a catch
    // block.
    QString failure;
    try {
        co_await _importProject();
    } catch (const std::exception &error) {
        failure = platform::errorText(error);
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    // Reached after success and failure alike. It has to come before showError, as it closes
    // whichever dialog is on top.
    platform::closeTopMostDialog();
    if (!failure.isEmpty()) {
        co_await platform::showError(QStringLiteral("Import exception; "), QStringLiteral("import Project error"), failure);
    }
}

// Takes the project by value: the coroutine goes on after the click handler has returned, so it
// must not depend on the filter's pointer across its awaits.
QCoro::Task<> MyProjectPageState::deleteProjectPressed(Project project)
{
    _showProgressDialog(QStringLiteral("Delete project ..."));
    QString result;
    QString failure;
    try {
        result = co_await _deleteProject(std::move(project));
    } catch (const std::exception &error) {
        failure = platform::errorText(error);
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    // A deletion that was not confirmed also comes here, with "Cancel" as its result, since only
    // an exception counts as a failure.
    if (failure.isEmpty())
        console::print(QStringLiteral("Delete project return: ") + result);
    platform::closeTopMostDialog();
    if (!failure.isEmpty()) {
        co_await platform::showError(QStringLiteral("Delete project exception:"), QStringLiteral("Delete project error"), failure);
    }
}

void MyProjectPageState::openProject(const Project &project)
{
    // Without a navigator nothing happens; the detail page is created only once there is one to
    // take it.
    if (Navigator *navigator = Navigator::of(m_widget))
        navigator->push(MyProjectPage::makeProjectDetailPage(project));
}
