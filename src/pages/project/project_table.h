#pragma once

#include <QObject>
#include <QStyledItemDelegate>
#include <QWidget>

class ProjectTableFilter;
class QTableView;

// The table's pull-to-refresh: pulling shows the indicator, which goes away
// after 10 milliseconds. Nothing is reloaded: the table always shows the
// stores' current lists.
class RefreshController : public QObject
{
    Q_OBJECT

public:
    static constexpr int indicatorHeight = 60;
    static constexpr int completionMs = 10;

    using QObject::QObject;

    bool isRefreshing() const { return m_refreshing; }
    void requestRefresh();

Q_SIGNALS:
    void refreshStarted();
    void refreshCompleted();

private:
    bool m_refreshing = false;
};

// Paints the cells of one of the two table views: texts with a small inset, the
// "Open Project" button (outlined on the current row while the view has the
// keyboard focus) and the delete icon, and a thin line under every row.
// Reports the first painting of each row (rows are built when first shown).
class ProjectCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // Parts of an actions cell.
    static QRect openButtonRect(const QRect &cell);
    static QRect deleteButtonRect(const QRect &cell);

Q_SIGNALS:
    void rowPainted(int row) const;
    void openClicked(int row);
    void deleteClicked(int row);
};

// The project table: a fixed header row and a frozen first column ("No") beside
// the scrolling columns. Two views share the model; the frozen one follows the
// vertical scroll bar of the other. Both scroll bars are always shown; "Project
// Name" takes the width the other columns leave (at least its minimum), so the
// table fills the page and scrolls sideways only when the page is narrower.
// A click on a header sorts by its column, a second click reverses the order.
// From the keyboard, Tab enters and leaves the scrolling view, the arrows move
// between rows, Return, Enter or Space opens the current row's project and
// Delete asks to delete it.
class ProjectTable : public QWidget
{
    Q_OBJECT

public:
    static constexpr int minimumNameWidth = 200;

    ProjectTable(ProjectTableFilter *model, RefreshController *refresh, QWidget *parent = nullptr);

    QTableView *frozenView() const { return m_frozen; }
    QTableView *mainView() const { return m_main; }
    QWidget *refreshIndicator() const { return m_indicator; }

    // Where the buttons of a row are, in the main view's viewport.
    QRect openButtonRect(int row) const;
    QRect deleteButtonRect(int row) const;

    // Sorts the rows by `column` (-1: the list order) and shows the header's arrow.
    void sortBy(int column, Qt::SortOrder order);
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

Q_SIGNALS:
    void firstColumnRowPainted(int row);
    void rightHandSideRowPainted(int row);
    void openRequested(int row);
    void deleteRequested(int row);
    // The user chose another order by a click on a header.
    void sortChanged(int column, Qt::SortOrder order);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeIndicator();
    void headerClicked(int column);
    void fitNameColumn();

    ProjectTableFilter *m_model = nullptr;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QTableView *m_frozen = nullptr;
    QTableView *m_main = nullptr;
    QWidget *m_indicator = nullptr;
    RefreshController *m_refresh = nullptr;
};
