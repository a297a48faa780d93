// Platform services: the dialog stack (Qt overlays and the scriptable fake), the
// registry's defaults and the report's file opener behind it, file
// descriptions, the picture cache, detached flows and the form field's input
// rules.

#include "fake_services.h"
#include "test_env.h"
#include "wait_task.h"

#include "api/pdf_api.h"
#include "pages/widgets/text_form_field.h"
#include "platform/host_window.h"
#include "platform/platform.h"
#include "platform/qt_dialogs.h"
#include "platform/qt_services.h"
#include "utils/detach.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

using Answer = std::optional<QString>;

namespace {

// Starts a message dialog and keeps its outcome for the test to look at.
struct PendingMessage
{
    // Goes true only after the answer is stored, so a test that waits for it can read the answer
    // at once. It also tells a dialog that closed without an answer from one that is still open,
    // as both leave the answer empty.
    bool done = false;
    Answer answer;

    void start(platform::Dialogs &dialogs, const QString &title, const QString &content,
               const QList<platform::DialogButton> &buttons)
    {
        // The lambda captures nothing and takes all it needs as parameters. A coroutine copies its
        // parameters into its own frame, while captures would live in the lambda object, which is
        // gone once start() returns with the dialog still open. The two pointers are not kept
        // alive by this, so the PendingMessage has to outlive the dialog.
        auto run = [](PendingMessage *self, platform::Dialogs *d, QString t, QString c,
                      QList<platform::DialogButton> b) -> QCoro::Task<> {
            self->answer = co_await d->showMessage(t, c, b);
            self->done = true;
        };
        // The task is dropped on purpose: a QCoro task starts running at the call and goes on
        // without its handle. The dialog has therefore been asked for by the time start() returns,
        // and tests look for it without waiting.
        run(this, &dialogs, title, content, buttons);
    }
};

// In each pair the first string is the text on the button and the second is the answer it gives,
// so pressing "Ok" yields "confirm".
const QList<platform::DialogButton> kConfirmButtons = {{QStringLiteral("Ok"), QStringLiteral("confirm")},
                                                       {QStringLiteral("cancel"), QStringLiteral("cancel")}};

// Searches the whole tree below root by accessible name, which the tests expect to be the button's
// text as given, "&" included. Hidden buttons are passed over, and the result is null when nothing
// matches.
QAbstractButton *buttonNamed(QWidget *root, const QString &name)
{
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if (b->accessibleName() == name && b->isVisible())
            return b;
    return nullptr;
}

// Finds the overlay the user sees on top, or null when none is visible. Only direct children of
// the host are looked at, and the class is matched by its meta-object name.
QWidget *topOverlay(QWidget *host)
{
    QWidget *top = nullptr;
    // Qt keeps child widgets in stacking order and moves a raised one to the end, so the last
    // visible overlay found is the top one. The loop must not stop at the first match.
    for (QObject *child : host->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (w && w->isVisible() && w->inherits("platform::DialogOverlay"))
            top = w;
    }
    return top;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name without that ending. Renaming one of a pair without the other cuts the
// test off from its rows.
class TestPlatform : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this by name after each test and after each data row, also when a check failed
    // and left the test early.
    void cleanup();

    void fakeDialogs_scriptedAnswers_data();
    void fakeDialogs_scriptedAnswers();
    void fakeDialogs_unscriptedDialogStaysOpenUntilAnswered();
    void fakeDialogs_closeTopMostFollowsTheStack();

    void qtDialogs_buttonsAnswerAndTextsStayExact();
    void qtDialogs_longPathWrapsBetweenFoldersAndCopiesWhole();
    void qtDialogs_clickBesideOrEscapeCloseWithoutAnswer_data();
    void qtDialogs_clickBesideOrEscapeCloseWithoutAnswer();
    void qtDialogs_progressClosesOnlyByItsOpener();
    void qtDialogs_focusGoesBackWhereItWas_data();
    void qtDialogs_focusGoesBackWhereItWas();
    void qtDialogs_choiceAnswersWithTheItem_data();
    void qtDialogs_choiceAnswersWithTheItem();

    void qtFileChoosers_yieldWhatTheDialogChose();
    void registry_pluginServicesAreUnavailableUntilRegistered();
    void opensWithTheSystemsFileOpener();
    void pickedFile_describesTheFile();
    void pictureCache_scalesCachesAndForgets();
    void detach_reportsAnEscapedErrorOnTheConsole();

    void formField_limitsInput_data();
    void formField_limitsInput();
    void formField_limitsPastedText();
    void formField_multiLineKeepsTheMaximum();
    void formField_checksRunOnlyOnValidate();

private:
    QWidget *makeHost();
    // Owns the window that makeHost() hands out as a plain pointer. That pointer is good until
    // cleanup() or the next makeHost() call.
    std::unique_ptr<QWidget> m_host;
};

void TestPlatform::cleanup()
{
    // The order matters: services go back to their defaults and the platform lets go of the host
    // window before the widget is deleted, so nothing is left pointing at a destroyed window.
    platform::resetServices();
    platform::setHostWindow(nullptr);
    m_host.reset();
}

QWidget *TestPlatform::makeHost()
{
    m_host = std::make_unique<QWidget>();
    m_host->resize(800, 600);
    // The host has to be shown, since a child widget counts as visible only when its parents are,
    // and both topOverlay() and buttonNamed() skip what is not visible.
    m_host->show();
    platform::setHostWindow(m_host.get());
    return m_host.get();
}

void TestPlatform::fakeDialogs_scriptedAnswers_data()
{
    QTest::addColumn<QString>("script"); // button text, or empty for a click beside
    QTest::addColumn<Answer>("expected");
    QTest::newRow("Ok answers confirm") << QStringLiteral("Ok") << Answer(QStringLiteral("confirm"));
    QTest::newRow("cancel answers cancel") << QStringLiteral("cancel") << Answer(QStringLiteral("cancel"));
    // A default Answer holds no value at all, which is different from an Answer holding an empty
    // string. Here the empty script selects dismissNext() in the test.
    QTest::newRow("click beside answers nothing") << QString() << Answer();
}

void TestPlatform::fakeDialogs_scriptedAnswers()
{
    QFETCH(QString, script);
    QFETCH(Answer, expected);
    FakePlatform fakes;
    // The reaction is queued before the dialog opens, because waitTask() below returns only once
    // the dialog has been answered.
    if (script.isEmpty())
        fakes.dialogs->dismissNext();
    else
        fakes.dialogs->pressNext(script);

    const Answer answer = waitTask(platform::showMessage("Delete Logo file", "Are you sure to delete ?",
                                                               kConfirmButtons));
    QCOMPARE(answer, expected);
    // The fake still describes a message after it has closed, so its texts can be checked here
    // along with the cleared open flag.
    const auto shown = fakes.dialogs->lastMessage();
    QCOMPARE(shown.title, QStringLiteral("Delete Logo file"));
    QCOMPARE(shown.content, QStringLiteral("Are you sure to delete ?"));
    QCOMPARE(shown.buttons, QStringList({"Ok", "cancel"}));
    QVERIFY(!shown.open);
    QCOMPARE(fakes.dialogs->openCount(), 0);
}

void TestPlatform::fakeDialogs_unscriptedDialogStaysOpenUntilAnswered()
{
    FakePlatform fakes;
    PendingMessage pending;
    // A button given by a single string answers with its own text, which is why "Ok" is the
    // expected answer below.
    pending.start(platform::dialogs(), "import Project", "Done !", {"Ok"});
    // Gives the event loop a turn, so that a dialog which wrongly answered by itself would be
    // noticed by the next check.
    QCoreApplication::processEvents();
    QVERIFY(!pending.done);
    QCOMPARE(fakes.dialogs->openTitles(), QStringList{"import Project"});

    fakes.dialogs->press("Ok");
    QTRY_VERIFY(pending.done);
    QCOMPARE(pending.answer, Answer("Ok"));
    QCOMPARE(fakes.dialogs->openCount(), 0);
}

void TestPlatform::fakeDialogs_closeTopMostFollowsTheStack()
{
    FakePlatform fakes;
    platform::showProgress("Import project ...");
    PendingMessage pending;
    pending.start(platform::dialogs(), "Select import folder", "Cancel !", {"Ok"});
    QCOMPARE(fakes.dialogs->openTitles(), QStringList({"Import project ...", "Select import folder"}));
    // Depth counts the dialogs underneath: the progress dialog has 0 and the message above it has
    // 1.
    QCOMPARE(fakes.dialogs->shown().last().depth, 1);

    // A click beside leaves a progress dialog alone but closes the message on top.
    fakes.dialogs->clickBeside();
    QTRY_VERIFY(pending.done);
    QCOMPARE(pending.answer, Answer());
    // Now the progress dialog is the top one, so this second click has to change nothing.
    fakes.dialogs->clickBeside();
    QCOMPARE(fakes.dialogs->openTitles(), QStringList{"Import project ..."});

    // Closing the top-most dialog while a message is on top closes the message.
    pending = {};
    // The PendingMessage can be used again because its first run has finished; a run still waiting
    // would write its late answer into the new state.
    pending.start(platform::dialogs(), "import Project", "Done !", {"Ok"});
    QVERIFY(platform::closeTopMostDialog());
    QTRY_VERIFY(pending.done);
    QCOMPARE(pending.answer, Answer());
    // With the message gone the same call reaches the progress dialog, which a click beside could
    // not close. A third call finds an empty stack and reports false.
    QVERIFY(platform::closeTopMostDialog());
    QCOMPARE(fakes.dialogs->openCount(), 0);
    QVERIFY(!platform::closeTopMostDialog());
}

void TestPlatform::qtDialogs_buttonsAnswerAndTextsStayExact()
{
    QWidget *host = makeHost();
    // Texts that a rich-text label or a button mnemonic would change.
    const QString title = QStringLiteral("<b>Alert!</b>");
    // The backslashes, the "&" and the "<1>" must survive both on screen and in the copied text.
    const QString content = QStringLiteral("Output: C:\\docs\\report_A & B <1>.pdf");
    PendingMessage pending;
    pending.start(platform::dialogs(), title, content,
                  {{QStringLiteral("Ok"), QStringLiteral("confirm")}, {QStringLiteral("Open & view"), QStringLiteral("open")}});
    QCOMPARE(platform::dialogs().openCount(), 1);

    QWidget *overlay = topOverlay(host);
    QVERIFY(overlay);
    QStringList labels;
    for (QLabel *label : overlay->findChildren<QLabel *>())
        labels << label->text();
    QVERIFY(labels.contains(title));
    auto *text = overlay->findChild<QTextEdit *>("messageContent");
    QVERIFY(text);
    QVERIFY(text->isReadOnly());
    // The accessible name carries the plain content, so a screen reader gets the same text
    // whatever is done to it for display.
    QCOMPARE(text->accessibleName(), content);
    // What the user copies is the text as given.
    text->selectAll();
    text->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), content);

    QAbstractButton *open = buttonNamed(overlay, QStringLiteral("Open & view"));
    QVERIFY(open);
    QTest::mouseClick(open, Qt::LeftButton);
    QTRY_VERIFY(pending.done);
    QCOMPARE(pending.answer, Answer("open"));
    // The count must be down as soon as the answer has arrived, while the overlay widget may take
    // some turns of the event loop to disappear, hence the waiting check after it.
    QCOMPARE(platform::dialogs().openCount(), 0);
    QTRY_VERIFY(!topOverlay(host));
}

