/*
 * Builds the form of one leak, fills it from stored data and reports button presses as signals;
 * the receiver does the storing. The constructor makes the widgets once, and display() then runs
 * at each build. It updates the form in independent parts, each against its own memory: the repair
 * against m_shownRepair, the three texts against m_filledFrom, the values table against m_shown
 * and m_shownUnits. A save reads the fields and shownVersion(), then calls saved() so that the
 * next display() compares with what was stored.
 */
#include "pages/project_detail/leak_editor.h"

#include "my_app/keyboard.h"
#include "pages/project_detail/memo_button.h"
#include "pages/project_detail/picture_view.h"
#include "pages/widgets/text_form_field.h"
#include "utils/number_text.h"
#include "utils/utils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QSignalBlocker>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// display() fills the table by position, so entry i here must match entry i of its values list:
// "Pressure:" is 1 in both. A label added only here would make that loop read past the end of the
// values.
const QStringList valueLabels = {
    QStringLiteral("Distance:"),      QStringLiteral("Pressure:"),        QStringLiteral("Sound Level:"),
    QStringLiteral("Leakage Grade:"), QStringLiteral("Calculate Loss:"),  QStringLiteral("Calculate Costs:"),
    QStringLiteral("Leak Created Time:"), QStringLiteral("Last Updated Time:"),
};

QPushButton *button(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setAccessibleName(text);
    return b;
}

// A stamp that the formatter throws on gives an empty text, so one bad stamp leaves its own label
// blank and the rest of display() still runs.
QString dateTimeOf(const QString &stamp)
{
    try {
        return Utils::formatDateFromSecondFromEpoch(stamp).left(19);
    } catch (const std::exception &) {
        return QString();
    }
}

// The repair date's blank: the day before the earliest a repair may carry,
// which the field shows as "no date".
QDate noDate()
{
    return LeakRepair::earliestDay().addDays(-1);
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAccessibleName(text);
    return label;
}

} // namespace

