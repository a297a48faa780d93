/*
 * Presents the stores' projects as table rows, and filters and sorts them for display.
 * ProjectTableModel holds no copy of the projects: each cell is read from the stores when asked
 * for, and store changes become a reset or a data change. ProjectTableFilter sits on top; it
 * matches the folded search text against cached project and customer texts and compares the
 * projects themselves rather than the displayed cells. Rows of the filter are rows as shown, while
 * the model's rows are positions in the store's list, so a row must be mapped before it is used on
 * the other side.
 */
#include "pages/project/project_table_model.h"

#include "state/stores.h"
#include "utils/utils.h"

#include <QFont>

#include <exception>
#include <limits>

ProjectTableModel::ProjectTableModel(QObject *parent) : QAbstractTableModel(parent)
{
    // The store has already changed when it notifies; the views only read after
    // the reset, so a reset that follows the change is safe.
    connect(&stores::get<ProjectState>(), &Store::changed, this, [this] {
        beginResetModel();
        endResetModel();
    });
    // The leak counts alone have changed, so the rows stay and the views keep their current row
    // and scroll position, which a reset would lose. The number column does not depend on leaks
    // and is left out. Without rows there is no last index to name, hence the test.
    connect(&stores::get<LeakState>(), &Store::changed, this, [this] {
        const int rows = rowCount();
        if (rows > 0)
            Q_EMIT dataChanged(index(0, NameColumn), index(rows - 1, ActionsColumn));
    });
}

// A flat table: a valid parent is a cell, and cells have no children.
int ProjectTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(stores::get<ProjectState>().projectList().size());
}

int ProjectTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// Points into the store's list, so use the result at once and do not keep it across a change of
// the projects. A row outside the list gives null.
const Project *ProjectTableModel::projectAt(int row) const
{
    const auto &list = stores::get<ProjectState>().projectList();
    return row >= 0 && size_t(row) < list.size() ? &list[size_t(row)] : nullptr;
}

// The name's 300 is only a starting width in the scrolling view, where ProjectTable::fitNameColumn
// replaces it on a resize.
int ProjectTableModel::columnWidth(int column)
{
    switch (column) {
    case NumberColumn: return 100;
    case NameColumn: return 300;
    case LeaksColumn:
    case StartColumn:
    case EndColumn: return 100;
    case RepairsColumn: return 130;
    case ActionsColumn: return openButtonWidth + deleteButtonWidth;
    default: return 0;
    }
}

QString ProjectTableModel::headerText(int column)
{
    switch (column) {
    case NumberColumn: return QStringLiteral("No");
    case NameColumn: return QStringLiteral("Project Name");
    case LeaksColumn: return QStringLiteral("Total Leaks");
    case StartColumn: return QStringLiteral("Start Date");
    case EndColumn: return QStringLiteral("End Date");
    case RepairsColumn: return QStringLiteral("Repairs");
    case ActionsColumn: return QStringLiteral("Actions");
    default: return {};
    }
}

// Keeps the first ten characters of the formatted stamp. A stamp that cannot be read or formatted
// gives an empty cell, so one bad value does not break the painting of the table.
QString ProjectTableModel::dateText(const QString &stamp)
{
    if (!Utils::millisecondsOfStamp(stamp))
        return {};
    try {
        return Utils::formatDateFromSecondFromEpoch(stamp).left(10);
    } catch (const std::exception &) {
        return {};
    }
}

// The actions cell has no display text, since the delegate draws its button and icon; it answers
// the accessibility roles before the general role test. For the other columns, screen readers get
// the same text as the display.
QVariant ProjectTableModel::data(const QModelIndex &index, int role) const
{
    const Project *project = index.isValid() ? projectAt(index.row()) : nullptr;
    if (!project)
        return {};
    if (role == Qt::TextAlignmentRole) {
        return index.column() == NumberColumn ? QVariant(Qt::AlignCenter)
                                              : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (role == Qt::AccessibleTextRole && index.column() == ActionsColumn)
        return QStringLiteral("Open Project");
    // The delete icon beside the button has no text of its own; screen readers read it after the name.
    if (role == Qt::AccessibleDescriptionRole && index.column() == ActionsColumn)
        return QStringLiteral("Delete");
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    switch (index.column()) {
    case NumberColumn: return QString::number(index.row() + 1);
    case NameColumn: return project->name;
    case LeaksColumn: return QString::number(stores::get<LeakState>().leakCount(project->id));
    case StartColumn: return dateText(project->create_at);
    case EndColumn: return dateText(project->update_at);
    case RepairsColumn: {
        const LeakState &leaks = stores::get<LeakState>();
        // With 3 of 5 leaks fixed this reads "repaired 3 of 5".
        return QStringLiteral("repaired %1 of %2").arg(leaks.fixedCount(project->id)).arg(leaks.leakCount(project->id));
    }
    default: return {};
    }
}

QVariant ProjectTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return headerText(section);
    case Qt::TextAlignmentRole:
        // Follows the columns' content: the numbers are centred, and the actions title stands over
        // the middle of its two buttons.
        return section == NumberColumn || section == ActionsColumn ? QVariant(Qt::AlignCenter)
                                                                    : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::FontRole: {
        QFont font;
        font.setBold(true);
        return font;
    }
    default: return {};
    }
}