void TestPlatform::qtDialogs_longPathWrapsBetweenFoldersAndCopiesWhole()
{
    QWidget *host = makeHost();
    const QString path = QStringLiteral("C:\\Users\\Technician With A Long Name\\Documents\\vxr\\storage\\"
                                        "Compressor_Hall_North_2026\\images\\leak_0042_front_view.jpg");
    const QString content = QStringLiteral("The file could not be copied to ") + path
                            + QStringLiteral(". Check that the folder is writable, then import the survey again.");
    PendingMessage pending;
    pending.start(platform::dialogs(), "import Project Error", content, {{"Ok", "Ok"}});
    QWidget *overlay = topOverlay(host);
    QVERIFY(overlay);
    auto *text = overlay->findChild<QTextEdit *>("messageContent");
    QVERIFY(text);
    // Lets pending layout work finish before sizes and line breaks are measured.
    QCoreApplication::processEvents();

    // Wide enough for a path's folders, within the window.
    QWidget *panel = text->parentWidget();
    QVERIFY2(panel->width() > 500 && panel->width() <= 680, qPrintable(QString::number(panel->width())));
    QVERIFY(panel->geometry().bottom() < host->height());
    // The text field is exactly as tall as its wrapped text needs at this width, so no line is cut
    // off and no empty space is left.
    QCOMPARE(text->height(), text->heightForWidth(text->width()));

    // Every line ends at a space or right after a separator, never inside a name.
    QTextBlock block = text->document()->firstBlock();
    // The content has no line break, so its first block holds the whole text and this layout has
    // all the wrapped lines.
    QTextLayout *layout = block.layout();
    QVERIFY(layout->lineCount() >= 2);
    const QString shown = block.text();
    // The last line is left out, since it ends where the text ends and not at a wrapping point.
    for (int i = 0; i + 1 < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        const QChar last = shown.at(line.textStart() + line.textLength() - 1);
        const QChar beforeLast = shown.at(line.textStart() + line.textLength() - 2);
        // U+200B is a zero-width space, which lets a line break where nothing is visible. A line
        // may thus end in a backslash followed by that character, as after "storage\", but a
        // zero-width space anywhere else fails the check.
        QVERIFY2(last == QLatin1Char(' ') || (last == QChar(0x200B) && beforeLast == QLatin1Char('\\')),
                 qPrintable(shown.mid(line.textStart(), line.textLength())));
    }

    text->selectAll();
    text->copy();
    // The break characters seen above must not reach the clipboard, or a pasted path would contain
    // invisible characters and name no existing file.
    QCOMPARE(QGuiApplication::clipboard()->text(), content);
    QTest::mouseClick(buttonNamed(overlay, "Ok"), Qt::LeftButton);
    QTRY_VERIFY(pending.done);
}