LeakEditor::LeakEditor(const QString &leakId, QWidget *parent) : QWidget(parent), m_id(leakId)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 8, 0, 0);
    auto *columns = new QHBoxLayout;
    outer->addLayout(columns);
    // The thin line that closes every editor.
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    outer->addWidget(line);
    columns->setSpacing(16);

    auto *left = new QVBoxLayout;
    auto *head = new QHBoxLayout;
    m_print = new QCheckBox(this);
    m_print->setAccessibleName(QStringLiteral("Select to print"));
    m_tag = new QLabel(this);
    m_generate = button(QStringLiteral("Generate PDF"), this);
    head->addWidget(m_print);
    head->addWidget(m_tag, 1);
    head->addWidget(m_generate);
    left->addLayout(head);

    m_location = new TextFormField(QStringLiteral("Location:"), 34, this);
    m_group = new TextFormField(QStringLiteral("Group:"), 34, this);
    left->addWidget(m_location);
    left->addWidget(m_group);

    auto *table = new QGridLayout;
    table->setHorizontalSpacing(12);
    table->setVerticalSpacing(2);
    for (int row = 0; row < valueLabels.size(); ++row) {
        table->addWidget(caption(valueLabels[row], this), row, 0, Qt::AlignLeft);
        auto *value = new QLabel(this);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->addWidget(value, row, 1, Qt::AlignRight);
        m_values.append({valueLabels[row], value});
    }
    left->addLayout(table);

    m_note = new TextFormField(QStringLiteral("Note:"), 100, this);
    m_note->setMaxLines(2);
    left->addWidget(m_note);

    // The repair: state, day (blank until one is set) and comment.
    auto *repairRow = new QHBoxLayout;
    QLabel *repairCaption = caption(QStringLiteral("Repair:"), this);
    repairRow->addWidget(repairCaption);
    m_repairState = new QComboBox(this);
    // Screen readers name a combo box by its current entry; the label and the
    // description say what it is.
    m_repairState->setAccessibleName(QStringLiteral("Repair state"));
    m_repairState->setAccessibleDescription(QStringLiteral("Repair state"));
    repairCaption->setBuddy(m_repairState);
    // The state's number travels as item data. display() finds the entry by it and repair() reads
    // it back, so the order of the entries carries no meaning.
    for (const auto state : {LeakRepair::State::Open, LeakRepair::State::Repaired, LeakRepair::State::Verified})
        m_repairState->addItem(LeakRepair::nameOf(state), int(state));
    repairRow->addWidget(m_repairState);
    m_repairDate = new QDateEdit(this);
    m_repairDate->setAccessibleName(QStringLiteral("Repair date"));
    m_repairDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_repairDate->setCalendarPopup(true);
    // QDateEdit shows its special text only at the minimum date, so the blank has to be the
    // minimum itself. Were the earliest day 2000-01-01, the minimum would be 1999-12-31, and that
    // day reads "no date".
    m_repairDate->setMinimumDate(noDate());
    m_repairDate->setMaximumDate(LeakRepair::latestDay(QDate::currentDate()));
    m_repairDate->setSpecialValueText(QStringLiteral("no date"));
    m_repairDate->setDate(noDate());
    repairRow->addWidget(m_repairDate);
    repairRow->addStretch();
    left->addLayout(repairRow);
    m_repairComment = new TextFormField(QStringLiteral("Repair comment:"), 100, this);
    left->addWidget(m_repairComment);
    // A leak marked repaired or verified gets today's date unless it has one;
    // a leak set back to open keeps no date.
    connect(m_repairState, &QComboBox::currentIndexChanged, this, [this] {
        // Going from repaired to verified leaves the date alone, since it is no longer noDate().
        // Connected after the entries were added, so adding the first one does not run this.
        if (m_repairState->currentData().toInt() == int(LeakRepair::State::Open))
            m_repairDate->setDate(noDate());
        else if (m_repairDate->date() == noDate())
            m_repairDate->setDate(QDate::currentDate());
    });

    auto *buttons = new QHBoxLayout;
    m_save = button(QStringLiteral("Save"), this);
    m_delete = button(QStringLiteral("Delete"), this);
    buttons->addWidget(m_save);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    left->addLayout(buttons);
    left->addStretch();

    // The pointers are taken by reference: the calls below set m_picture1, m_memo1 and their
    // second pair through them.
    auto mediaColumn = [this](int index, PictureView *&picture, MemoButton *&memo) {
        auto *column = new QVBoxLayout;
        column->addWidget(caption(QStringLiteral("Picture %1").arg(index), this));
        picture = new PictureView(pictureWidth, this);
        column->addWidget(picture);
        column->addWidget(caption(QStringLiteral("Memo %1").arg(index), this));
        memo = new MemoButton(QStringLiteral("Memo %1").arg(index), this);
        column->addWidget(memo, 0, Qt::AlignLeft);
        column->addStretch();
        return column;
    };
    columns->addLayout(left, 1);
    columns->addLayout(mediaColumn(1, m_picture1, m_memo1), 1);
    columns->addLayout(mediaColumn(2, m_picture2, m_memo2), 1);

    // toggled, not clicked: assistive technology toggles without a click. The
    // page's own changes are made with the signal blocked.
    connect(m_print, &QCheckBox::toggled, this, [this](bool checked) { emit printToggled(m_id, checked); });
    connect(m_save, &QPushButton::clicked, this, [this] { emit saveRequested(m_id); });
    connect(m_delete, &QPushButton::clicked, this, [this] { emit deleteRequested(m_id); });
    connect(m_generate, &QPushButton::clicked, this, &LeakEditor::generateRequested);
    // The shortcut is limited to focus inside this editor. The page holds many editors, and with a
    // wider scope they would all claim the same keys.
    keyboard::saveShortcut(this, m_save, Qt::WidgetWithChildrenShortcut);
}

// Leaves the fields alone and only moves the point of comparison. Text typed while the save was
// running differs from `leak`, so the next display() still treats it as typed and keeps it.
void LeakEditor::saved(const Leak &leak, const QString &version)
{
    m_filledFrom = leak;
    m_filledVersion = version;
}

