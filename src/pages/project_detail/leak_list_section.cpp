/*
 * Shows one slot per leak and builds the costly editors late. load() matches the slots to the
 * leaks of a build, then scheduleEditorsInView() queues a pass that gives editors to the slots
 * near the view; Tab and editor() get theirs through the same ensureEditor(). The slot, editor and
 * index maps are keyed by leak id and must change together, while the print entries outlive both
 * editors and loads. Saving is a coroutine that may be suspended while load() removes an editor,
 * so it finds the editor again by id after a wait instead of keeping the pointer.
 */
#include "pages/project_detail/leak_list_section.h"

#include "pages/project_detail/leak_editor.h"
#include "pages/project_detail/leak_slot.h"
#include "pages/widgets/changed_elsewhere.h"
#include "pages/widgets/section_widgets.h"
#include "pages/widgets/text_form_field.h"
#include "data/database.h"
#include "platform/platform.h"
#include "state/live_refresh.h"
#include "state/stores.h"
#include "utils/console.h"
#include "utils/detach.h"
#include "utils/utils.h"

#include <QApplication>
#include <QCheckBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

// `scroll` must not be null. It has room for one onViewChanged callback, which this section takes,
// so a second section on the same scroll area would silence the first.
LeakListSection::LeakListSection(ViewportScrollArea *scroll, QWidget *parent) : QWidget(parent), m_scroll(scroll)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_printAllBox = new QCheckBox(QStringLiteral("Select to print(all leaks)"), this);
    m_printAllBox->setAccessibleName(m_printAllBox->text());
    // toggled, not clicked: assistive technology toggles without a click.
    connect(m_printAllBox, &QCheckBox::toggled, this, &LeakListSection::setPrintAll);
    column->addWidget(m_printAllBox);
    column->addWidget(widgets::divider(this));
    m_editorLayout = new QVBoxLayout;
    m_editorLayout->setSpacing(0);
    column->addLayout(m_editorLayout);
    m_scroll->onViewChanged = [this] { scheduleEditorsInView(); };
}

// Runs before load() and selectedLeaks() at each build. Only missing ids are added, so a leak the
// user unticked stays unticked through later builds, while a new one starts with the state of the
// all-box.
void LeakListSection::addPrintEntries(const std::vector<Leak> &leaks)
{
    for (const Leak &leak : leaks) {
        if (!m_print.entries.contains(leak.id))
            m_print.entries.insert(leak.id, m_print.all);
    }
}

// Can run at any time while editors are open. Slots and editors are kept by leak id, so an editor
// whose leak is still in the list survives with its typed text, even when its position changes.
void LeakListSection::load(const Project &project, const std::vector<Leak> &leaks, const QString &storageFolder)
{
    m_project = project;
    m_leaks = leaks;
    m_folder = storageFolder;
    {
        // Without the blocker a changed tick would emit toggled and run setPrintAll(), which
        // overwrites every leak's own entry. The first load already shows this: the box starts
        // unticked while `all` starts true.
        const QSignalBlocker quiet(m_printAllBox);
        m_printAllBox->setChecked(m_print.all);
    }
    m_leakIndex.clear();
    for (size_t i = 0; i < m_leaks.size(); ++i)
        m_leakIndex.insert(m_leaks[i].id, int(i));
    // The slots of leaks that are gone leave first, so the pass below only has to add and reorder.
    // deleteLater() is used because this may run while a signal of that slot's editor is still
    // being handled. The editor is a child of the slot and goes with it, so its pointer must leave
    // m_editors here too.
    for (auto it = m_slots.begin(); it != m_slots.end();) {
        if (!m_leakIndex.contains(it.key())) {
            m_editorLayout->removeWidget(it.value());
            it.value()->deleteLater();
            m_editors.remove(it.key());
            it = m_slots.erase(it);
        } else {
            ++it;
        }
    }
    for (size_t i = 0; i < m_leaks.size(); ++i) {
        const Leak &leak = m_leaks[i];
        LeakSlot *slot = m_slots.value(leak.id);
        if (!slot) {
            slot = new LeakSlot(leak.id, m_editorHeight, this);
            slot->onShownEmpty = [this] { scheduleEditorsInView(); };
            m_slots.insert(leak.id, slot);
        }
        // Positions before i are already right, so a slot that is not at i is taken out and put in
        // there. From A, B, C to C, A, B only C moves: it goes to 0, and A and B then match at 1
        // and 2.
        QLayoutItem *item = m_editorLayout->itemAt(int(i));
        if (!item || item->widget() != slot) {
            m_editorLayout->removeWidget(slot);
            m_editorLayout->insertWidget(int(i), slot);
        }
        // Only the editors that exist are shown the leak; the others read it
        // when they come into view. An editor whose leak, units and print state
        // did not change is left alone.
        if (LeakEditor *editor = slot->editor())
            editor->display(leak, stores::get<LeakState>().repairOf(leak.id), m_project, m_folder,
                            m_print.entries.value(leak.id, m_print.all), stores::get<LeakState>().versionOf(leak.id));
    }
    // New or removed slots shift the others, so other leaks may be in view now although nobody
    // scrolled.
    scheduleEditorsInView();
}

