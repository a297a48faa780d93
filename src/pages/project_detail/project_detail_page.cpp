/*
 * Builds the project detail page from the stores and starts its flows. The constructor lays out
 * the sections once; after that build() reads the stores into a snapshot and loads the sections
 * from it, again whenever a store signals a change or files arrive. The report and work list flows
 * start from the last snapshot and do nothing without one. Flows do not refresh the sections
 * themselves, they rely on the next build. Those that use the page after a wait hold a QPointer,
 * because the page may be closed in the meantime.
 */
#include "pages/project_detail/project_detail_page.h"

#include "pages/project_detail/comparison_section.h"
#include "pages/project_detail/customer_section.h"
#include "pages/project_detail/leak_list_section.h"
#include "pages/project_detail/leak_slot.h"
#include "pages/project_detail/project_settings_section.h"
#include "pages/project_detail/report_flow.h"
#include "pages/project_detail/summary_section.h"
#include "pages/project_detail/work_list_flow.h"
#include "pages/widgets/section_widgets.h"
#include "my_app/navigator.h"
#include "platform/platform.h"
#include "state/media_cache.h"
#include "state/storage.h"
#include "state/stores.h"
#include "utils/console.h"
#include "utils/detach.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLabel *heading(const QString &text, int pointSize, QWidget *parent)
{
    return widgets::heading(text, pointSize, widgets::FontUnit::Points, parent);
}

} // namespace

