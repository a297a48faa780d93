/*
 * Draws the project table as two views on one model, a frozen number column and the scrolling
 * rest, and turns clicks, keys and wheel turns into signals. ProjectCellDelegate paints the cells
 * and finds the button under a released mouse; ProjectTable passes its signals on and adds the
 * keyboard through an event filter, so both ways end in openRequested or deleteRequested with the
 * row as shown. The vertical scroll bars drive each other, so the views need equal row, header and
 * viewport heights. A wheel turn at the top asks the RefreshController, whose two signals show and
 * hide the indicator.
 */
#include "pages/project/project_table.h"

#include "my_app/theme.h"
#include "pages/project/project_table_model.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

constexpr int textInset = 8;
const QColor rowLine(0xE0, 0xE0, 0xE0);

void paintTrashIcon(QPainter &p, const QRectF &box, const QColor &color)
{
    const qreal s = qMin(box.width(), box.height());
    const QPointF o(box.center().x() - s / 2, box.center().y() - s / 2);
    QPen pen(color, qMax<qreal>(1.5, s / 12));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawLine(o + QPointF(s * 0.15, s * 0.25), o + QPointF(s * 0.85, s * 0.25));
    p.drawPolyline(QPolygonF({o + QPointF(s * 0.38, s * 0.25), o + QPointF(s * 0.38, s * 0.12),
                              o + QPointF(s * 0.62, s * 0.12), o + QPointF(s * 0.62, s * 0.25)}));
    QPainterPath body;
    body.moveTo(o + QPointF(s * 0.23, s * 0.25));
    body.lineTo(o + QPointF(s * 0.29, s * 0.9));
    body.lineTo(o + QPointF(s * 0.71, s * 0.9));
    body.lineTo(o + QPointF(s * 0.77, s * 0.25));
    p.drawPath(body);
    for (const qreal x : {0.42, 0.58})
        p.drawLine(o + QPointF(s * x, s * 0.4), o + QPointF(s * x, s * 0.76));
}

} // namespace

// A request during a running refresh is dropped, so the many wheel events of one gesture start no
// overlapping timers. The flag is set before the signal, so a slot that calls back in returns at
// once. With this as the timer's context, nothing fires after the controller is destroyed.
void RefreshController::requestRefresh()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    Q_EMIT refreshStarted();
    QTimer::singleShot(completionMs, this, [this] {
        m_refreshing = false;
        Q_EMIT refreshCompleted();
    });
}

// The left part of the cell, less 6 at each side and 3 at top and bottom: a cell 40 high gives a
// button 34 high. Painting and the click test both use this, so what is drawn is also what reacts.
QRect ProjectCellDelegate::openButtonRect(const QRect &cell)
{
    return QRect(cell.x(), cell.y(), ProjectTableModel::openButtonWidth, cell.height()).adjusted(6, 3, -6, -3);
}

// Takes the full height right after the open button's part. The clickable area is therefore not
// limited to the 20 by 20 icon that paint centres in it.
QRect ProjectCellDelegate::deleteButtonRect(const QRect &cell)
{
    return QRect(cell.x() + ProjectTableModel::openButtonWidth, cell.y(), ProjectTableModel::deleteButtonWidth,
                 cell.height());
}

void ProjectCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    // Sent for each cell painted, so one row may report several times and again at a repaint; a
    // listener has to cope with repeats.
    Q_EMIT rowPainted(index.row());

    QStyleOptionViewItem opt(option);
    // Fills in the model's text and alignment for this cell, which the passed option does not
    // carry yet.
    initStyleOption(&opt, index);
    painter->save();
    painter->fillRect(option.rect, option.palette.base());
    painter->setRenderHint(QPainter::Antialiasing);

    if (index.column() == ProjectTableModel::ActionsColumn) {
        const QRect button = openButtonRect(option.rect);
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme::accent());
        painter->drawRoundedRect(button, 4, 4);
        painter->setPen(Qt::white);
        const QString label = QStringLiteral("Open Project");
        painter->drawText(button, Qt::AlignCenter, opt.fontMetrics.elidedText(label, Qt::ElideRight, button.width() - 4));
        // The row Return opens, while the table has the keyboard focus.
        const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        // The pen is 2 wide on a rectangle 2 larger than the button, so the outline reaches 3
        // outwards, just the margin openButtonRect leaves at top and bottom.
        if (view && view->hasFocus() && view->currentIndex().row() == index.row()) {
            painter->setPen(QPen(theme::accent().darker(160), 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRectF(button).adjusted(-2, -2, 2, 2), 5, 5);
        }
        const QRect trash = deleteButtonRect(option.rect);
        paintTrashIcon(*painter, QRectF(trash.center().x() - 10, trash.center().y() - 10, 20, 20),
                       QColor(0x61, 0x61, 0x61));
    } else {
        QRect area = option.rect;
        // Numbers are centred in the whole cell. Other texts lose 8 at the left and 4 at the
        // right, so a cell 100 wide elides its text at 88.
        if (index.column() != ProjectTableModel::NumberColumn)
            area.adjust(textInset, 0, -4, 0);
        painter->setPen(option.palette.color(QPalette::Text));
        painter->drawText(area, int(opt.displayAlignment),
                          opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, area.width()));
    }

    // Without antialiasing the line under the row stays one sharp pixel instead of a blurred pair.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(rowLine);
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

