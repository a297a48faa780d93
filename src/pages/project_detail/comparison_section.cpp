/*
 * Lets the user pick a second project and shows what changed between its leaks and those of the
 * shown project, as three cost totals and three tables. Input arrives through load() or
 * chooseEarlier(), which set the shown or the chosen project and then call compare(). That method
 * works out which survey is the earlier one, stores the result and hands it to display(), which
 * fills labels and one ComparisonTableModel per list. Widgets and models are found by fixed text
 * keys, so the constructor and display() have to use the same ones.
 */
#include "pages/project_detail/comparison_section.h"

#include "pages/widgets/section_widgets.h"
#include "platform/platform.h"
#include "state/stores.h"
#include "utils/detach.h"
#include "utils/number_text.h"

#include <QAbstractTableModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using report::ComparedLeak;
using report::SurveyComparison;

namespace {

// Each of these texts is the visible label, the object name of its value label and the key in
// m_totals. They have to stay different from one another, or a later insert would replace an
// earlier value label.
const QString kRemoved = QStringLiteral("Cost per year removed:");
const QString kStillOpen = QStringLiteral("Cost per year still open:");
const QString kNew = QStringLiteral("New cost per year:");

} // namespace

// One list of the comparison as a table: tag, location, group, flow and cost
// per year, with the state of a fixed leak or the changes of one still leaking.
class ComparisonTableModel : public QAbstractTableModel
{
public:
    // The list decides how many columns there are and what column 5 means: the state for Fixed,
    // the flow change for Still. New stops at column 4.
    enum class List { Fixed, Still, New };

    ComparisonTableModel(List list, QObject *parent) : QAbstractTableModel(parent), m_list(list) {}

    // Copies the rows and the few texts it needs, because the section replaces its stored
    // comparison on each new compare and the views may repaint at any time.
    void setRows(const std::vector<ComparedLeak> &rows, const SurveyComparison &c)
    {
        // Units and currencies change inside the reset together with the rows, since the header
        // texts are built from them and the views read both again afterwards.
        beginResetModel();
        m_rows = rows;
        m_flowUnit = c.flowUnit;
        m_currency = c.currency;
        m_earlierCurrency = c.earlierCurrency;
        m_mismatch = c.currencyMismatch;
        endResetModel();
    }

    // The table is flat: a valid parent is a cell, and cells have no children, so both counts are
    // 0 for it.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        // New leaks have nothing to be measured against, so they get the 5 common columns; Fixed
        // adds the state (6), Still adds the two changes (7).
        return parent.isValid() ? 0 : (m_list == List::New ? 5 : m_list == List::Fixed ? 6 : 7);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case 0:
            return QStringLiteral("Tag");
        case 1:
            return QStringLiteral("Location");
        case 2:
            return QStringLiteral("Group");
        case 3:
            return QStringLiteral("Flow(%1)").arg(m_flowUnit);
        case 4:
            return QStringLiteral("Cost/year(%1)").arg(m_currency);
        case 5:
            return m_list == List::Fixed ? QStringLiteral("State") : QStringLiteral("Flow change");
        case 6:
            return QStringLiteral("Cost change");
        }
        return {};
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // This check covers the row only; a column past the known ones falls through the switch
        // and gives an empty value.
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        // Numbers start at column 3 and go to the right. Column 5 is the exception in the Fixed
        // list, where it holds words and stays on the left; in the Still list the same column is a
        // number.
        if (role == Qt::TextAlignmentRole)
            return int((index.column() >= 3 && !(m_list == List::Fixed && index.column() == 5) ? Qt::AlignRight
                                                                                                : Qt::AlignLeft)
                       | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        const ComparedLeak &row = m_rows[size_t(index.row())];
        switch (index.column()) {
        case 0:
            return row.tag;
        case 1:
            return row.location;
        case 2:
            return row.grp;
        case 3:
            return report::flowText(row.flow());
        case 4:
            // A leak that is gone counts in the earlier survey's currency.
            if (row.isGone() && m_mismatch)
                return numtext::fixed(row.cost(), 0) + QLatin1Char(' ') + m_earlierCurrency;
            return numtext::fixed(row.cost(), 0);
        case 5:
            if (m_list == List::Fixed)
                return report::fixedHow(row);
            // The changes are optional: a missing one is shown as not available instead of as a
            // zero, which would read as "unchanged". Flow keeps 2 decimals, cost none.
            return row.flowChange ? report::changeText(*row.flowChange, 2) : report::notAvailable();
        case 6:
            return row.costChange ? report::changeText(*row.costChange, 0) : report::notAvailable();
        }
        return {};
    }