// Only the id of `project` is kept; its values are read from the store at each build, so the page
// does not go on showing an outdated copy. The sections must all exist before the stores are
// connected and build() runs, since build() loads each of them.
MyProjectDetailPage::MyProjectDetailPage(const Project &project, QWidget *parent)
    : QWidget(parent)
    , m_projectID(project.id)
    , m_appPath(storage::appFolder())
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);

    // Must be the first widget added to the stack: build() returns from the error label to the
    // sections with index 0.
    auto *scroll = new ViewportScrollArea(m_stack);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setFrameShape(QFrame::NoFrame);
    // No stop for Tab of its own: it would show no focus and has no name.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    column->addWidget(heading(QStringLiteral("Leak Detail"), 16, content));
    column->addWidget(widgets::divider(content));
    // Alt+G, Alt+E and Alt+I press the page's main actions from the keyboard.
    m_generate = new QPushButton(QStringLiteral("&Generate PDF"), content);
    m_generate->setAccessibleName(QStringLiteral("Generate PDF"));
    connect(m_generate, &QPushButton::clicked, this, [this] { flows::detach(generatePdf()); });
    // Whether the report has the summary; the choice is kept for the next reports.
    m_summaryBox = new QCheckBox(QStringLiteral("Summary and repair priorities"), content);
    m_summaryBox->setAccessibleName(m_summaryBox->text());
    // Set before the connection is made, so that showing the stored choice does not write it back.
    m_summaryBox->setChecked(storage::reportSummaryWanted());
    connect(m_summaryBox, &QCheckBox::toggled, this, [](bool checked) { storage::setReportSummaryWanted(checked); });
    auto *reportRow = new QHBoxLayout;
    reportRow->setSpacing(16);
    reportRow->addWidget(m_generate);
    reportRow->addWidget(m_summaryBox);
    reportRow->addStretch();
    column->addLayout(reportRow);
    // The work list for the maintenance team, out and back.
    m_exportWorkList = new QPushButton(QStringLiteral("&Export work list"), content);
    m_exportWorkList->setAccessibleName(QStringLiteral("Export work list"));
    connect(m_exportWorkList, &QPushButton::clicked, this, [this] { flows::detach(exportWorkList()); });
    m_importWorkList = new QPushButton(QStringLiteral("&Import work list"), content);
    m_importWorkList->setAccessibleName(QStringLiteral("Import work list"));
    connect(m_importWorkList, &QPushButton::clicked, this, [this] { flows::detach(importWorkList()); });
    auto *workListRow = new QHBoxLayout;
    workListRow->setSpacing(16);
    workListRow->addWidget(m_exportWorkList);
    workListRow->addWidget(m_importWorkList);
    workListRow->addStretch();
    column->addLayout(workListRow);
    column->addWidget(widgets::divider(content));
    column->addWidget(heading(QStringLiteral("Project Info"), 14, content));
    m_settings = new ProjectSettingsSection(content);
    column->addWidget(m_settings);
    column->addWidget(widgets::divider(content));
    column->addWidget(heading(QStringLiteral("Project Summary"), 14, content));
    m_summary = new SummarySection(content);
    column->addWidget(m_summary);
    column->addWidget(widgets::divider(content));
    column->addWidget(heading(QStringLiteral("Since the last survey"), 14, content));
    m_comparison = new ComparisonSection(content);
    // The repairs recorded for this project's leaks: a repaired leak counts as fixed.
    m_comparison->setRepairLookup([](const QString &leakId) { return stores::get<LeakState>().repairOf(leakId); });
    column->addWidget(m_comparison);
    column->addWidget(widgets::divider(content));
    column->addWidget(heading(QStringLiteral("Customer Info"), 14, content));
    m_customer = new CustomerSection(content);
    column->addWidget(m_customer);
    column->addWidget(widgets::divider(content));
    column->addWidget(heading(QStringLiteral("Leak List"), 14, content));
    // The list only keeps the scroll area for now. `content` becomes its widget a few lines below,
    // in time for the queued pass that makes editors, which maps slot positions to that widget.
    m_leakList = new LeakListSection(scroll, content);
    connect(m_leakList, &LeakListSection::generateRequested, this, [this] { flows::detach(generatePdf()); });
    column->addWidget(m_leakList);
    column->addStretch();
    scroll->setWidget(content);
    m_stack->addWidget(scroll);

    m_error = new QLabel(QStringLiteral("Error, can not find the project"), m_stack);
    m_error->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_error);

    // A change in any of these stores leads to a full build. A save that touches several of them
    // in one go still gives one build, because scheduleBuild() folds the calls together.
    for (Store *store : std::initializer_list<Store *>{&stores::get<ProjectState>(), &stores::get<LeakState>(),
                                                        &stores::get<CustomerState>(),
                                                        &stores::get<ServiceCompanyState>(),
                                                        &stores::get<UnitSystemState>()})
        connect(store, &Store::changed, this, &MyProjectDetailPage::scheduleBuild);
    // The notifier serves all projects, hence the test of the id. Changed files must first be
    // fetched, while files that arrived, below, only need a build to be shown.
    connect(&media_cache::notifier(), &media_cache::Notifier::filesChanged, this, [this](const QString &projectId) {
        if (projectId == m_projectID)
            flows::detach(bringFiles());
    });
    // Pictures and memos that came so far are shown; the editors look at
    // their files again at each build.
    connect(&media_cache::notifier(), &media_cache::Notifier::filesArrived, this, [this](const QString &projectId) {
        if (projectId == m_projectID)
            scheduleBuild();
    });
    // Built directly rather than scheduled, so the page has its content, or its error text, when
    // the constructor returns. The files are fetched afterwards and show up through a later build.
    build();
    flows::detach(bringFiles());
}

// Puts the build off to the next turn of the event loop, so store changes that come in a burst
// cost one build, and none runs inside the code that signalled the change.
void MyProjectDetailPage::scheduleBuild()
{
    if (m_buildQueued)
        return;
    m_buildQueued = true;
    // With the page as context the timer does nothing once the page is destroyed. The flag is
    // tested again because a build that ran in between has cleared it and already shows the new
    // state.
    QTimer::singleShot(0, this, [this] {
        if (m_buildQueued)
            build();
    });
}

void MyProjectDetailPage::setRepairLookup(std::function<LeakRepair(const QString &leakId)> lookup)
{
    m_comparison->setRepairLookup(std::move(lookup));
    // The comparison is loaded only during a build, so the new lookup needs one to show its
    // effect.
    scheduleBuild();
}

