#pragma once

#include "models/leak.h"
#include "models/project.h"
#include "report/survey_comparison.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTableView;
class ComparisonTableModel;

// "Since the last survey" on the detail page: the button "Compare with…", which
// lets the user pick another survey (earlier ones first, those of the same
// customer first among them), and then the comparison of the two surveys: the
// totals and the lists of fixed, still leaking and new leaks. A survey made
// after the shown one, picked on purpose, swaps the roles: it is compared as
// the newer survey and the shown project as the earlier one, and the section
// says so. The chosen project stays chosen while the page is shown; every
// build compares again with the leaks of that build.
class ComparisonSection : public QWidget
{
    Q_OBJECT

public:
    explicit ComparisonSection(QWidget *parent = nullptr);

    // Where the repair state of a leak of the shown project comes from;
    // without one every leak counts as open.
    void setRepairLookup(report::RepairLookup lookup);

    // Compares the build's project and leaks with the chosen project, if one is
    // chosen and still there; hides the comparison otherwise.
    void load(const Project &project, const std::vector<Leak> &leaks);

    // The flow of "Compare with…": the picker, then the comparison.
    QCoro::Task<> chooseEarlier();
    // Drops the comparison ("Remove comparison").
    void clear();

    // The chosen project, whether it is the later survey of the two (then the
    // comparison takes it as the current survey), and the comparison of the
    // last load.
    const std::optional<Project> &chosenProject() const { return m_chosen; }
    bool chosenIsLater() const { return m_chosenIsLater; }
    const std::optional<report::SurveyComparison> &comparison() const { return m_comparison; }

    // Widgets, for tests.
    QPushButton *compareButton() const { return m_compare; }
    QPushButton *removeButton() const { return m_remove; }
    // "fixed", "still" or "new".
    QTableView *table(const QString &list) const;
    // The line that names the chosen survey, and the notes on units.
    QString chosenText() const;
    QString notesText() const;

Q_SIGNALS:
    // A comparison was chosen or removed.
    void comparisonChanged();

private:
    void compare();
    void display(const report::SurveyComparison &c);

    report::RepairLookup m_repairOf;
    std::optional<Project> m_project;
    std::vector<Leak> m_leaks;
    std::optional<Project> m_chosen;
    bool m_chosenIsLater = false;
    std::optional<report::SurveyComparison> m_comparison;

    QPushButton *m_compare = nullptr;
    QPushButton *m_remove = nullptr;
    QLabel *m_chosenLabel = nullptr;
    QLabel *m_notes = nullptr;
    QWidget *m_body = nullptr;
    QHash<QString, QLabel *> m_totals;
    QHash<QString, QLabel *> m_listHeadings;
    QHash<QString, QTableView *> m_tables;
    QHash<QString, ComparisonTableModel *> m_models;
};
