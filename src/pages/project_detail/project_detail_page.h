#pragma once

#include "models/customer.h"
#include "models/leak.h"
#include "models/project.h"
#include "models/project_summary.h"
#include "models/service_company.h"
#include "pages/widgets/text_form_field.h"
#include "utils/units.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <optional>

class LeakEditor;
class LeakSlot;
class ViewportScrollArea;
class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// One project on one long page: the report button, the settings form with its
// unit menus, the totals, the customer form, the print selection and one editor
// per leak. Sections update in place when a store notifies; leak editors are
// added and removed by leak id.
class MyProjectDetailPage : public QWidget
{
    Q_OBJECT

public:
    explicit MyProjectDetailPage(const Project &project, QWidget *parent = nullptr);

    // What the last build found: the project, its leaks, customer and company.
    struct Build
    {
        Project project;
        std::vector<Leak> leaks;
        ProjectSummary summary;
        Customer customer;
        ServiceCompany company;
        bool metric = true;
    };

    // Runs the build steps at once (normally queued after a store notifies).
    void build();
    bool projectFound() const { return m_build.has_value(); }
    const std::optional<Build> &lastBuild() const { return m_build; }

    // The leaks whose print entry is true, in list order.
    std::vector<Leak> selectedLeaks(const std::vector<Leak> &leaks) const;

    // Flows of the page's buttons (public so that tests can await them).
    QCoro::Task<> saveProjectSettings();
    QCoro::Task<> saveCustomer();
    QCoro::Task<> saveLeak(QString leakId);
    QCoro::Task<> deleteLeak(QString leakId);
    QCoro::Task<> generatePdf();
    void chooseFlowUnit(FlowUnit unit);
    void choosePressureUnit(PressureUnit unit);
    void setPrintAll(bool printAll);
    void setLeakPrinted(const QString &leakId, bool printed);

    // Widgets, for tests and accessibility.
    TextFormField *field(const QString &label) const;
    QString summaryValue(const QString &label) const;
    QString flowUnitText() const;
    QString pressureUnitText() const;
    QStringList flowMenuEntries() const;
    QStringList pressureMenuEntries() const;
    QString priceLabel() const;
    QPushButton *button(const QString &name) const;
    QCheckBox *printAllBox() const { return m_printAllBox; }
    // The editor of a leak of the list, made now if it was not in view yet.
    LeakEditor *editor(const QString &leakId);
    // Every leak's editor in list order (all are made).
    QList<LeakEditor *> editors();
    // The editors made so far (those that came into view).
    int editorCount() const { return int(m_editors.size()); }
    bool printAll() const { return m_printAll; }
    const QHash<QString, bool> &printSelection() const { return m_printSelection; }
    QString errorText() const;

    static QString projectStorageFolder(const QString &appPath, const QString &projectId);

private:
    void scheduleBuild();
    QWidget *makeSettingsSection();
    QWidget *makeSummarySection();
    QWidget *makeCustomerSection();
    void updateSettingsSection(const Build &b, bool firstBuild);
    void updateUnitRows();
    void updateSummary(const Build &b);
    void updateCustomer(const Customer &customer, bool firstBuild);
    void updateEditors(const Build &b);
    LeakEditor *ensureEditor(const QString &leakId);
    void scheduleEditorsInView();
    void makeEditorsInView();

    QString m_projectID;
    QString m_appPath;
    std::optional<Build> m_build;
    bool m_buildQueued = false;
    bool m_formsFilled = false;

    // Project form values, written by Save.
    QString m_formName, m_formNote, m_formCurrency;
    std::optional<double> m_formPrice;
    std::optional<qint64> m_formHours;
    std::optional<QString> m_selectedFlowUnit, m_selectedPressureUnit, m_selectedVolumeUnit;

    bool m_printAll = true;
    QHash<QString, bool> m_printSelection;
    QHash<QString, QString> m_editedLocations, m_editedGroups, m_editedNotes;

    QStackedWidget *m_stack = nullptr;
    QLabel *m_error = nullptr;
    QVBoxLayout *m_editorLayout = nullptr;
    Form m_projectForm;
    Form m_customerForm;
    QMap<QString, TextFormField *> m_fields;
    QHash<QString, QLabel *> m_summary;
    QLabel *m_flowLabel = nullptr;
    QLabel *m_flowValue = nullptr;
    QToolButton *m_flowMenu = nullptr;
    QLabel *m_pressureLabel = nullptr;
    QLabel *m_pressureValue = nullptr;
    QToolButton *m_pressureMenu = nullptr;
    QCheckBox *m_printAllBox = nullptr;
    ViewportScrollArea *m_scroll = nullptr;
    QHash<QString, LeakSlot *> m_slots;     // one per leak of the list
    QHash<QString, LeakEditor *> m_editors; // the editors made so far
    QHash<QString, int> m_leakIndex;        // leak id -> index in the last build's leaks
    int m_editorHeight = 480;
    bool m_editorsQueued = false;
    QList<QPushButton *> m_buttons;
    QHash<QString, QPointer<QPushButton>> m_namedButtons;
};

// The page pushed by "Open Project": the detail page inside the page frame,
// with "/Leak" selected in the menu.
class ProjectDetailPage : public QWidget
{
    Q_OBJECT

public:
    explicit ProjectDetailPage(const Project &project, QWidget *parent = nullptr);
    MyProjectDetailPage *detail() const { return m_detail; }

private:
    MyProjectDetailPage *m_detail = nullptr;
};