namespace {

// Missing dates thus lead in ascending order and trail in descending order.
qint64 stampOrder(const QString &stamp)
{
    // Stamps that are no whole seconds come first.
    return Utils::millisecondsOfStamp(stamp).value_or(std::numeric_limits<qint64>::min());
}

// The repaired share of a project's leaks; a project without leaks before all.
double repairedShare(const QString &projectId)
{
    const LeakState &leaks = stores::get<LeakState>();
    const int total = leaks.leakCount(projectId);
    // 3 of 4 gives 0.75 and 0 of 4 gives 0.0; the -1.0 keeps a project without leaks below even
    // that, and avoids a division by zero.
    return total > 0 ? double(leaks.fixedCount(projectId)) / total : -1.0;
}

// Names as people read them: letters without regard to case, and runs of
// digits by their value ("Plant 2" before "Plant 10"); what is still equal,
// by the locale's order.
int compareNames(const QString &a, const QString &b)
{
    // Two positions, because runs of digits may differ in length. For "Plant 2" and "Plant 10" the
    // first six characters match, then runs of one and two digits meet and the shorter one comes
    // first.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Without leading zeros, the longer run is the larger number.
            qsizetype si = i;
            qsizetype sj = j;
            // Stops before the last digit, so "000" still counts as "0". "007" and "7" are equal
            // here, and the comparison goes on behind them.
            while (si + 1 < ei && a[si] == u'0')
                ++si;
            while (sj + 1 < ej && b[sj] == u'0')
                ++sj;
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            // Runs of equal length are compared digit by digit and never turned into a number, so
            // a very long run cannot overflow.
            for (; si < ei; ++si, ++sj)
                if (a[si].digitValue() != b[sj].digitValue())
                    return a[si].digitValue() < b[sj].digitValue() ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        const char32_t x = QChar::toCaseFolded(a[i].unicode());
        const char32_t y = QChar::toCaseFolded(b[j].unicode());
        if (x != y)
            return QString::localeAwareCompare(QString(QChar(x)), QString(QChar(y))) < 0 ? -1 : 1;
        ++i;
        ++j;
    }
    // One name is the beginning of the other, and the shorter comes first: "Plant" before "Plant
    // 2".
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Reached by names such as "plant 02" and "Plant 2", which differ only in case or leading
    // zeros.
    return QString::localeAwareCompare(a, b);
}

} // namespace

ProjectTableFilter::ProjectTableFilter(ProjectTableModel *source, QObject *parent)
    : QSortFilterProxyModel(parent), m_source(source)
{
    setSourceModel(source);
    // Rows are filtered and sorted again when the source reports changed data, so a table sorted
    // by leaks or repairs follows the leak store.
    setDynamicSortFilter(true);
    connect(&stores::get<ProjectState>(), &Store::changed, this, &ProjectTableFilter::textsChanged);
    connect(&stores::get<CustomerState>(), &Store::changed, this, &ProjectTableFilter::textsChanged);
}

void ProjectTableFilter::textsChanged()
{
    // Must be set before invalidateFilter, which reads the texts again through filterAcceptsRow.
    m_textsStale = true;
    // A project's rows come anew with the model's reset; a customer's change
    // alone must filter again.
    if (isFiltering())
        invalidateFilter();
}

// Keeps the text as typed but filters by its trimmed, case-folded form: going from "Plant" to
// "plant " does not filter again.
void ProjectTableFilter::setSearchText(const QString &text)
{
    const QString folded = text.trimmed().toCaseFolded();
    m_search = text;
    if (folded == m_folded)
        return;
    m_folded = folded;
    invalidateFilter();
}

