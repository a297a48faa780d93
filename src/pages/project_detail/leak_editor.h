#pragma once

#include "models/leak.h"
#include "models/leak_repair.h"
#include "models/project.h"

#include <QStringList>
#include <QWidget>

#include <optional>

class MemoButton;
class PictureView;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class TextFormField;

// The editor of one leak on the project detail page: print box, tag, location,
// group and note fields, the values in the project's units, the repair state
// with its date and comment, two pictures and two memo buttons. Typed text
// stays in the fields until saved or the page is left; the repair fields take
// the stored repair again whenever it changes (a work list read back).
class LeakEditor : public QWidget
{
    Q_OBJECT

public:
    static constexpr int pictureWidth = 260;

    explicit LeakEditor(const QString &leakId, QWidget *parent = nullptr);

    // Shows the leak's values in the project's units. The text fields take
    // the leak's texts when first shown, and later while nobody typed in them
    // (another computer's change then shows); typed texts are kept. `version`
    // is the stored row's (see LeakState::versionOf).
    void display(const Leak &leak, const LeakRepair &repair, const Project &project, const QString &storageFolder,
                 bool printed, const QString &version = {});
    // The version of the leak whose texts the fields were filled with: a save
    // expects the stored leak to be still that one.
    QString shownVersion() const { return m_filledVersion; }
    // After a save: the fields hold the stored leak of `version`.
    void saved(const Leak &leak, const QString &version);
    // The next display() fills the fields again, dropping what was typed.
    void dropEdits() { m_filledFrom.reset(); }

    QString leakId() const { return m_id; }
    TextFormField *locationField() const { return m_location; }
    TextFormField *groupField() const { return m_group; }
    TextFormField *noteField() const { return m_note; }
    QCheckBox *printBox() const { return m_print; }
    QComboBox *repairStateBox() const { return m_repairState; }
    QDateEdit *repairDateEdit() const { return m_repairDate; }
    TextFormField *repairCommentField() const { return m_repairComment; }
    // The repair as the fields hold it.
    LeakRepair repair() const;
    QPushButton *saveButton() const { return m_save; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *generateButton() const { return m_generate; }
    PictureView *picture(int index) const { return index == 1 ? m_picture1 : m_picture2; }
    MemoButton *memo(int index) const { return index == 1 ? m_memo1 : m_memo2; }
    // The value shown beside a label of the values table ("Distance:", ...).
    QString value(const QString &label) const;
    QString tagText() const;

Q_SIGNALS:
    void printToggled(const QString &leakId, bool printed);
    void saveRequested(const QString &leakId);
    void deleteRequested(const QString &leakId);
    void generateRequested();

private:
    QString m_id;
    std::optional<Leak> m_filledFrom; // the leak whose texts filled the fields
    QString m_filledVersion;
    std::optional<Leak> m_shown;  // what display() showed last
    QStringList m_shownUnits;
    std::optional<LeakRepair> m_shownRepair;
    QComboBox *m_repairState = nullptr;
    QDateEdit *m_repairDate = nullptr;
    TextFormField *m_repairComment = nullptr;
    QCheckBox *m_print = nullptr;
    QLabel *m_tag = nullptr;
    QPushButton *m_generate = nullptr;
    TextFormField *m_location = nullptr;
    TextFormField *m_group = nullptr;
    TextFormField *m_note = nullptr;
    QList<QPair<QString, QLabel *>> m_values;
    QPushButton *m_save = nullptr;
    QPushButton *m_delete = nullptr;
    PictureView *m_picture1 = nullptr;
    PictureView *m_picture2 = nullptr;
    MemoButton *m_memo1 = nullptr;
    MemoButton *m_memo2 = nullptr;
};
