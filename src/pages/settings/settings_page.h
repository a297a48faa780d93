#pragma once

#include "data/database_location.h"

#include <QCoro/QCoroTask>

#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The content of "/Settings". Its section "Database" chooses where the data
// lives from the next start on: this computer's vxr.db or a team's PostgreSQL
// server (host, port, database, user, TLS mode; never a password). "Test
// connection" tries the entered server at once; "Save" writes the choice to
// vxr.ini. While VXR_DATABASE_URL is set, the variable decides and the
// section only shows it. On a run that uses the team server, "Copy to team
// server" copies the projects of this computer's vxr.db there.
class SettingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsPage(QWidget *parent = nullptr);

    // The choice as entered (the port as typed, 0 when it is no number).
    database_location::Choice enteredChoice() const;
    // What is wrong with the entered team server, one sentence each; empty
    // when it can be used.
    QStringList problems() const;

    // "Test connection": connects to the entered server in a progress dialog
    // and says how it went; asks for the password when the server wants one.
    QCoro::Task<> testConnection();
    // "Save": checks the entries, writes the choice and says when it counts.
    QCoro::Task<> save();

    // "Copy to team server": asks, copies this computer's projects to the
    // team server of the run under a progress dialog (state/server_copy.h)
    // and says what was copied and kept, or what failed and what to do.
    QCoro::Task<> copyToServer();

    // Fills the controls from the saved choice.
    void load();

    QRadioButton *thisComputerButton() const { return m_thisComputer; }
    QRadioButton *teamServerButton() const { return m_teamServer; }
    QLineEdit *hostField() const { return m_host; }
    QLineEdit *portField() const { return m_port; }
    QLineEdit *databaseField() const { return m_database; }
    QLineEdit *userField() const { return m_user; }
    QComboBox *sslModeBox() const { return m_sslMode; }
    QPushButton *testButton() const { return m_test; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *copyButton() const { return m_copy; }
    // The line saying which database this run uses.
    QLabel *inUseLabel() const { return m_inUse; }

private:
    void makeWidgets();
    void updateEnabled();
    // Counts this computer's projects again and says what the copy would do.
    void updateCopy();

    QLabel *m_inUse = nullptr;
    QLabel *m_environment = nullptr;
    QRadioButton *m_thisComputer = nullptr;
    QRadioButton *m_teamServer = nullptr;
    QLineEdit *m_host = nullptr;
    QLineEdit *m_port = nullptr;
    QLineEdit *m_database = nullptr;
    QLineEdit *m_user = nullptr;
    QComboBox *m_sslMode = nullptr;
    QList<QWidget *> m_serverControls;
    QPushButton *m_test = nullptr;
    QPushButton *m_save = nullptr;
    QLabel *m_copyText = nullptr;
    QPushButton *m_copy = nullptr;
    int m_localProjects = 0;
    bool m_testing = false;
    bool m_copying = false;
};