// Reads everything from the stores and hands it to the sections. It can run while the user is
// typing, so it relies on the sections to keep typed texts.
void MyProjectDetailPage::build()
{
    // Cleared first, so that a store change signalled while this build runs queues another one
    // instead of getting lost.
    m_buildQueued = false;
    console::print(QStringLiteral("...............build ProjectID:") + m_projectID);
    const auto project = stores::get<ProjectState>().findProjectByID(m_projectID);
    if (!project) {
        // Tells a project that vanished while shown from one that was never found. In the first
        // case the page says so and closes; in the second only the error label shows. As the
        // snapshot is reset at once, further builds do not ask again.
        const bool wasShown = m_snapshot.has_value();
        m_snapshot.reset();
        m_stack->setCurrentWidget(m_error);
        if (wasShown)
            flows::detach(closeDeletedProject());
        return;
    }
    // Filled on the side and moved into m_snapshot when complete, so the flows never start from a
    // half-filled one.
    Snapshot b;
    b.project = *project;
    b.metric = stores::get<UnitSystemState>().isMetricSystem();

    console::print(QStringLiteral("...............get project leaks"));
    b.leaks = stores::get<LeakState>().leaksOfProject(m_projectID);
    console::print(QStringLiteral("...............calulate summary"));
    b.summary = ProjectSummary::of(b.project, b.leaks);
    b.energy = stores::get<ProjectState>().energyOf(m_projectID);

    b.company = stores::get<ServiceCompanyState>().ensureServiceCompany();
    CustomerState &customers = stores::get<CustomerState>();
    // A customer has no id of its own to look for: it is stored under the id of the project.
    if (auto customer = customers.findCustomerByID(m_projectID)) {
        b.customer = *customer;
        console::print(QStringLiteral("Customer name: ") + customer->name);
    } else {
        b.customer = customers.ensureCustomer(m_projectID);
    }

    console::print(QStringLiteral("WorkingPath: ") + m_appPath);
    console::print(QStringLiteral("...............reset all leak print status"));
    // Has to come before the list is loaded, as selectedLeaks() leaves out a leak without an
    // entry. Choices made earlier are kept.
    m_leakList->addPrintEntries(b.leaks);

    // From here on b is moved from; the sections below read m_snapshot.
    m_snapshot = std::move(b);
    m_stack->setCurrentIndex(0);
    m_settings->load(m_snapshot->project, m_snapshot->leaks, m_snapshot->metric, m_snapshot->energy);
    const RepairProgress repairs = stores::get<LeakState>().repairProgress(m_projectID);
    m_summary->load(m_snapshot->project, m_snapshot->summary, repairs);
    m_comparison->load(m_snapshot->project, m_snapshot->leaks);
    m_customer->load(m_snapshot->customer, customers.versionOf(m_projectID));
    m_leakList->load(m_snapshot->project, m_snapshot->leaks,
                     storage::projectFolder(m_appPath, m_projectID) + QLatin1Char('/'));
}

std::vector<Leak> MyProjectDetailPage::selectedLeaks(const std::vector<Leak> &leaks) const
{
    return m_leakList->selectedLeaks(leaks);
}

// Gathers what the report needs from the last build and the present state of the boxes. Without a
// snapshot the list of leak ids stays empty.
ReportRequest MyProjectDetailPage::reportRequest() const
{
    ReportRequest request;
    request.projectId = m_projectID;
    if (m_snapshot) {
        // The ids follow the order of the snapshot's leaks, not the order in which they were
        // ticked.
        for (const Leak &leak : selectedLeaks(m_snapshot->leaks))
            request.leakIds << leak.id;
    }
    request.summary = m_summaryBox->isChecked();
    // The comparison is optional in the request. The code counts on a chosen project being there
    // whenever a comparison is.
    if (m_comparison->comparison())
        request.comparison = ReportComparison{*m_comparison->chosenProject(), *m_comparison->comparison(),
                                              m_comparison->chosenIsLater()};
    return request;
}

// ---- flows --------------------------------------------------------------------------

QCoro::Task<> MyProjectDetailPage::bringFiles()
{
    // The page can be closed during the wait, which leaves `this` dangling; after it, only `self`
    // is used, and only once tested.
    QPointer<MyProjectDetailPage> self(this);
    const bool brought = co_await media_cache::refreshCopy(m_projectID);
    if (!self || !brought)
        co_return;
    // Pictures are cached by file, so a file replaced by the fetch could still show its old
    // picture. The cache is shared, so other views decode theirs again as well.
    platform::pictureCache().clear();
    self->scheduleBuild();
}

