#include "pages/project/my_project_page.h"

#include "my_app/navigator.h"
#include "my_app/routes.h"
#include "my_app/theme.h"
#include "my_scaffold/my_scaffold.h"
#include "pages/project_detail/project_detail_page.h"
#include "pages/project/project_table.h"
#include "pages/project/project_table_model.h"
#include "utils/detach.h"
#include "platform/platform.h"
#include "state/stores.h"
#include "utils/console.h"

#include <QCoro/QCoroTimer>

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <chrono>
#include <exception>

namespace {

int hintDurationMs = 5000;

bool markBuilt(std::vector<bool> &built, int row, int rowCount)
{
    if (row < 0 || row >= rowCount)
        return false;
    if (built.size() != size_t(rowCount))
        built.assign(size_t(rowCount), false);
    if (built[size_t(row)])
        return false;
    built[size_t(row)] = true;
    return true;
}

} // namespace

MyProjectPage::MyProjectPage(bool leakDetailMode, QWidget *parent)
    : QWidget(parent), leakDetailMode(leakDetailMode)
{
    m_state = createState();
    m_state->build();
}

MyProjectPageState *MyProjectPage::createState()
{
    return new MyProjectPageState(this);
}

QWidget *MyProjectPage::makeProjectDetailPage(const Project &project)
{
    // In the frame, with "/Leak" highlighted in the menu.
    return new MyScaffold(new MyProjectDetailPage(project), routes::leak);
}

MyProjectPageState::MyProjectPageState(MyProjectPage *widget) : QObject(widget), m_widget(widget)
{
    m_refresh = new RefreshController(this);
    m_scroll = new QScrollArea(widget);
}

void MyProjectPageState::setHintDurationForTesting(int milliseconds)
{
    hintDurationMs = milliseconds;
}

void MyProjectPageState::build()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    m_title = new QLabel(QStringLiteral("Project"), content);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    column->addWidget(m_title);

    m_hint = new QLabel(QStringLiteral("Please select Project to see leak details"), content);
    QFont hintFont = m_hint->font();
    hintFont.setBold(true);
    m_hint->setFont(hintFont);
    m_hint->setVisible(false);
    column->addWidget(m_hint);

    // Alt+I presses it from the keyboard.
    m_import = new QPushButton(QStringLiteral("&Import Project"), content);
    m_import->setAccessibleName(QStringLiteral("Import Project"));
    m_import->setCursor(Qt::PointingHandCursor);
    theme::styleAccentButton(m_import);
    connect(m_import, &QPushButton::clicked, this, [this] { flows::detach(importProjectPressed()); });
    column->addWidget(m_import, 0, Qt::AlignLeft);

    m_counter = new QLabel(content);
    column->addWidget(m_counter);

    m_model = new ProjectTableModel(this);
    m_table = new ProjectTable(m_model, m_refresh, content);
    column->addWidget(m_table);
    column->addStretch();
    // Tab goes from "Import Project" to the table.
    QWidget::setTabOrder(m_import, m_table->mainView());

    connect(m_table, &ProjectTable::firstColumnRowPainted, this, [this](int row) {
        if (markBuilt(m_firstColumnBuilt, row, m_model->rowCount()))
            _generateProjectFirstColumnRow(row);
    });
    connect(m_table, &ProjectTable::rightHandSideRowPainted, this, [this](int row) {
        if (markBuilt(m_rightHandSideBuilt, row, m_model->rowCount()))
            _generateProjectRightHandSideColumnRow(row);
    });
    connect(m_table, &ProjectTable::openRequested, this, [this](int row) {
        if (const Project *project = m_model->projectAt(row))
            openProject(*project);
    });
    connect(m_table, &ProjectTable::deleteRequested, this, [this](int row) {
        if (const Project *project = m_model->projectAt(row))
            flows::detach(deleteProjectPressed(*project));
    });

    m_scroll->setWidget(content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->installEventFilter(this);

    auto *layout = new QVBoxLayout(m_widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    connect(&stores::get<ProjectState>(), &Store::changed, this, &MyProjectPageState::projectsChanged);
    connect(&stores::get<LeakState>(), &Store::changed, this, &MyProjectPageState::leaksChanged);
    projectsChanged();
}

bool MyProjectPageState::eventFilter(QObject *watched, QEvent *event)
{
    // The table is as high as the visible part of the page.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        m_table->setFixedHeight(qMax(m_scroll->viewport()->height(), 200));
    return QObject::eventFilter(watched, event);
}

void MyProjectPageState::projectsChanged()
{
    m_counter->setText(_getProjectNum());
    m_firstColumnBuilt.clear();
    m_rightHandSideBuilt.clear();
    restartHint();
}

void MyProjectPageState::leaksChanged()
{
    m_rightHandSideBuilt.clear();
}

QString MyProjectPageState::_getProjectNum()
{
    console::print(QStringLiteral("====get project num ===="));
    return QStringLiteral("Total Projects: ")
           + QString::number(stores::get<ProjectState>().projectList().size());
}

void MyProjectPageState::_generateProjectFirstColumnRow(int index)
{
    console::print(QStringLiteral("index : ") + QString::number(index));
}

void MyProjectPageState::_generateProjectRightHandSideColumnRow(int index)
{
    console::print(QStringLiteral("----- get project Leak Num -------"));
    console::print(QStringLiteral("index: ") + QString::number(index));
    console::print(QStringLiteral("project list length: ")
                   + QString::number(stores::get<ProjectState>().projectList().size()));
    console::print(QStringLiteral("-----------------------------------"));
}

QCoro::Task<QString> MyProjectPageState::furtureString()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(hintDurationMs));
    co_return QStringLiteral("Furture string");
}

void MyProjectPageState::restartHint()
{
    if (!m_widget->leakDetailMode)
        return;
    m_hint->setVisible(true);
    flows::detach(hideHintAfterFuture(++m_hintGeneration));
}

QCoro::Task<> MyProjectPageState::hideHintAfterFuture(int generation)
{
    QPointer<MyProjectPageState> self(this);
    co_await furtureString();
    // A later rebuild made a new future; only the newest one hides the hint.
    if (self && self->m_hintGeneration == generation)
        self->m_hint->setVisible(false);
}

void MyProjectPageState::_showProgressDialog(const QString &text)
{
    platform::showProgress(text);
}

QCoro::Task<> MyProjectPageState::importProjectPressed()
{
    _showProgressDialog(QStringLiteral("Import project ..."));
    QString failure;
    try {
        co_await _importProject();
    } catch (const std::exception &error) {
        failure = platform::errorText(error);
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    platform::closeTopMostDialog();
    if (!failure.isEmpty()) {
        co_await platform::showError(QStringLiteral("Import exception; "), QStringLiteral("import Project error"), failure);
    }
}

QCoro::Task<> MyProjectPageState::deleteProjectPressed(Project project)
{
    _showProgressDialog(QStringLiteral("Delete project ..."));
    QString result;
    QString failure;
    try {
        result = co_await _deleteProject(std::move(project));
    } catch (const std::exception &error) {
        failure = platform::errorText(error);
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (failure.isEmpty())
        console::print(QStringLiteral("Delete project return: ") + result);
    platform::closeTopMostDialog();
    if (!failure.isEmpty()) {
        co_await platform::showError(QStringLiteral("Delete project exception:"), QStringLiteral("Delete project error"), failure);
    }
}

void MyProjectPageState::openProject(const Project &project)
{
    if (Navigator *navigator = Navigator::of(m_widget))
        navigator->push(MyProjectPage::makeProjectDetailPage(project));
}
