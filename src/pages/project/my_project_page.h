#pragma once

#include "models/project.h"

#include <QCoro/QCoroTask>

#include <QObject>
#include <QWidget>

#include <vector>

class MyProjectPage;
class ProjectTable;
class ProjectTableFilter;
class ProjectTableModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class RefreshController;

// The state of the project table page: its controllers, the widgets it built,
// and the page's operations (import, deletion, opening a project). Every cell is
// read from the stores when it is shown; the state keeps no copy of the data.
class MyProjectPageState : public QObject
{
    Q_OBJECT

public:
    explicit MyProjectPageState(MyProjectPage *widget);

    MyProjectPage *widget() const { return m_widget; }

    // Builds the page into its widget; runs once.
    void build();

    // "Total Projects: " and the number of projects, while searching the number
    // shown "of" all; prints its line.
    QString _getProjectNum();
    // The row diagnostics, printed when a row is first shown after a rebuild.
    void _generateProjectFirstColumnRow(int index);
    void _generateProjectRightHandSideColumnRow(int index);

    // Completes after the hint time (5 seconds) with "Furture string".
    static QCoro::Task<QString> furtureString();

    // Opens the modal progress dialog titled `text`; its opener closes it as the
    // top-most dialog.
    void _showProgressDialog(const QString &text);

    // One import of a survey folder, from the folder chooser to its last dialog.
    QCoro::Task<> _importProject();
    // Asks for confirmation and deletes the project with everything that belongs
    // to it; "Cancel" when not confirmed, otherwise "Done".
    QCoro::Task<QString> _deleteProject(Project project);

    // What the page's buttons do: the progress dialog around the flow above.
    QCoro::Task<> importProjectPressed();
    QCoro::Task<> deleteProjectPressed(Project project);
    // Pushes the detail page of the row's project.
    void openProject(const Project &project);

    RefreshController *refreshController() const { return m_refresh; }
    QScrollArea *scrollController() const { return m_scroll; }

    QLabel *titleLabel() const { return m_title; }
    QLabel *hintLabel() const { return m_hint; }
    QPushButton *importButton() const { return m_import; }
    QLabel *counterLabel() const { return m_counter; }
    QLineEdit *searchField() const { return m_search; }
    ProjectTable *table() const { return m_table; }
    // The rows as shown (searched and sorted); their project with projectAt.
    ProjectTableFilter *model() const { return m_filter; }

    // How long the leak-detail hint stays (5 seconds); tests shorten it.
    static void setHintDurationForTesting(int milliseconds);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void projectsChanged();
    void leaksChanged();
    void searchChanged(const QString &text);
    void rowsShownChanged();
    void restartHint();
    QCoro::Task<> hideHintAfterFuture(int generation);

    MyProjectPage *m_widget = nullptr;
    RefreshController *m_refresh = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_import = nullptr;
    QLabel *m_counter = nullptr;
    QLineEdit *m_search = nullptr;
    ProjectTable *m_table = nullptr;
    ProjectTableModel *m_model = nullptr;
    ProjectTableFilter *m_filter = nullptr;
    int m_hintGeneration = 0;
    // Rows whose cells were shown since the last rebuild of their part.
    std::vector<bool> m_firstColumnBuilt;
    std::vector<bool> m_rightHandSideBuilt;
};

// The project table page: the title, the leak-detail hint, "Import Project",
// the project counter, the search field and the table of all projects. The
// table fills the rest of the page, so only the table scrolls.
class MyProjectPage : public QWidget
{
    Q_OBJECT

public:
    explicit MyProjectPage(bool leakDetailMode, QWidget *parent = nullptr);

    const bool leakDetailMode;

    MyProjectPageState *state() const { return m_state; }

    // The page pushed by "Open Project" for a project.
    static QWidget *makeProjectDetailPage(const Project &project);

private:
    MyProjectPageState *createState();

    MyProjectPageState *m_state = nullptr;
};