void TestPlatform::qtDialogs_clickBesideOrEscapeCloseWithoutAnswer_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("click beside") << false;
    QTest::newRow("Escape") << true;
}

void TestPlatform::qtDialogs_clickBesideOrEscapeCloseWithoutAnswer()
{
    QFETCH(bool, escape);
    QWidget *host = makeHost();
    PendingMessage pending;
    pending.start(platform::dialogs(), "Delete Logo file", "Are you sure to delete ?", kConfirmButtons);
    QWidget *overlay = topOverlay(host);
    QVERIFY(overlay);

    // A click inside the dialog's own area is not beside it.
    QWidget *panel = overlay->findChild<QLabel *>()->parentWidget();
    // The click is sent to the overlay itself, at a point covered by the panel. The overlay
    // therefore has to judge by position and cannot count every click it receives as one beside
    // the dialog.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, panel->geometry().center());
    QCoreApplication::processEvents();
    QVERIFY(!pending.done);

    // Escape goes to a button, where a keyboard user's focus would be, so it has to work from
    // inside the dialog. The point (5, 5) is near the window's corner and outside the panel.
    if (escape)
        QTest::keyClick(buttonNamed(overlay, "Ok"), Qt::Key_Escape);
    else
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(pending.done);
    QCOMPARE(pending.answer, Answer());
    QCOMPARE(platform::dialogs().openCount(), 0);
}