// The one place where editors are made. It returns the existing editor if there is one, and null
// for an id that is not in the list. Calling it again for the same leak costs only a lookup.
LeakEditor *LeakListSection::ensureEditor(const QString &leakId)
{
    LeakSlot *slot = m_slots.value(leakId);
    if (!slot)
        return nullptr;
    if (LeakEditor *editor = slot->editor())
        return editor;
    const auto index = m_leakIndex.find(leakId);
    if (index == m_leakIndex.end())
        return nullptr;
    auto *editor = new LeakEditor(leakId, slot);
    connect(editor, &LeakEditor::printToggled, this, &LeakListSection::setLeakPrinted);
    connect(editor, &LeakEditor::saveRequested, this, [this](const QString &id) { flows::detach(saveLeak(id)); });
    connect(editor, &LeakEditor::deleteRequested, this, [this](const QString &id) { flows::detach(deleteLeak(id)); });
    connect(editor, &LeakEditor::generateRequested, this, &LeakListSection::generateRequested);
    // Filled before it goes into the slot, so the size hint read further down is that of an editor
    // with its content.
    editor->display(m_leaks[size_t(*index)], stores::get<LeakState>().repairOf(leakId), m_project, m_folder,
                    m_print.entries.value(leakId, m_print.all), stores::get<LeakState>().versionOf(leakId));
    slot->setEditor(editor);
    // Shown and laid out now rather than at the next turn of the event loop,
    // so that Tab can go to it at once and find its controls where they are.
    editor->show();
    slot->layout()->activate();
    m_editors.insert(leakId, editor);
    placeInTabOrder(editor, *index);
    const int height = editor->sizeHint().height();
    if (height > 0 && height != m_editorHeight) {
        // Empty slots take the height of a real editor, so the scroll bar tells
        // the truth and the slots in view are the ones that get editors.
        m_editorHeight = height;
        for (LeakSlot *other : std::as_const(m_slots))
            other->setPlaceholderHeight(height);
    }
    return editor;
}

// Scrolling and layout call this many times in a row; the flag folds those calls into one queued
// pass. Queuing also keeps editors from being made in the middle of a scroll, layout or paint
// event.
void LeakListSection::scheduleEditorsInView()
{
    if (m_editorsQueued)
        return;
    m_editorsQueued = true;
    QMetaObject::invokeMethod(this, &LeakListSection::makeEditorsInView, Qt::QueuedConnection);
}

void LeakListSection::makeEditorsInView()
{
    // Cleared before the work, so that a request made during this pass, such as the one at its
    // end, queues another pass instead of being dropped.
    m_editorsQueued = false;
    if (!m_scroll->isVisible() || m_slots.isEmpty())
        return;
    // What is in view and one screen further each way, so scrolling finds
    // editors ready.
    const QRect view = m_scroll->visibleContentRect();
    // With a view 800 high that starts at 2000, the wanted range is 1200 to 3599: one view height
    // above and one below.
    const QRect wanted = view.adjusted(0, -view.height(), 0, view.height());
    bool made = false;
    for (int i = 0; i < m_editorLayout->count(); ++i) {
        auto *slot = qobject_cast<LeakSlot *>(m_editorLayout->itemAt(i)->widget());
        if (!slot || slot->editor())
            continue;
        // Slot positions are mapped to the scroll area's content widget, because
        // visibleContentRect() is in those coordinates too.
        const QRect place(slot->mapTo(m_scroll->widget(), QPoint(0, 0)), slot->size());
        if (place.intersects(wanted)) {
            ensureEditor(slot->leakId());
            made = true;
        } else if (place.top() > wanted.bottom()) {
            // The slots stand below each other in layout order, so once one starts below the
            // wanted range the rest do too.
            break;
        }
    }
    // The repeats come to an end: another pass is queued only after one that found an empty slot
    // in range to fill.
    if (made) {
        // The new editors may have moved what follows them: look again once
        // the layout has settled.
        scheduleEditorsInView();
    }
}