private:
    // Set once by the constructor, so the number of columns stays the same over all resets.
    List m_list;
    std::vector<ComparedLeak> m_rows;
    QString m_flowUnit, m_currency, m_earlierCurrency;
    bool m_mismatch = false;
};

// Builds all widgets once; later comparisons only change texts, rows and visibility. The body with
// notes, totals and tables starts hidden, because nothing has been chosen yet.
ComparisonSection::ComparisonSection(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *row = new QHBoxLayout;
    m_compare = new QPushButton(QStringLiteral("Compare with…"), this);
    m_compare->setAccessibleName(m_compare->text());
    // chooseEarlier() is a coroutine and a button signal cannot await it, so the task is handed to
    // detach().
    connect(m_compare, &QPushButton::clicked, this, [this] { flows::detach(chooseEarlier()); });
    m_chosenLabel = new QLabel(QStringLiteral("No earlier survey chosen."), this);
    // The label shows a project name typed by a user; as plain text, characters such as < or &
    // appear as they are and are not read as markup.
    m_chosenLabel->setTextFormat(Qt::PlainText);
    m_remove = new QPushButton(QStringLiteral("Remove comparison"), this);
    m_remove->setAccessibleName(m_remove->text());
    m_remove->setVisible(false);
    connect(m_remove, &QPushButton::clicked, this, &ComparisonSection::clear);
    row->addWidget(m_compare);
    row->addWidget(m_chosenLabel, 1);
    row->addWidget(m_remove);
    column->addLayout(row);

    m_body = new QWidget(this);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(6);
    m_notes = new QLabel(m_body);
    m_notes->setTextFormat(Qt::PlainText);
    m_notes->setWordWrap(true);
    m_notes->setStyleSheet(QStringLiteral("color: #B71C1C;"));
    body->addWidget(m_notes);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    int line = 0;
    for (const QString &label : {kRemoved, kStillOpen, kNew}) {
        grid->addWidget(new QLabel(label, m_body), line, 0);
        auto *value = new QLabel(m_body);
        value->setObjectName(label);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(value, line, 1);
        m_totals.insert(label, value);
        ++line;
    }
    grid->setColumnStretch(2, 1);
    body->addLayout(grid);

    // The names are the keys under which display() and table() find the heading, view and model of
    // a list; the order here is the order on the page.
    const std::pair<QString, ComparisonTableModel::List> lists[] = {
        {QStringLiteral("fixed"), ComparisonTableModel::List::Fixed},
        {QStringLiteral("still"), ComparisonTableModel::List::Still},
        {QStringLiteral("new"), ComparisonTableModel::List::New}};
    for (const auto &[name, list] : lists) {
        QLabel *title = widgets::heading(QString(), 10, widgets::FontUnit::Points, m_body);
        body->addWidget(title);
        // A view does not own its model, so the model gets the section as its parent and is
        // deleted with it.
        auto *model = new ComparisonTableModel(list, this);
        auto *table = new QTableView(m_body);
        table->setModel(model);
        table->verticalHeader()->setVisible(false);
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setWordWrap(false);
        body->addWidget(table);
        m_listHeadings.insert(name, title);
        m_tables.insert(name, table);
        m_models.insert(name, model);
    }
    column->addWidget(m_body);
    m_body->setVisible(false);
}

// Only stores the lookup; a comparison already on screen keeps its result until the next
// compare().
void ComparisonSection::setRepairLookup(report::RepairLookup lookup)
{
    m_repairOf = std::move(lookup);
}

// Keeps its own copies of the project and leaks, so that a survey picked later can be compared
// without another load.
void ComparisonSection::load(const Project &project, const std::vector<Leak> &leaks)
{
    m_project = project;
    m_leaks = leaks;
    if (m_chosen) {
        // The chosen project as stored now; gone when it was deleted.
        m_chosen = stores::get<ProjectState>().findProjectByID(m_chosen->id);
    }
    compare();
}