void TestPlatform::qtDialogs_focusGoesBackWhereItWas_data()
{
    QTest::addColumn<bool>("openedWhileInactive");
    QTest::newRow("window active") << false;
    QTest::newRow("opened while another window was active") << true;
}

// A keyboard user goes on from where the focus was before the message, also
// when the message opened while another window (a system chooser closing) was
// still active.
void TestPlatform::qtDialogs_focusGoesBackWhereItWas()
{
    QFETCH(bool, openedWhileInactive);
    QWidget *host = makeHost();
    auto *first = new QPushButton(QStringLiteral("first"), host);
    // The second button gets the focus, so a return to merely the first button in the window would
    // fail the test.
    auto *focused = new QPushButton(QStringLiteral("second"), host);
    first->show();
    focused->move(0, 40);
    focused->show();
    host->activateWindow();
    // QApplication::focusWidget() reports only widgets of the active window, so the host has to be
    // active before the focus can be checked.
    QVERIFY(QTest::qWaitForWindowActive(host));
    focused->setFocus();
    QCOMPARE(QApplication::focusWidget(), focused);

    QWidget other;
    if (openedWhileInactive) {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }
    PendingMessage pending;
    // In the second row the other window is active at this moment, so the application's focus
    // widget is not the button. The place to return to has to come from the host's own record of
    // its focus.
    pending.start(platform::dialogs(), "import Project", "Done !", {{QStringLiteral("Ok"), QStringLiteral("Ok")}});
    if (openedWhileInactive) {
        other.hide();
        host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(host));
    }
    QWidget *overlay = topOverlay(host);
    QVERIFY(overlay);
    QTest::keyClick(buttonNamed(overlay, "Ok"), Qt::Key_Escape);
    QTRY_VERIFY(pending.done);
    QCOMPARE(QApplication::focusWidget(), focused);
}