// Editors are made in the order they scroll into view, and Qt puts a new
// widget last in the Tab order: the controls of an editor go after those of
// the nearest editor above it made so far (or after the all-box).
void LeakListSection::placeInTabOrder(LeakEditor *editor, int index)
{
    // Ends up as the last Tab stop before the new editor. With editors at 0 and 5, a new one at 3
    // looks at 2, 1 and 0 and goes after the last control of 0, which leaves 5 behind it.
    QWidget *previous = m_printAllBox;
    for (int i = index - 1; i >= 0; --i) {
        if (LeakEditor *above = m_editors.value(m_leaks[size_t(i)].id)) {
            for (QWidget *w = above->nextInFocusChain(); above->isAncestorOf(w); w = w->nextInFocusChain())
                if (w->focusPolicy() & Qt::TabFocus)
                    previous = w;
            break;
        }
    }
    // Collected before anything is moved, because setTabOrder() changes the very focus chain this
    // loop walks. Widgets with a focus proxy are left out, as they pass the focus on to another
    // widget.
    QList<QWidget *> controls;
    for (QWidget *w = editor->nextInFocusChain(); editor->isAncestorOf(w); w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            controls << w;
    for (QWidget *control : std::as_const(controls)) {
        QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

// Tab reaches leaks that have not come into view yet: the editor of the leak
// that the focus goes to is made first.
bool LeakListSection::focusNextPrevChild(bool next)
{
    QWidget *focus = QApplication::focusWidget();
    int at = -1; // the all-box, before the first leak
    if (focus != m_printAllBox) {
        for (QWidget *w = focus; w && w != this; w = w->parentWidget()) {
            if (auto *slot = qobject_cast<LeakSlot *>(w)) {
                at = m_leakIndex.value(slot->leakId(), -1);
                break;
            }
        }
    }
    // From the all-box, at is -1 and Tab makes leak 0. From leak 4, Tab makes 5 and Shift+Tab
    // makes 3. This happens at each press, even if the focus then stays within the same editor,
    // since the neighbour must be in the chain before the base class picks the next widget.
    const int to = next ? at + 1 : at - 1;
    if ((focus == m_printAllBox || at >= 0) && to >= 0 && to < int(m_leaks.size()))
        ensureEditor(m_leaks[size_t(to)].id);
    return QWidget::focusNextPrevChild(next);
}

LeakEditor *LeakListSection::editor(const QString &leakId)
{
    return ensureEditor(leakId);
}

// Builds an editor for each slot still empty, so on a long list this gives up what the late
// building saves.
QList<LeakEditor *> LeakListSection::editors()
{
    QList<LeakEditor *> ordered;
    for (int i = 0; i < m_editorLayout->count(); ++i) {
        if (auto *slot = qobject_cast<LeakSlot *>(m_editorLayout->itemAt(i)->widget()))
            ordered << ensureEditor(slot->leakId());
    }
    return ordered;
}

// Overwrites the choice of each listed leak. Editors not made yet need nothing here: they read
// their entry when ensureEditor() fills them.
void LeakListSection::setPrintAll(bool printAll)
{
    m_print.all = printAll;
    for (const Leak &leak : m_leaks)
        m_print.entries[leak.id] = printAll;
    // The call may come from code as well as from the box, so the box is brought in line here,
    // quietly, to keep this function from running again.
    const QSignalBlocker quiet(m_printAllBox);
    m_printAllBox->setChecked(printAll);
    for (LeakEditor *editor : std::as_const(m_editors)) {
        const QSignalBlocker quietEditor(editor->printBox());
        editor->printBox()->setChecked(m_print.entries.value(editor->leakId(), printAll));
    }
}

// Changes one entry and leaves the all-box alone. If the box is ticked and one leak gets unticked,
// the box stays ticked and leaks that appear later still start as printed.
void LeakListSection::setLeakPrinted(const QString &leakId, bool printed)
{
    console::print(QStringLiteral("check value: ") + (printed ? QStringLiteral("true") : QStringLiteral("false")));
    m_print.entries[leakId] = printed;
    if (LeakEditor *editor = m_editors.value(leakId)) {
        const QSignalBlocker quiet(editor->printBox());
        editor->printBox()->setChecked(printed);
    }
}

std::vector<Leak> LeakListSection::selectedLeaks(const std::vector<Leak> &leaks) const
{
    std::vector<Leak> selected;
    for (const Leak &leak : leaks) {
        // A leak without an entry counts as not selected, whatever the all-box says, so
        // addPrintEntries() must have seen the leaks first.
        if (m_print.entries.value(leak.id, false))
            selected.push_back(leak);
    }
    return selected;
}

// Takes the id by value, because the coroutine goes on after the signal that passed it has
// returned. It does nothing for a leak whose editor was never made, as there is nothing typed to
// save.
QCoro::Task<> LeakListSection::saveLeak(QString leakId)
{
    LeakEditor *editor = m_editors.value(leakId);
    if (!editor)
        co_return;
    // The texts are copied before the first wait, so they can still be written if the editor is
    // removed while a question is open.
    m_editedLocations[leakId] = editor->locationField()->text();
    m_editedGroups[leakId] = editor->groupField()->text();
    m_editedNotes[leakId] = editor->noteField()->text();
    console::print(m_editedLocations[leakId]);
    console::print(m_editedGroups[leakId]);
    console::print(m_editedNotes[leakId]);

    LeakState &leaks = stores::get<LeakState>();
    // The stored leak the fields were filled from: on a team server a leak
    // another computer changed since is not overwritten unseen.
    QString expected = editor->shownVersion();
    changed_elsewhere::Save steps;
    steps.title = QStringLiteral("Save leak");
    steps.what = QStringLiteral("This leak");
    steps.write = [this, &leaks, &expected, leakId]() -> QCoro::Task<> {
        // Read from the store at each write, so values the form does not edit keep what is stored
        // now rather than what was stored when the editor was filled.
        auto leak = leaks.findLeakByID(leakId);
        if (!leak)
            throw std::runtime_error(QStringLiteral("Leak \"%1\" no longer exists").arg(leakId).toStdString());
        leak->location = m_editedLocations[leakId];
        leak->grp = m_editedGroups[leakId];
        leak->note = m_editedNotes[leakId];
        leak->update_at = Utils::nowSecondsStamp();
        // The repair is read from the fields at the time of writing, unlike the texts; if the
        // editor is gone, the stored repair is written back.
        LeakEditor *shown = m_editors.value(leakId);
        const LeakRepair repair = shown ? shown->repair() : leaks.repairOf(leakId);
        co_await leaks.updateLeakAndRepair(*leak, repair, expected);
        // Looked up again, since a load() during the wait may have removed the editor.
        if (LeakEditor *still = m_editors.value(leakId))
            still->saved(*leak, leaks.versionOf(leakId));
        console::print(QStringLiteral("Save leak completed"));
    };
    steps.reload = [leakId]() -> QCoro::Task<> {
        const QStringList ids{leakId};
        co_await live_refresh::reloadLeaks(ids);
    };
    // The edits are dropped before the store gives notice, because it is the next display() that
    // fills the fields again.
    steps.dropEdits = [this, &leaks, leakId] {
        if (LeakEditor *still = m_editors.value(leakId))
            still->dropEdits();
        leaks.nofity();
    };
    steps.takeStored = [&leaks, &expected, leakId] { expected = leaks.versionOf(leakId); };
    const changed_elsewhere::Result result = co_await changed_elsewhere::save(std::move(steps));
    if (result.outcome == changed_elsewhere::Outcome::Failed) {
        co_await platform::showError(QStringLiteral("Save leak exception: "), QStringLiteral("Save leak error"),
                                     result.error);
        co_return;
    }
    if (result.outcome != changed_elsewhere::Outcome::Saved)
        co_return; // reloaded, or the question closed: what was typed stays
    co_await platform::showOk(QStringLiteral("Save Leak"), QStringLiteral("Done !"));
}

QCoro::Task<> LeakListSection::deleteLeak(QString leakId)
{
    auto leak = stores::get<LeakState>().findLeakByID(leakId);
    if (!leak)
        co_return;
    console::print(QStringLiteral("Delete leak"));
    console::print(QStringLiteral("ask customer to confirm deleting leak"));
    QList<platform::DialogButton> buttons;
    buttons << platform::DialogButton(QStringLiteral("yes"), QStringLiteral("confirm"))
            << platform::DialogButton(QStringLiteral("cancel"), QStringLiteral("cancel"));
    // The leak was copied above, so its tag and the later delete do not depend on the list staying
    // the same while the question is open.
    const auto answer = co_await platform::showMessage(QStringLiteral("Delete leak: ") + leak->tag,
                                                       QStringLiteral("Are you sure to delete ?"), buttons);
    console::print(answer.value_or(QStringLiteral("null")));
    // An empty answer, as when no button was chosen, also differs from "confirm" and deletes
    // nothing.
    if (answer != QLatin1String("confirm"))
        co_return;

    // The error text is carried out of the handler because co_await is not allowed inside a catch
    // block.
    std::optional<QString> error;
    try {
        console::print(QStringLiteral("perform the real delete here"));
        co_await stores::get<LeakState>().deleteLeak(*leak);
        console::print(QStringLiteral("Delete leak completed"));
    } catch (const std::exception &e) {
        error = platform::errorText(e);
    }
    if (error) {
        co_await platform::showError(QStringLiteral("Delete leak exception: "), QStringLiteral("Delete leak error"),
                                     *error);
        co_return;
    }
    // The slot is not removed here; it goes when load() next runs with a list that lacks the leak.
    co_await platform::showOk(QStringLiteral("Delete leak"), QStringLiteral("Done !"));
}