void LeakEditor::display(const Leak &leak, const LeakRepair &repair, const Project &project,
                         const QString &storageFolder, bool printed, const QString &version)
{
    // Compared with the last stored repair, not with the fields, so an unsaved choice survives
    // builds until the stored repair changes. The state box is silenced because its handler would
    // give a repaired leak stored without a date today's date.
    if (!m_shownRepair || *m_shownRepair != repair) {
        m_shownRepair = repair;
        const QSignalBlocker quiet(m_repairState);
        m_repairState->setCurrentIndex(m_repairState->findData(int(repair.state)));
        m_repairDate->setDate(repair.date.isValid() && repair.date > noDate() ? repair.date : noDate());
        m_repairComment->setText(repair.comment);
    }
    // The three texts count as one: typing in any of them keeps them all, and keeps
    // m_filledVersion too. Say the location was filled with "A" and the store now has "B": an
    // untouched field turns to "B", while a typed "C" stays with the older version, so that a save
    // can notice the change.
    const bool untouched = !m_filledFrom
                           || (m_location->text() == m_filledFrom->location && m_group->text() == m_filledFrom->grp
                               && m_note->text() == m_filledFrom->note);
    if (untouched) {
        if (m_location->text() != leak.location)
            m_location->setText(leak.location);
        if (m_group->text() != leak.grp)
            m_group->setText(leak.grp);
        if (m_note->text() != leak.note)
            m_note->setText(leak.note);
        m_filledFrom = leak;
        m_filledVersion = version;
    }
    {
        const QSignalBlocker quiet(m_print);
        m_print->setChecked(printed);
    }
    // The files are looked at on every build (a test for existence, no
    // decoding): a memo or picture removed while the page is open is shown so
    // at the next build, whatever caused it.
    m_picture1->setPath(storageFolder + leak.image1_url);
    m_picture2->setPath(storageFolder + leak.image2_url);
    m_memo1->setPath(storageFolder + leak.voice1_url);
    m_memo2->setPath(storageFolder + leak.voice2_url);

    const QStringList units = {project.distance_unit, project.pressure_unit, project.flow_unit,
                               project.currency_unit};
    // The units belong to the project, so a changed unit has to redraw the values even when the
    // leak is equal.
    if (m_shown && *m_shown == leak && m_shownUnits == units)
        return; // nothing else on it changed
    m_shown = leak;
    m_shownUnits = units;
    m_tag->setText(QStringLiteral("Tag: ") + leak.tag);

    const QStringList values = {
        numtext::fixed(leak.distance, 0) + QLatin1Char(' ') + project.distance_unit,
        numtext::fixed(leak.pressure, 1) + QLatin1Char(' ') + project.pressure_unit,
        numtext::shortest(leak.sound_level) + QStringLiteral(" dB"),
        QString::number(leak.leakage_grade),
        numtext::fixed(leak.calculate_loss, 2) + QLatin1Char(' ') + project.flow_unit,
        numtext::fixed(leak.calculate_costs, 0) + QLatin1Char(' ') + project.currency_unit + QStringLiteral("/year"),
        dateTimeOf(leak.create_at),
        dateTimeOf(leak.update_at),
    };
    for (int i = 0; i < m_values.size(); ++i)
        m_values[i].second->setText(values[i]);
}

// The label must match in full, colon included: "Distance:" finds its row, "Distance" gives an
// empty string.
QString LeakEditor::value(const QString &label) const
{
    for (const auto &[name, value] : m_values) {
        if (name == label)
            return value->text();
    }
    return QString();
}

// A blank date field leaves repair.date at its default, so the placeholder day never leaves the
// editor. The result goes through normalised() last, once all three parts are set.
LeakRepair LeakEditor::repair() const
{
    LeakRepair repair;
    repair.state = LeakRepair::State(m_repairState->currentData().toInt());
    if (m_repairDate->date() != noDate())
        repair.date = m_repairDate->date();
    repair.comment = m_repairComment->text();
    return repair.normalised();
}

QString LeakEditor::tagText() const
{
    return m_tag->text();
}