// Brings the stored result and the widgets in line with m_project and m_chosen, which callers set
// beforehand. It emits comparisonChanged() only when an existing comparison disappears; after a
// new choice chooseEarlier() emits it, and a plain recompare in load() stays silent.
void ComparisonSection::compare()
{
    if (!m_project || !m_chosen) {
        // Read before the reset below, so that a load with nothing chosen, such as the first one,
        // does not announce a removal.
        const bool had = m_comparison.has_value();
        // Also reached when load() no longer finds the chosen project; the other members are reset
        // with it so that the accessors agree.
        m_chosen.reset();
        m_chosenIsLater = false;
        m_comparison.reset();
        m_chosenLabel->setText(QStringLiteral("No earlier survey chosen."));
        m_remove->setVisible(false);
        m_body->setVisible(false);
        if (had)
            Q_EMIT comparisonChanged();
        return;
    }
    const std::vector<Leak> chosenLeaks = stores::get<LeakState>().leaksOfProject(m_chosen->id);
    const report::SurveyUnits chosenUnits = report::SurveyUnits::of(*m_chosen);
    const report::SurveyUnits units = report::SurveyUnits::of(*m_project);
    // A later survey is the current one of the two, this project the earlier.
    m_chosenIsLater = report::surveyedLater(*m_chosen, *m_project);
    if (m_chosenIsLater) {
        // compareSurveys() takes the earlier survey first and the current one second. Here the
        // shown project fills the earlier place, so the leak count of the chosen survey is
        // currentLeaks; in the other branch it is earlierLeaks.
        m_comparison = report::compareSurveys(m_leaks, units, chosenLeaks, chosenUnits, m_repairOf);
        m_chosenLabel->setText(QStringLiteral("Later survey: %1 of %2, %3 leaks. It is compared as the newer survey, "
                                              "this project as the earlier one.")
                                   .arg(m_chosen->name, report::surveyDay(m_chosen->create_at),
                                        QString::number(m_comparison->currentLeaks)));
    } else {
        m_comparison = report::compareSurveys(chosenLeaks, chosenUnits, m_leaks, units, m_repairOf);
        // All three values go into one arg() call, which replaces the places in a single pass.
        // With chained calls, a project named "Plant %2" would have the date put into its name.
        m_chosenLabel->setText(QStringLiteral("Earlier survey: %1 of %2, %3 leaks")
                                   .arg(m_chosen->name, report::surveyDay(m_chosen->create_at),
                                        QString::number(m_comparison->earlierLeaks)));
    }
    m_remove->setVisible(true);
    // The widgets are filled before the body is shown, so it does not appear with the texts of the
    // previous comparison.
    display(*m_comparison);
    m_body->setVisible(true);
}

// Expects a complete comparison and the widgets from the constructor. The lookups use operator[],
// which would insert a null pointer for an unknown key, so a renamed key has to be changed in both
// places.
void ComparisonSection::display(const SurveyComparison &c)
{
    const QStringList notes = report::unitNotes(c);
    m_notes->setText(notes.join(QLatin1Char('\n')));
    m_notes->setVisible(!notes.isEmpty());

    const QString currency = QLatin1Char(' ') + c.currency;
    // With two currencies the removed cost is in two parts, which are written side by side, each
    // with its own currency, because they cannot be added up.
    QString removed = numtext::fixed(c.costRemoved, 0) + currency;
    if (c.currencyMismatch)
        removed += QStringLiteral(" + %1 %2 (earlier survey)").arg(numtext::fixed(c.costRemovedEarlierCurrency, 0),
                                                                  c.earlierCurrency);
    m_totals[kRemoved]->setText(removed);
    m_totals[kStillOpen]->setText(numtext::fixed(c.costStillOpen, 0) + currency);
    m_totals[kNew]->setText(numtext::fixed(c.newCost, 0) + currency);

    const std::pair<QString, const std::vector<ComparedLeak> *> lists[] = {
        {QStringLiteral("fixed"), &c.fixed}, {QStringLiteral("still"), &c.stillLeaking}, {QStringLiteral("new"), &c.newLeaks}};
    const QHash<QString, QString> titles{{QStringLiteral("fixed"), QStringLiteral("Fixed")},
                                         {QStringLiteral("still"), QStringLiteral("Still leaking")},
                                         {QStringLiteral("new"), QStringLiteral("New")}};
    for (const auto &[name, rows] : lists) {
        m_listHeadings[name]->setText(QStringLiteral("%1 (%2)").arg(titles[name]).arg(rows->size()));
        m_models[name]->setRows(*rows, c);
        // Up to ten rows in view; more scroll inside the table.
        QTableView *table = m_tables[name];
        // An empty list still gets the height of one row and 25 leaks get that of ten. The lower
        // limit comes from clamp(), so the table does not shrink to its header.
        const int shown = std::clamp(int(rows->size()), 1, 10);
        table->setFixedHeight(table->horizontalHeader()->sizeHint().height()
                              + shown * table->verticalHeader()->defaultSectionSize() + 2 * table->frameWidth());
    }
}