void TestPlatform::qtDialogs_choiceAnswersWithTheItem_data()
{
    QTest::addColumn<int>("row");      // the item selected first
    QTest::addColumn<QString>("how");  // "Compare", "Enter", "Cancel", "Escape", "beside"
    QTest::addColumn<int>("answer");   // -1: none
    QTest::newRow("selected, then the button") << 2 << "Compare" << 2;
    QTest::newRow("Enter on an item") << 1 << "Enter" << 1;
    // A row of -1 leaves the list as it opened, so the answer 0 shows that the first item is
    // already selected.
    QTest::newRow("first item by default") << -1 << "Compare" << 0;
    QTest::newRow("Cancel") << 2 << "Cancel" << -1;
    QTest::newRow("Escape") << 2 << "Escape" << -1;
    QTest::newRow("click beside") << 2 << "beside" << -1;
}

void TestPlatform::qtDialogs_choiceAnswersWithTheItem()
{
    QFETCH(int, row);
    QFETCH(QString, how);
    QFETCH(int, answer);
    QWidget *host = makeHost();
    // The coroutine writes to these two locals through pointers, so the test waits for done before
    // it goes out of scope.
    bool done = false;
    std::optional<int> chosen;
    auto run = [](bool *done, std::optional<int> *chosen) -> QCoro::Task<> {
        const QString title = QStringLiteral("Compare with…");
        const QStringList items{QStringLiteral("Plant A & B"), QStringLiteral("Plant C"), QStringLiteral("Plant D")};
        const QString choose = QStringLiteral("Compare");
        *chosen = co_await platform::dialogs().showChoice(title, items, choose);
        *done = true;
    };
    run(&done, &chosen);
    QWidget *overlay = topOverlay(host);
    QVERIFY(overlay);
    auto *list = overlay->findChild<QListWidget *>("choiceList");
    QVERIFY(list);
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(0)->text(), QStringLiteral("Plant A & B"));
    if (row >= 0)
        list->setCurrentRow(row);
    // VXR_KEEP_SCREENSHOTS=<folder> keeps a picture of the dialog.
    if (const QString keep = qEnvironmentVariable("VXR_KEEP_SCREENSHOTS"); !keep.isEmpty() && row < 0)
        host->grab().save(keep + QStringLiteral("/choice_dialog.png"));
    // The keys are sent to the list, where the focus is while choosing. For the remaining rows,
    // "Compare" and "Cancel", the value of how is itself the name of the button to click.
    if (how == QLatin1String("Enter"))
        QTest::keyClick(list, Qt::Key_Return);
    else if (how == QLatin1String("Escape"))
        QTest::keyClick(list, Qt::Key_Escape);
    else if (how == QLatin1String("beside"))
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
    else
        QTest::mouseClick(buttonNamed(overlay, how), Qt::LeftButton);
    QTRY_VERIFY(done);
    // Item 0 is a real answer, so "none" is written as -1 in the rows and turned into an empty
    // optional here.
    QCOMPARE(chosen, answer < 0 ? std::nullopt : std::optional<int>(answer));
    QCOMPARE(platform::dialogs().openCount(), 0);
}

