#pragma once

#include "models/project.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <vector>

// The rows of the project table, read from the stores at paint time: one row per
// project of ProjectState, in list order. It keeps no copy of the data; it resets
// when the project list changes and refreshes its cells when the leaks change.
class ProjectTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NumberColumn, NameColumn, LeaksColumn, StartColumn, EndColumn, RepairsColumn, ActionsColumn, ColumnCount };

    static constexpr int headerHeight = 36;
    static constexpr int rowHeight = 32;
    static constexpr int openButtonWidth = 120;
    static constexpr int deleteButtonWidth = 50;

    explicit ProjectTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The project of a row; nullptr outside the list.
    const Project *projectAt(int row) const;

    static int columnWidth(int column);
    static QString headerText(int column);

    // The local date of a stamp of whole seconds, as yyyy-MM-dd; the empty text
    // when the stamp is not a whole number of seconds.
    static QString dateText(const QString &stamp);
};

// The rows the table shows: the projects whose name, customer or customer's
// address contain the search text (case-insensitively), in the order of the
// chosen column. Row numbers are the shown positions, 1, 2, 3 ... Sorting by
// "No" is the list order. The searched texts are gathered once per change of
// the project or customer list, so a keystroke only compares.
class ProjectTableFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit ProjectTableFilter(ProjectTableModel *source, QObject *parent = nullptr);

    ProjectTableModel *projects() const { return m_source; }

    void setSearchText(const QString &text);
    QString searchText() const { return m_search; }
    bool isFiltering() const { return !m_folded.isEmpty(); }

    // Whether the column can be sorted by (every column but "Actions").
    static bool isSortable(int column);
    // The names the sort column is kept under in the settings, and back;
    // -1 for a name that is none of them.
    static QString columnKey(int column);
    static int columnOfKey(const QString &key);

    // The project of a shown row; nullptr outside the rows.
    const Project *projectAt(int row) const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    void textsChanged();
    const QString &searchedText(int sourceRow) const;

    ProjectTableModel *m_source = nullptr;
    QString m_search;
    QString m_folded;
    // Per source row, the case-folded name, customer and address, one per line;
    // gathered when first needed after a change.
    mutable std::vector<QString> m_texts;
    mutable bool m_textsStale = true;
};
