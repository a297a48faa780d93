#pragma once

#include "models/leak.h"
#include "models/project.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QList>
#include <QWidget>

#include <vector>

class LeakEditor;
class LeakSlot;
class QCheckBox;
class QVBoxLayout;
class ViewportScrollArea;

// The "Leak List" of the detail page: the box "Select to print(all leaks)" and
// one place per leak, in list order, that gets its editor once it scrolls into
// view of the page's scroll area. The section keeps the print selection, and
// saves and deletes a leak from its editor. Tab goes through the editors in list
// order, making the one it reaches.
class LeakListSection : public QWidget
{
    Q_OBJECT

public:
    // `scroll` is the page's scroll area that the section sits in.
    LeakListSection(ViewportScrollArea *scroll, QWidget *parent = nullptr);

    // Whether each leak goes into the report; `all` is the all-box.
    struct PrintSelection
    {
        bool all = true;
        QHash<QString, bool> entries; // by leak id
    };

    // Gives every leak without a print entry one equal to the all-box; entries
    // that exist stay as they are.
    void addPrintEntries(const std::vector<Leak> &leaks);
    // Shows the leaks of a build: places for new leaks, none for gone ones, and
    // the leak in each editor made so far.
    void load(const Project &project, const std::vector<Leak> &leaks, const QString &storageFolder);
    const PrintSelection &values() const { return m_print; }

    void setPrintAll(bool printAll);
    void setLeakPrinted(const QString &leakId, bool printed);
    // The leaks whose print entry is true, in list order.
    std::vector<Leak> selectedLeaks(const std::vector<Leak> &leaks) const;

    // The flows of an editor's Save and Delete.
    QCoro::Task<> saveLeak(QString leakId);
    QCoro::Task<> deleteLeak(QString leakId);

    QCheckBox *printAllBox() const { return m_printAllBox; }
    // The editor of a leak of the list, made now if it was not in view yet.
    LeakEditor *editor(const QString &leakId);
    // Every leak's editor in list order (all are made).
    QList<LeakEditor *> editors();
    // The editors made so far (those that came into view).
    int editorCount() const { return int(m_editors.size()); }

Q_SIGNALS:
    // An editor's "Generate PDF".
    void generateRequested();

protected:
    bool focusNextPrevChild(bool next) override;

private:
    LeakEditor *ensureEditor(const QString &leakId);
    void placeInTabOrder(LeakEditor *editor, int index);
    void scheduleEditorsInView();
    void makeEditorsInView();

    ViewportScrollArea *m_scroll;
    Project m_project;
    std::vector<Leak> m_leaks;
    QString m_folder;
    PrintSelection m_print;
    QHash<QString, QString> m_editedLocations, m_editedGroups, m_editedNotes;

    QCheckBox *m_printAllBox = nullptr;
    QVBoxLayout *m_editorLayout = nullptr;
    QHash<QString, LeakSlot *> m_slots;     // one per leak of the list
    QHash<QString, LeakEditor *> m_editors; // the editors made so far
    QHash<QString, int> m_leakIndex;        // leak id -> index in m_leaks
    int m_editorHeight = 550;
    bool m_editorsQueued = false;
};