QCoro::Task<> MyProjectDetailPage::closeDeletedProject()
{
    QPointer<MyProjectDetailPage> self(this);
    console::print(QStringLiteral("Project deleted on another computer: ") + m_projectID);
    co_await platform::showOk(QStringLiteral("Project deleted"),
                              QStringLiteral("This project was deleted on another computer, so its page closes."));
    // The user may have left the page while the message was open.
    if (!self)
        co_return;
    // pop() takes off whatever page is on top. It is called only if that is this page or one that
    // contains it, otherwise an unrelated page would be closed.
    Navigator *navigator = Navigator::of(self);
    QWidget *top = navigator ? navigator->topPage() : nullptr;
    if (top && (top == self || top->isAncestorOf(self)))
        navigator->pop();
}

// Without a snapshot the error label is shown and the form does not belong to a stored project, so
// nothing is saved.
QCoro::Task<> MyProjectDetailPage::saveProjectSettings()
{
    if (m_snapshot)
        co_await m_settings->save();
}

QCoro::Task<> MyProjectDetailPage::saveCustomer()
{
    if (m_snapshot)
        co_await m_customer->save();
}

// Needs no snapshot test of its own: the list returns at once for a leak without an editor.
QCoro::Task<> MyProjectDetailPage::saveLeak(QString leakId)
{
    co_await m_leakList->saveLeak(std::move(leakId));
}

QCoro::Task<> MyProjectDetailPage::deleteLeak(QString leakId)
{
    co_await m_leakList->deleteLeak(std::move(leakId));
}

// Starts from the button at the top and from the one in each editor; both make the same report of
// all ticked leaks.
QCoro::Task<> MyProjectDetailPage::generatePdf()
{
    if (!m_snapshot)
        co_return;
    platform::showProgress(QStringLiteral("Generate PDF report ..."));
    try {
        // The request is put together before the flow starts, so ticks changed while it runs do
        // not alter this report.
        QCoro::Task<> report = report_flow::run(reportRequest());
        co_await std::move(report);
    } catch (const std::exception &e) {
        console::print(QStringLiteral("Exception: ") + platform::errorText(e));
    }
    // Stands after the handler so the progress dialog goes away on success and after a caught
    // exception alike. It closes the topmost dialog, so the flow must have closed its own by then.
    platform::closeTopMostDialog();
}

QCoro::Task<> MyProjectDetailPage::exportWorkList()
{
    if (!m_snapshot)
        co_return;
    // The work list gets all leaks of the project, unlike the report, which takes only the ticked
    // ones.
    work_list_flow::Request request{m_snapshot->project, m_snapshot->leaks, storage::documentsFolder()};
    co_await work_list_flow::exportList(std::move(request));
}

QCoro::Task<> MyProjectDetailPage::importWorkList()
{
    if (!m_snapshot)
        co_return;
    work_list_flow::Request request{m_snapshot->project, m_snapshot->leaks, storage::documentsFolder()};
    // Nothing is loaded again here: what the import changes in the stores comes back through their
    // changed signal and the next build.
    co_await work_list_flow::importList(std::move(request));
}

// ---- accessors ------------------------------------------------------------------------

TextFormField *MyProjectDetailPage::field(const QString &key) const
{
    // The settings are asked first, so they would win if both forms had the same key. A key that
    // neither knows gives null.
    if (TextFormField *field = m_settings->field(key))
        return field;
    return m_customer->field(key);
}

QString MyProjectDetailPage::summaryValue(const QString &label) const
{
    return m_summary->value(label);
}

LeakEditor *MyProjectDetailPage::editor(const QString &leakId)
{
    // After a project is deleted the list still holds the leaks of its last load, so the snapshot
    // decides whether an editor is handed out.
    return m_snapshot ? m_leakList->editor(leakId) : nullptr;
}

QList<LeakEditor *> MyProjectDetailPage::editors()
{
    return m_leakList->editors();
}

QString MyProjectDetailPage::errorText() const
{
    // The error label always has its text; it counts as an error only while the stack shows it.
    return m_stack->currentWidget() == m_error ? m_error->text() : QString();
}