void ComparisonSection::clear()
{
    // With no chosen project, compare() takes its hiding branch and emits the signal if there was
    // a comparison to remove.
    m_chosen.reset();
    compare();
}

// Builds one line of text per candidate, waits for the user's choice and uses its index to find
// the project. Leaving the picker without a choice keeps the current comparison.
QCoro::Task<> ComparisonSection::chooseEarlier()
{
    if (!m_project)
        co_return;
    const QString title = QStringLiteral("Compare with…");
    const CustomerState &customers = stores::get<CustomerState>();
    // Customers are looked up by the project's id; a project without one gives an empty name.
    const auto customerOf = [&customers](const QString &projectId) {
        const auto customer = customers.findCustomerByID(projectId);
        return customer ? customer->name : QString();
    };
    const std::vector<Project> projects =
        report::comparisonCandidates(*m_project, stores::get<ProjectState>().projectList(), customerOf);
    if (projects.empty()) {
        co_await platform::showOk(title, QStringLiteral("There is no other project to compare with. Import the "
                                                        "earlier survey of this plant on the project table, then "
                                                        "press \"Compare with…\" again."));
        co_return;
    }
    // Projects missing from the hash count as 0, which gives "0 leaks"; only exactly 1 uses the
    // singular.
    const QHash<QString, int> &counts = stores::get<LeakState>().leakCountByProject();
    QStringList items;
    // One item per project in the same order, with none skipped, because the chosen index is
    // applied to projects afterwards.
    for (const Project &p : projects) {
        QStringList parts{p.name, report::surveyDay(p.create_at)};
        if (const auto customer = customers.findCustomerByID(p.id); customer && !customer->name.trimmed().isEmpty())
            parts << customer->name;
        const int count = counts.value(p.id);
        parts << (count == 1 ? QStringLiteral("1 leak") : QStringLiteral("%1 leaks").arg(count));
        if (report::surveyedLater(p, *m_project))
            parts << QStringLiteral("later than this survey");
        items << parts.join(QStringLiteral("  ·  "));
    }
    const QString choose = QStringLiteral("Compare");
    // The page can be closed while the picker is open, which destroys this section. The guard then
    // becomes null and is tested before any member is touched.
    QPointer<ComparisonSection> guard(this);
    const std::optional<int> chosen = co_await platform::showChoice(title, items, choose);
    if (!guard || !chosen || *chosen < 0 || *chosen >= int(projects.size()))
        co_return;
    // A copy of the project as it was when the list was built; load() later replaces it with the
    // stored state.
    m_chosen = projects[size_t(*chosen)];
    compare();
    Q_EMIT comparisonChanged();
}

QTableView *ComparisonSection::table(const QString &list) const
{
    // An unknown name gives nullptr and adds no entry to the hash.
    return m_tables.value(list);
}

QString ComparisonSection::chosenText() const
{
    return m_chosenLabel->text();
}

QString ComparisonSection::notesText() const
{
    // Asks for visibility relative to this section, so the notes are returned even while the page
    // itself is not on screen, but not when the notes or the body are hidden.
    return m_notes->isVisibleTo(this) ? m_notes->text() : QString();
}