void TestPlatform::qtDialogs_progressClosesOnlyByItsOpener()
{
    QWidget *host = makeHost();
    platform::showProgress("Generate PDF report ...");
    QWidget *progress = topOverlay(host);
    QVERIFY(progress);
    // Neither a click beside nor Escape may close a progress dialog. The events are processed
    // before the count is checked, so a delayed close would show as well.
    QTest::mouseClick(progress, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(progress, Qt::Key_Escape);
    QCoreApplication::processEvents();
    QCOMPARE(platform::dialogs().openCount(), 1);
    QVERIFY(progress->isVisible());

    // A message opens on top of it; closing the top-most dialog takes the message first.
    PendingMessage pending;
    pending.start(platform::dialogs(), "Customer info error", "name or address1 can not be empty!", {"yes"});
    QVERIFY(topOverlay(host) != progress);
    QCOMPARE(platform::dialogs().openCount(), 2);
    QVERIFY(platform::closeTopMostDialog());
    QTRY_VERIFY(pending.done);
    QCOMPARE(pending.answer, Answer());
    QCOMPARE(platform::dialogs().openCount(), 1);
    QVERIFY(progress->isVisible());

    QVERIFY(platform::closeTopMostDialog());
    QCOMPARE(platform::dialogs().openCount(), 0);
    QTRY_VERIFY(!topOverlay(host));
    QVERIFY(!platform::closeTopMostDialog());
}

void TestPlatform::qtFileChoosers_yieldWhatTheDialogChose()
{
    makeHost();
    QTemporaryDir dir;
    const QString logo = dir.filePath("logo.png");
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QVERIFY(picture.save(logo));
    platform::QtFileChoosers choosers;
    // Looks the dialog up afresh at each call and gives null until a file dialog is the active
    // modal window, which is why the callers wait on it.
    auto openDialog = [] { return qobject_cast<QFileDialog *>(QApplication::activeModalWidget()); };

    bool folderDone = false;
    // Starts with a value, so that the empty result after the rejection proves the chooser wrote
    // it.
    std::optional<QString> folder = QStringLiteral("unset");
    auto pickFolder = [](platform::FileChoosers *c, std::optional<QString> *out, bool *done) -> QCoro::Task<> {
        *out = co_await c->chooseFolder();
        *done = true;
    };
    pickFolder(&choosers, &folder, &folderDone);
    QTRY_VERIFY(openDialog());
    QCOMPARE(openDialog()->fileMode(), QFileDialog::Directory);
    openDialog()->reject();
    QTRY_VERIFY(folderDone);
    QCOMPARE(folder, std::optional<QString>());

    bool fileDone = false;
    std::optional<platform::PickedFile> file;
    auto pickFile = [](platform::FileChoosers *c, std::optional<platform::PickedFile> *out, bool *done) -> QCoro::Task<> {
        const QStringList extensions{QStringLiteral("png"), QStringLiteral("jpg")};
        *out = co_await c->chooseFile(extensions);
        *done = true;
    };
    pickFile(&choosers, &file, &fileDone);
    QTRY_VERIFY(openDialog());
    QFileDialog *dialog = openDialog();
    // The extensions become one filter pattern in the order given: "png" and "jpg" turn into
    // "*.png *.jpg".
    QVERIFY(dialog->nameFilters().join(' ').contains(QStringLiteral("*.png *.jpg")));
    dialog->setDirectory(dir.path());
    dialog->selectFile(logo);
    // QFileDialog declares accept() protected, while QDialog has it public. The call through the
    // base class is virtual and still runs the file dialog's own version.
    static_cast<QDialog *>(dialog)->accept();
    QTRY_VERIFY(fileDone);
    QVERIFY(file);
    QCOMPARE(file->name, QStringLiteral("logo.png"));
    QCOMPARE(file->path, std::optional<QString>(QFileInfo(logo).absoluteFilePath()));
}

void TestPlatform::registry_pluginServicesAreUnavailableUntilRegistered()
{
    QVERIFY(!waitTask(platform::urlLauncher().canLaunch("https://example.com/")));
    // Without a plug-in there is still a player object, and it is its use that fails. The pages
    // need no null check, but they have to handle the error from the task.
    auto player = platform::makeAudioPlayer();
    QVERIFY(player);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, waitTask(player->setSource("/tmp/memo.wav")));

    // What a plug-in registers is what the pages get; nullptr brings the default back.
    auto urls = std::make_shared<FakeUrlLauncher>();
    platform::setUrlLauncher(urls);
    QVERIFY(waitTask(platform::urlLauncher().canLaunch("https://example.com/")));
    QCOMPARE(urls->asked, QStringList{"https://example.com/"});
    platform::setUrlLauncher(nullptr);
    QVERIFY(!waitTask(platform::urlLauncher().canLaunch("https://example.com/")));
}

void TestPlatform::opensWithTheSystemsFileOpener()
{
    FakePlatform platform;
    waitTask(PdfApi::openFile(QStringLiteral("/docs/report.pdf")));
    QCOMPARE(platform.files->opened, QStringList{QStringLiteral("/docs/report.pdf")});

    // From here on the fake opener fails with this text, which has to come through
    // PdfApi::openFile() unchanged as the exception's message.
    platform.files->error = QStringLiteral("No application is associated with the file");
    try {
        waitTask(PdfApi::openFile(QStringLiteral("/docs/report.pdf")));
        QFAIL("opening succeeded");
    } catch (const std::runtime_error &e) {
        QCOMPARE(QString::fromUtf8(e.what()), *platform.files->error);
    }
}

