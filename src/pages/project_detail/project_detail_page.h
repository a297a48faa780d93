#pragma once

#include "api/report_request.h"
#include "models/customer.h"
#include "models/leak.h"
#include "models/leak_repair.h"
#include "models/project.h"
#include "models/project_energy.h"
#include "models/project_summary.h"
#include "models/service_company.h"
#include "pages/widgets/text_form_field.h"

#include <QCoro/QCoroTask>

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class ComparisonSection;
class CustomerSection;
class LeakEditor;
class LeakListSection;
class ProjectSettingsSection;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class SummarySection;

// One project on one long page: the report button, then the sections (settings
// form with its unit menus, totals, customer form, leak list with the print
// selection), each loaded from the build. A build runs again when a store
// notifies; leak editors are added and removed by leak id.
class MyProjectDetailPage : public QWidget
{
    Q_OBJECT

public:
    explicit MyProjectDetailPage(const Project &project, QWidget *parent = nullptr);

    // What the last build found: the project, its leaks, customer and company.
    struct Snapshot
    {
        Project project;
        std::vector<Leak> leaks;
        ProjectSummary summary;
        Customer customer;
        ServiceCompany company;
        ProjectEnergy energy;
        bool metric = true;
    };

    // Where the comparison with an earlier survey takes the repair state of a
    // leak of this project from (a repaired leak counts as fixed); the leak
    // store's repairs unless another is given. Rebuilds the page.
    void setRepairLookup(std::function<LeakRepair(const QString &leakId)> lookup);

    // Runs the build steps at once (normally queued after a store notifies).
    void build();
    bool projectFound() const { return m_snapshot.has_value(); }
    const std::optional<Snapshot> &lastSnapshot() const { return m_snapshot; }

    // The leaks whose print entry is true, in list order.
    std::vector<Leak> selectedLeaks(const std::vector<Leak> &leaks) const;
    // The report the page asks for now: the leaks ticked for printing, the
    // summary box and the comparison chosen, as of the last build.
    ReportRequest reportRequest() const;

    // Flows of the page's buttons (public so that tests can await them).
    QCoro::Task<> saveProjectSettings();
    QCoro::Task<> saveCustomer();
    QCoro::Task<> saveLeak(QString leakId);
    QCoro::Task<> deleteLeak(QString leakId);
    QCoro::Task<> generatePdf();
    QCoro::Task<> exportWorkList();
    QCoro::Task<> importWorkList();
    // The project was shown and is gone (deleted on another computer): says
    // so and closes the page.
    QCoro::Task<> closeDeletedProject();
    // On a team server: the project's pictures and memos brought to this
    // computer, then shown.
    QCoro::Task<> bringFiles();

    ProjectSettingsSection *settings() const { return m_settings; }
    SummarySection *summary() const { return m_summary; }
    CustomerSection *customer() const { return m_customer; }
    LeakListSection *leakList() const { return m_leakList; }
    // "Since the last survey": the chosen earlier project and the comparison.
    ComparisonSection *comparison() const { return m_comparison; }

    // Widgets, for tests and accessibility.
    // A field of either form by key ("project.name", "customer.city", ...).
    TextFormField *field(const QString &key) const;
    QString summaryValue(const QString &label) const;
    // "Summary and repair priorities" beside "Generate PDF".
    QCheckBox *summaryBox() const { return m_summaryBox; }
    // The editor of a leak of the list, made now if it was not in view yet.
    LeakEditor *editor(const QString &leakId);
    // Every leak's editor in list order (all are made).
    QList<LeakEditor *> editors();
    QString errorText() const;

private:
    void scheduleBuild();

    QString m_projectID;
    QString m_appPath;
    std::optional<Snapshot> m_snapshot;
    bool m_buildQueued = false;

    QStackedWidget *m_stack = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_generate = nullptr;
    QCheckBox *m_summaryBox = nullptr;
    QPushButton *m_exportWorkList = nullptr;
    QPushButton *m_importWorkList = nullptr;
    ProjectSettingsSection *m_settings = nullptr;
    SummarySection *m_summary = nullptr;
    ComparisonSection *m_comparison = nullptr;
    CustomerSection *m_customer = nullptr;
    LeakListSection *m_leakList = nullptr;
};
