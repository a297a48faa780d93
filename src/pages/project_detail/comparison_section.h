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
// lets the user pick an earlier project (those of the same customer first),
// and then the comparison of the two surveys: the totals and the lists of
// fixed, still leaking and new leaks. The chosen project stays chosen while
// the page is shown; every build compares again with the leaks of that build.
class ComparisonSection : public QWidget
{
    Q_OBJECT

public:
    explicit ComparisonSection(QWidget *parent = nullptr);

    // Where the repair state of a leak of the shown project comes from;
    // without one every leak counts as open.
    void setRepairLookup(report::RepairLookup lookup);

    // Compares the build's project and leaks with the chosen earlier project, if
    // one is chosen and still there; hides the comparison otherwise.
    void load(const Project &project, const std::vector<Leak> &leaks);

    // The flow of "Compare with…": the picker, then the comparison.
    QCoro::Task<> chooseEarlier();
    // Drops the comparison ("Remove comparison").
    void clear();

    // The projects the picker offers for `project`: those of the same customer
    // first, then the others, each group the most recent survey first.
    static std::vector<Project> candidates(const Project &project);

    // The chosen earlier project and the comparison of the last load.
    const std::optional<Project> &earlierProject() const { return m_earlier; }
    const std::optional<report::SurveyComparison> &comparison() const { return m_comparison; }

    // Widgets, for tests.
    QPushButton *compareButton() const { return m_compare; }
    QPushButton *removeButton() const { return m_remove; }
    // A total by its label ("Cost per year removed:", ...).
    QString totalValue(const QString &label) const;
    // "fixed", "still" or "new".
    QTableView *table(const QString &list) const;
    // The line that names the earlier survey, and the notes on units.
    QString earlierText() const;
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
    std::optional<Project> m_earlier;
    std::optional<report::SurveyComparison> m_comparison;

    QPushButton *m_compare = nullptr;
    QPushButton *m_remove = nullptr;
    QLabel *m_earlierLabel = nullptr;
    QLabel *m_notes = nullptr;
    QWidget *m_body = nullptr;
    QHash<QString, QLabel *> m_totals;
    QHash<QString, QLabel *> m_listHeadings;
    QHash<QString, QTableView *> m_tables;
    QHash<QString, ComparisonTableModel *> m_models;
};
