#pragma once

#include "models/project.h"

#include <QAbstractTableModel>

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