// Builds the texts of all projects at the first question after a change and then answers from the
// cache. The size test also catches a list that grew or shrank before textsChanged was called. The
// returned reference holds until the next rebuild.
const QString &ProjectTableFilter::searchedText(int sourceRow) const
{
    if (m_textsStale || m_texts.size() != size_t(m_source->rowCount())) {
        const auto &projects = stores::get<ProjectState>().projectList();
        const CustomerState &customers = stores::get<CustomerState>();
        m_texts.assign(projects.size(), QString());
        for (size_t i = 0; i < projects.size(); ++i) {
            QStringList parts{projects[i].name};
            // A customer carries the id of its project. Without one, the project is found by its
            // name alone.
            if (const auto customer = customers.findCustomerByID(projects[i].id))
                parts << customer->name << customer->address1 << customer->address2 << customer->zip
                      << customer->city << customer->country;
            // One field per line, so that a match never spans two of them.
            m_texts[i] = parts.join(QLatin1Char('\n')).toCaseFolded();
        }
        m_textsStale = false;
    }
    static const QString none;
    return sourceRow >= 0 && size_t(sourceRow) < m_texts.size() ? m_texts[size_t(sourceRow)] : none;
}

// An empty search accepts every top-level row without building the texts.
bool ProjectTableFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (sourceParent.isValid())
        return false;
    return m_folded.isEmpty() || searchedText(sourceRow).contains(m_folded);
}

// Relies on the actions column coming after all sortable ones in the enum; -1, the list order, is
// not sortable either.
bool ProjectTableFilter::isSortable(int column)
{
    return column >= ProjectTableModel::NumberColumn && column < ProjectTableModel::ActionsColumn;
}

// Names a column by a word that does not depend on its position; columnOfKey is the reverse. A new
// sortable column needs its own key here, or the two no longer match.
QString ProjectTableFilter::columnKey(int column)
{
    switch (column) {
    case ProjectTableModel::NumberColumn: return QStringLiteral("number");
    case ProjectTableModel::NameColumn: return QStringLiteral("name");
    case ProjectTableModel::LeaksColumn: return QStringLiteral("leaks");
    case ProjectTableModel::StartColumn: return QStringLiteral("start");
    case ProjectTableModel::EndColumn: return QStringLiteral("end");
    case ProjectTableModel::RepairsColumn: return QStringLiteral("repairs");
    default: return {};
    }
}

// Gives -1 for an unknown key, which ProjectTable::sortBy takes as the list order.
int ProjectTableFilter::columnOfKey(const QString &key)
{
    for (int c = 0; c < ProjectTableModel::ColumnCount; ++c)
        if (isSortable(c) && columnKey(c) == key)
            return c;
    return -1;
}

// Both indexes belong to the source model. Counts are compared as numbers and dates by their
// stamps, because as texts "10" would come before "9".
bool ProjectTableFilter::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const Project *a = m_source->projectAt(left.row());
    const Project *b = m_source->projectAt(right.row());
    if (!a || !b)
        return left.row() < right.row();
    // Equal keys keep the list order (the sort is stable).
    switch (left.column()) {
    case ProjectTableModel::NameColumn: return compareNames(a->name, b->name) < 0;
    case ProjectTableModel::LeaksColumn: {
        const LeakState &leaks = stores::get<LeakState>();
        return leaks.leakCount(a->id) < leaks.leakCount(b->id);
    }
    case ProjectTableModel::StartColumn: return stampOrder(a->create_at) < stampOrder(b->create_at);
    case ProjectTableModel::EndColumn: return stampOrder(a->update_at) < stampOrder(b->update_at);
    case ProjectTableModel::RepairsColumn: {
        const double shareA = repairedShare(a->id);
        const double shareB = repairedShare(b->id);
        // Equal shares are decided by the number of repaired leaks: 1 of 2 and 2 of 4 are both
        // 0.5, and the first comes earlier with 1 against 2.
        if (shareA != shareB)
            return shareA < shareB;
        const LeakState &leaks = stores::get<LeakState>();
        return leaks.fixedCount(a->id) < leaks.fixedCount(b->id);
    }
    default: return left.row() < right.row();
    }
}

// Takes a row as shown and maps it to the store's list; with a filter or sort order active the two
// differ. The pointer is as short-lived as the source model's.
const Project *ProjectTableFilter::projectAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    return m_source->projectAt(mapToSource(index(row, 0)).row());
}

// If the filter leaves the fourth and the ninth project, they read 1 and 2 here, where the source
// model would say 4 and 9.
QVariant ProjectTableFilter::data(const QModelIndex &index, int role) const
{
    // Numbered as shown.
    if (index.isValid() && index.column() == ProjectTableModel::NumberColumn
        && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole))
        return QString::number(index.row() + 1);
    return QSortFilterProxyModel::data(index, role);
}