void TestPlatform::pickedFile_describesTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("company.logo.JPEG");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1234, 'x'));
    // Closing writes out the buffered bytes; before that the size read from disk could be less
    // than 1234.
    file.close();

    const auto picked = platform::PickedFile::fromPath(path);
    QCOMPARE(picked.name, QStringLiteral("company.logo.JPEG"));
    QCOMPARE(picked.size, qint64(1234));
    // Only the part after the last dot counts, and its letter case is kept. The name "README" has
    // no dot and gives an empty extension.
    QCOMPARE(picked.extension, QStringLiteral("JPEG"));
    QCOMPARE(picked.path, std::optional<QString>(QFileInfo(path).absoluteFilePath()));
    QCOMPARE(platform::PickedFile::fromPath(dir.filePath("README")).extension, QString());
}

void TestPlatform::pictureCache_scalesCachesAndForgets()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("photo.png");
    QImage red(400, 200, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(path));

    platform::PictureCache &cache = platform::pictureCache();
    const QImage shown = cache.load(path, QSize(100, 100));
    // The picture is fitted into the box with its proportions kept: 400x200 into 100x100 is scaled
    // by a quarter, giving 100x50.
    QCOMPARE(shown.size(), QSize(100, 50));
    // Equal cache keys mean that both images share the same pixel data, so the second load came
    // from the cache and not from the file.
    QCOMPARE(cache.load(path, QSize(100, 100)).cacheKey(), shown.cacheKey());
    // A picture is not enlarged to a bound wider than itself, and the height of 0 sets no limit,
    // so 400x200 comes back as it is.
    QCOMPARE(waitTask(cache.loadAsync(path, QSize(1000, 0))).size(), QSize(400, 200));
    QVERIFY(cache.load(dir.filePath("missing.png")).isNull());

    // An import replaces the file: after clear() the new picture is read.
    QImage blue(200, 200, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QVERIFY(blue.save(path));
    // The file is blue by now, yet the cached red picture is still served. The cache does not
    // notice a changed file, so whoever replaces one has to call clear().
    QCOMPARE(cache.load(path, QSize(100, 100)).pixelColor(0, 0), QColor(Qt::red));
    QSignalSpy cleared(&cache, &platform::PictureCache::cleared);
    cache.clear();
    QCOMPARE(cleared.count(), 1);
    const QImage fresh = cache.load(path, QSize(100, 100));
    QCOMPARE(fresh.size(), QSize(100, 100));
    QCOMPARE(fresh.pixelColor(0, 0), QColor(Qt::blue));
}

void TestPlatform::detach_reportsAnEscapedErrorOnTheConsole()
{
    ConsoleCapture console;
    // The co_return is never reached, but it belongs to the coroutine form: the exception is kept
    // in the task and surfaces in detach(), not at the call of flow().
    auto flow = []() -> QCoro::Task<> {
        throw std::runtime_error("Could not launch https://example.com/");
        co_return;
    };
    flows::detach(flow());
    QTRY_VERIFY(console.has("Unhandled exception: Could not launch https://example.com/"));
}

void TestPlatform::formField_limitsInput_data()
{
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<bool>("digitsOnly");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    QTest::newRow("stops at the maximum") << 12 << false << "" << 0 << "Postcode 1234567" << "Postcode 123";
    QTest::newRow("full field takes nothing in the middle") << 5 << false << "abcde" << 2 << "XY" << "abcde";
    // Five of six places are taken, so "X" goes in at position 2 and "Y" finds no room, giving
    // "abXcde".
    QTest::newRow("room for one in the middle") << 6 << false << "abcde" << 2 << "XY" << "abXcde";
    QTest::newRow("digits only drops the rest") << 4 << true << "" << 0 << "1a2 b3" << "123";
    QTest::newRow("digits only with the maximum") << 4 << true << "" << 0 << "87849" << "8784";
    QTest::newRow("blanks count") << 3 << false << "" << 0 << "    " << "   ";
    // The maximum applies to input and not to setText(): six stored characters stay although the
    // limit is 3, and the typed "g" is refused.
    QTest::newRow("a stored longer text is kept") << 3 << false << "abcdef" << 6 << "g" << "abcdef";
}

void TestPlatform::formField_limitsInput()
{
    QFETCH(int, maxLength);
    QFETCH(bool, digitsOnly);
    QFETCH(QString, initial);
    QFETCH(int, cursor);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    TextFormField field(QStringLiteral("Zip"), maxLength);
    field.setDigitsOnly(digitsOnly);
    field.setText(initial);
    field.show();
    QLineEdit *edit = field.lineEdit();
    QVERIFY(edit);
    QCOMPARE(edit->accessibleName(), QStringLiteral("Zip"));
    edit->setFocus();
    edit->setCursorPosition(cursor);
    // Keys arrive one at a time at the cursor, so each character is checked against the room left
    // by those before it.
    QTest::keyClicks(edit, typed);
    QCOMPARE(field.text(), expected);
    QCOMPARE(edit->text(), expected);
    // The counter shows the true length even above the limit, so the stored longer text reads
    // "6/3". Using size() is right here because the rows hold plain ASCII.
    QCOMPARE(field.counterText(), QStringLiteral("%1/%2").arg(expected.size()).arg(maxLength));
}

