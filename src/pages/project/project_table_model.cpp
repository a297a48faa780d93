#include "pages/project/project_table_model.h"

#include "state/stores.h"
#include "utils/utils.h"

#include <QFont>

#include <exception>

ProjectTableModel::ProjectTableModel(QObject *parent) : QAbstractTableModel(parent)
{
    // The store has already changed when it notifies; the views only read after
    // the reset, so a reset that follows the change is safe.
    connect(&stores::get<ProjectState>(), &Store::changed, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&stores::get<LeakState>(), &Store::changed, this, [this] {
        const int rows = rowCount();
        if (rows > 0)
            Q_EMIT dataChanged(index(0, NameColumn), index(rows - 1, ActionsColumn));
    });
}

int ProjectTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(stores::get<ProjectState>().projectList().size());
}

int ProjectTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

const Project *ProjectTableModel::projectAt(int row) const
{
    const auto &list = stores::get<ProjectState>().projectList();
    return row >= 0 && size_t(row) < list.size() ? &list[size_t(row)] : nullptr;
}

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