bool ProjectCellDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index)
{
    // Acts on the release of the left button, with the mouse position and the cell rectangle both
    // in viewport coordinates. Returning true ends the handling here; a release in the gap around
    // the open button goes on to the base class.
    if (event->type() == QEvent::MouseButtonRelease && index.column() == ProjectTableModel::ActionsColumn) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            const QPoint at = mouse->position().toPoint();
            if (openButtonRect(option.rect).contains(at)) {
                Q_EMIT openClicked(index.row());
                return true;
            }
            if (deleteButtonRect(option.rect).contains(at)) {
                Q_EMIT deleteClicked(index.row());
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// Sets up both views alike, then hides in each the columns the other one shows. The model must be
// set before the column widths and the selection model are used, which setUp takes care of. The
// table keeps plain pointers to the model and the controller and does not take them as children,
// so both must outlive it.
ProjectTable::ProjectTable(ProjectTableFilter *model, RefreshController *refresh, QWidget *parent)
    : QWidget(parent), m_model(model), m_refresh(refresh)
{
    setAccessibleName(QStringLiteral("Projects"));
    // One delegate for each view, so that their rowPainted signals can be told apart. The button
    // signals are connected for the main view alone, because the frozen one hides the actions
    // column.
    auto *frozenDelegate = new ProjectCellDelegate(this);
    auto *mainDelegate = new ProjectCellDelegate(this);
    connect(frozenDelegate, &ProjectCellDelegate::rowPainted, this, &ProjectTable::firstColumnRowPainted);
    connect(mainDelegate, &ProjectCellDelegate::rowPainted, this, &ProjectTable::rightHandSideRowPainted);
    connect(mainDelegate, &ProjectCellDelegate::openClicked, this, &ProjectTable::openRequested);
    connect(mainDelegate, &ProjectCellDelegate::deleteClicked, this, &ProjectTable::deleteRequested);

    QFont headerFont = font();
    headerFont.setBold(true);

    auto setUp = [&](QTableView *view, ProjectCellDelegate *delegate) {
        view->setModel(model);
        view->setItemDelegate(delegate);
        view->setShowGrid(false);
        view->setWordWrap(false);
        view->setFrameShape(QFrame::NoFrame);
        view->setSelectionMode(QAbstractItemView::NoSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        QHeaderView *rows = view->verticalHeader();
        rows->hide();
        rows->setMinimumSectionSize(1);
        rows->setSectionResizeMode(QHeaderView::Fixed);
        // The same fixed height in both views keeps the two halves of a row level.
        rows->setDefaultSectionSize(ProjectTableModel::rowHeight);
        QHeaderView *columns = view->horizontalHeader();
        columns->setFixedHeight(ProjectTableModel::headerHeight);
        columns->setFont(headerFont);
        columns->setHighlightSections(false);
        columns->setSectionsClickable(true);
        columns->setSortIndicatorShown(false);
        connect(columns, &QHeaderView::sectionClicked, this, &ProjectTable::headerClicked);
        columns->setMinimumSectionSize(1);
        columns->setSectionResizeMode(QHeaderView::Fixed);
        columns->setStretchLastSection(false);
        // The header texts get the same inset as the cell texts, so both start at the same x.
        columns->setStyleSheet(QStringLiteral("QHeaderView::section { background: white; border: none;"
                                              " border-bottom: 1px solid #BDBDBD; padding-left: %1px; }")
                                   .arg(textInset));
        for (int c = 0; c < ProjectTableModel::ColumnCount; ++c)
            view->setColumnWidth(c, ProjectTableModel::columnWidth(c));
        // Wheel and resize events arrive at the viewport and not at the view, so the filter is
        // installed there too.
        view->viewport()->installEventFilter(this);
    };

    m_frozen = new QTableView(this);
    m_frozen->setObjectName(QStringLiteral("frozenColumn"));
    setUp(m_frozen, frozenDelegate);
    for (int c = ProjectTableModel::NameColumn; c < ProjectTableModel::ColumnCount; ++c)
        m_frozen->setColumnHidden(c, true);
    m_frozen->setFixedWidth(ProjectTableModel::columnWidth(ProjectTableModel::NumberColumn));
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keyboard focus stays with the main view, the one whose key events the filter handles.
    m_frozen->setFocusPolicy(Qt::NoFocus);

    m_main = new QTableView(this);
    m_main->setObjectName(QStringLiteral("scrollingColumns"));
    setUp(m_main, mainDelegate);
    m_main->setColumnHidden(ProjectTableModel::NumberColumn, true);
    m_main->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_main->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // From the keyboard: Tab comes in and goes on, the arrows move between the
    // rows, and Return or Enter opens the current row's project.
    m_main->setTabKeyNavigation(false);
    m_main->installEventFilter(this);
    // The outline is drawn in the actions column while the current cell may be in another, so the
    // whole viewport is repainted to remove it from the old row and draw it on the new one. The
    // selection model exists since setUp set the model.
    connect(m_main->selectionModel(), &QItemSelectionModel::currentRowChanged, m_main->viewport(),
            qOverload<>(&QWidget::update));

    // The two connections form a circle that ends by itself: a scroll bar set to the value it
    // already has emits nothing.
    connect(m_main->verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, m_main->verticalScrollBar(),
            &QScrollBar::setValue);

    // Under the frozen column, room as high as the other view's horizontal scroll
    // bar, so that both viewports are equally high and their rows stay level.
    auto *frozenColumn = new QVBoxLayout;
    frozenColumn->setContentsMargins(0, 0, 0, 0);
    frozenColumn->setSpacing(0);
    frozenColumn->addWidget(m_frozen, 1);
    frozenColumn->addSpacing(m_main->horizontalScrollBar()->sizeHint().height());

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addLayout(frozenColumn);
    row->addWidget(m_main, 1);

    // Lies over the views and belongs to no layout, so placeIndicator has to set its geometry.
    m_indicator = new QWidget(this);
    m_indicator->setObjectName(QStringLiteral("refreshIndicator"));
    m_indicator->setAutoFillBackground(true);
    auto *indicatorLayout = new QHBoxLayout(m_indicator);
    auto *spinner = new QProgressBar(m_indicator);
    // An empty range makes the bar show a moving busy state instead of a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(160, 6);
    indicatorLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_indicator->hide();
    // Placed before it is shown, and raised because it has to cover the views beside it in the
    // same parent.
    connect(m_refresh, &RefreshController::refreshStarted, this, [this] {
        placeIndicator();
        m_indicator->show();
        m_indicator->raise();
    });
    connect(m_refresh, &RefreshController::refreshCompleted, m_indicator, &QWidget::hide);
}

// The row counts the filtered and sorted rows as shown. A row scrolled out of sight gives a
// rectangle outside the viewport, so scroll to it before using the position.
QRect ProjectTable::openButtonRect(int row) const
{
    return ProjectCellDelegate::openButtonRect(
        m_main->visualRect(m_main->model()->index(row, ProjectTableModel::ActionsColumn)));
}

QRect ProjectTable::deleteButtonRect(int row) const
{
    return ProjectCellDelegate::deleteButtonRect(
        m_main->visualRect(m_main->model()->index(row, ProjectTableModel::ActionsColumn)));
}

// Gets focus and key events of the main view and wheel and resize events of the viewports. Only
// the keys handled here return true; the rest go on to the view, so a wheel turn that refreshes is
// also seen by it.
bool ProjectTable::eventFilter(QObject *watched, QEvent *event)
{
    // Coming in from the keyboard, the first row is the current one, also when
    // the rows came after the view was made.
    if (watched == m_main && event->type() == QEvent::FocusIn && !m_main->currentIndex().isValid()
        && m_main->model()->rowCount() > 0)
        m_main->setCurrentIndex(m_main->model()->index(0, ProjectTableModel::NameColumn));
    if (watched == m_main && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the number pad carries the keypad modifier, which is therefore ignored. With
        // Ctrl, Shift or Alt held, the key is left to the view.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        const bool open = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
        if (plain && open && m_main->currentIndex().isValid()) {
            Q_EMIT openRequested(m_main->currentIndex().row());
            return true;
        }
        if (plain && key->key() == Qt::Key_Delete && m_main->currentIndex().isValid()) {
            Q_EMIT deleteRequested(m_main->currentIndex().row());
            return true;
        }
    }
    if (watched == m_main->viewport() && event->type() == QEvent::Resize)
        fitNameColumn();
    // Pulling beyond the top (the wheel or touchpad turned upwards while the
    // first row is at the top) refreshes.
    if (event->type() == QEvent::Wheel
        && (watched == m_main->viewport() || watched == m_frozen->viewport())) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const QScrollBar *bar = m_main->verticalScrollBar();
        // When all rows fit, the bar stands at its minimum all the time, so each upward turn asks
        // for a refresh.
        if (wheel->angleDelta().y() > 0 && bar->value() == bar->minimum())
            m_refresh->requestRefresh();
    }
    return QWidget::eventFilter(watched, event);
}

// Gives the name column what the others leave. With 650 for the others, a viewport of 1000 gives
// 350; one of 800 would give 150, so the minimum of 200 applies and the table scrolls sideways by
// 50. The scroll bars are always on, so the new width cannot resize the viewport and start another
// round.
void ProjectTable::fitNameColumn()
{
    int others = 0;
    for (int c = ProjectTableModel::NameColumn + 1; c < ProjectTableModel::ColumnCount; ++c)
        others += ProjectTableModel::columnWidth(c);
    const int width = qMax(minimumNameWidth, m_main->viewport()->width() - others);
    if (m_main->columnWidth(ProjectTableModel::NameColumn) != width)
        m_main->setColumnWidth(ProjectTableModel::NameColumn, width);
}

// A newly chosen column starts ascending; each further click on it turns the order round. Clicks
// never lead back to the list order, which takes sortBy with -1.
void ProjectTable::headerClicked(int column)
{
    if (!ProjectTableFilter::isSortable(column)) {
        // The header may have moved its arrow on the click: put it back.
        sortBy(m_sortColumn, m_sortOrder);
        return;
    }
    const Qt::SortOrder order = column == m_sortColumn && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                              : Qt::AscendingOrder;
    sortBy(column, order);
    // Sent here and not in sortBy, so an order set by code is not reported as the user's choice.
    Q_EMIT sortChanged(column, order);
}

// A column that cannot be sorted becomes -1, for which the proxy model returns to the order of its
// source.
void ProjectTable::sortBy(int column, Qt::SortOrder order)
{
    if (!ProjectTableFilter::isSortable(column))
        column = -1;
    m_sortColumn = column;
    m_sortOrder = order;
    // The current row stays on its project.
    const QModelIndex current = m_main->currentIndex();
    m_model->sort(column, order);
    // The arrow appears only in the view that shows the column: for the number column in the
    // frozen view, for the others in the main one.
    for (QTableView *view : {m_frozen, m_main}) {
        QHeaderView *header = view->horizontalHeader();
        const bool here = column >= 0 && !view->isColumnHidden(column);
        header->setSortIndicatorShown(here);
        if (here)
            header->setSortIndicator(column, order);
    }
    // Asks for the current index anew, because sorting has moved it; the copy taken before only
    // tells that there was one.
    if (current.isValid())
        m_main->scrollTo(m_main->currentIndex());
}

// No layout moves the indicator, so it has to follow each new width of the table here.
void ProjectTable::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeIndicator();
}

// Spans both views, starting just below the header so that the column titles stay readable.
void ProjectTable::placeIndicator()
{
    m_indicator->setGeometry(0, ProjectTableModel::headerHeight, width(), RefreshController::indicatorHeight);
}