void TestPlatform::formField_limitsPastedText()
{
    TextFormField hours(QStringLiteral("Operating hours/year :*"), 4);
    hours.setDigitsOnly(true);
    hours.show();
    QGuiApplication::clipboard()->setText(QStringLiteral("1 2-3,45"));
    hours.lineEdit()->paste();
    // Digits are picked out before the length is cut: "1 2-3,45" becomes "12345" and then "1234".
    // Cutting first would leave "1 2-" and so just "12".
    QCOMPARE(hours.text(), QStringLiteral("1234"));

    // Characters, not UTF-16 units: an emoji and an accented letter count as one each.
    TextFormField name(QStringLiteral("Company name *"), 3);
    name.show();
    QGuiApplication::clipboard()->setText(QStringLiteral("e\u0301\U0001F600ab"));
    name.lineEdit()->paste();
    // The "e" with its combining accent, the emoji and the "a" make three characters, though they
    // take five UTF-16 units. The "b" is the fourth and is dropped.
    QCOMPARE(name.text(), QStringLiteral("e\u0301\U0001F600a"));
    QCOMPARE(name.counterText(), QStringLiteral("3/3"));
}

void TestPlatform::formField_multiLineKeepsTheMaximum()
{
    TextFormField note(QStringLiteral("Note/Additional survey info"), 10);
    // Allowing several lines makes the field use a plain text editor, so textEdit() is set and
    // lineEdit() gives null. The editor is therefore fetched after this call.
    note.setMaxLines(5);
    note.setText(QStringLiteral("line1"));
    note.show();
    QPlainTextEdit *edit = note.textEdit();
    QVERIFY(edit);
    QVERIFY(!note.lineEdit());
    QCOMPARE(edit->accessibleName(), QStringLiteral("Note/Additional survey info"));
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, "line2 and more");
    // The line break counts as a character: 5 for "line1", 1 for the break and 4 for "line" fill
    // the maximum of 10.
    QCOMPARE(note.text(), QStringLiteral("line1\nline"));
    QCOMPARE(edit->toPlainText(), note.text());
    QCOMPARE(note.counterText(), QStringLiteral("10/10"));
}

void TestPlatform::formField_checksRunOnlyOnValidate()
{
    TextFormField name(QStringLiteral("Company name *"), 30);
    name.setRequired(QStringLiteral("Name is Required"));
    TextFormField hours(QStringLiteral("Operating hours/year :*"), 4);
    hours.setRequired(QStringLiteral("Operating hours/year is Required"));
    // A check returns the message to show, or an empty string when the text is fine.
    hours.setCheck([](const QString &text) {
        return text.toInt() >= 8784 ? QStringLiteral("hours/year should less then 8784(24*366)") : QString();
    });
    hours.setText(QStringLiteral("8784"));
    Form form;
    // The form is given pointers to fields declared before it, so they are destroyed after it and
    // stay valid for its whole life.
    form.add(&name);
    form.add(&hours);

    QCOMPARE(name.message(), QString());
    // Both fields get their message from this one call, so validate() goes through all of them and
    // does not stop at the first failure. The value 8784 fails because the check includes its
    // bound.
    QVERIFY(!form.validate());
    QCOMPARE(name.message(), QStringLiteral("Name is Required"));
    QCOMPARE(hours.message(), QStringLiteral("hours/year should less then 8784(24*366)"));

    // The message stays while typing and goes at the next check.
    name.show();
    name.lineEdit()->setFocus();
    QTest::keyClicks(name.lineEdit(), " ");
    QCOMPARE(name.message(), QStringLiteral("Name is Required"));
    // One below the bound, so the next validate() passes and clears both old messages.
    hours.setText(QStringLiteral("8783"));
    QVERIFY(form.validate());
    QCOMPARE(name.message(), QString());
    QCOMPARE(hours.message(), QString());
}

// Supplies main() with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestPlatform)
#include "test_platform.moc"
