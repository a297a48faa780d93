// The application library's side of the host interface: engine and view, the
// registrar, and the two plug-ins as the application reaches them.
#include "embedder/plugin_registrar.h"
#include "embedder/run_app.h"
#include "platform/platform.h"
#include "plugin_registrant.h"
#include "vxr_audio_plugin.h"
#include "vxr_embedder.h"
#include "vxr_url_launcher_plugin.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <dlfcn.h>
#include <stdexcept>
#include <unistd.h>

namespace {

const QString kTestingDir = QStringLiteral(VXR_BUILD_DIR "/host_testing");
// Compared whole with what the second answer of ScriptedAudio::setSource puts on standard error,
// so the wording must match the library's text to the letter.
const QString kDuplicateLine = QStringLiteral("Error: Response can be set only once. Ignoring duplicate response.");

// Everything written to standard error while it lives.
class StderrCapture
{
public:
    // The redirection is made on the descriptor, not on a C++ stream, so text written by the
    // plug-ins and the application library is caught whichever stream they use. The first flush
    // sends text buffered earlier to the old target, so it does not count as captured.
    StderrCapture()
    {
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        m_file.open();
        dup2(m_file.handle(), STDERR_FILENO);
    }
    // A failed QVERIFY or QCOMPARE returns from the test at once; the destructor then gives
    // standard error back, so later tests still report where they should.
    ~StderrCapture() { restore(); }

    // Reading ends the capture: what is written afterwards goes to the real standard error. A
    // second call reads the same file again and gives the same lines.
    QStringList lines()
    {
        restore();
        // Descriptors made by dup2 share one file offset, which stands behind the last write, so
        // without the seek nothing would be read.
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    void restore()
    {
        // -1 marks a capture that has ended, so the destructor after lines() does nothing and does
        // not close a descriptor twice.
        if (m_saved < 0)
            return;
        // Flushed while the descriptor still points at the temporary file; otherwise buffered text
        // would miss the capture and come out on the real standard error.
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

// 16-bit mono PCM of silence.
QByteArray wavOfSilence(int milliseconds)
{
    const quint32 rate = 8000;
    // Two bytes for each sample: 300 ms give 8000 * 2 * 300 / 1000 = 4800 bytes.
    const quint32 dataSize = rate * 2 * quint32(milliseconds) / 1000;
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    // WAV numbers are little-endian, while QDataStream writes big-endian unless told otherwise.
    // The tags go through writeRawData because the stream operator for text would put a length in
    // front.
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    // The RIFF size counts everything behind this field: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36. With 300 ms of sound it is 4836, and the whole file has 4844
    // bytes.
    out << quint32(36 + dataSize);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << rate << rate * 2 << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataSize;
    wav.append(QByteArray(int(dataSize), '\0'));
    return wav;
}

// The outcome of one awaited call. The test reads it from outside the coroutine, so finished tells
// a call still pending from one that ended without an error.
struct Step
{
    bool finished = false;
    QString error;
};

// The path is taken by value because a coroutine keeps its parameters across suspension; the
// player and both steps are only referred to and must outlive the returned task. After a failed
// load play is not called and its step stays unfinished.
QCoro::Task<> playOnce(platform::AudioPlayer &player, QString path, Step *load, Step *play)
{
    try {
        co_await player.setSource(path);
    } catch (const std::exception &error) {
        load->error = QString::fromUtf8(error.what());
    }
    // Set behind the catch block so that success and failure both reach it, and after the error
    // text, so a finished step is complete.
    load->finished = true;
    if (!load->error.isEmpty())
        co_return;
    try {
        co_await player.play();
    } catch (const std::exception &error) {
        play->error = QString::fromUtf8(error.what());
    }
    play->finished = true;
}

QCoro::Task<> launchOnce(platform::UrlLauncher &launcher, QString url, Step *step)
{
    try {
        co_await launcher.launch(url);
    } catch (const std::exception &error) {
        step->error = QString::fromUtf8(error.what());
    }
    step->finished = true;
}

// The task is moved in because a QCoro task cannot be copied. The result is written before the
// flag, so a set flag means that the result can be read.
QCoro::Task<> run(QCoro::Task<bool> task, bool *result, bool *finished)
{
    *result = co_await std::move(task);
    *finished = true;
}

// An audio table whose answers the test scripts.
struct ScriptedAudio
{
    // The table holds plain function pointers, so the script and the counters have to be static.
    // They last from one test to the next, and a test that uses them sets them first.
    static inline int created = 0;
    static inline int destroyed = 0;
    static inline bool answerLoadTwice = false;
    static inline const char *playError = nullptr;

    static VxrAudioPlayerRef create()
    {
        ++created;
        // The handle is just an address that is not null; no function of this table looks behind
        // it.
        return reinterpret_cast<VxrAudioPlayerRef>(&created);
    }
    static void setSource(VxrAudioPlayerRef, const char *, VxrCompletionFn done, void *context)
    {
        // The answer comes before setSource returns, so a flow over this table ends without an
        // event loop. The second answer contradicts the first, which shows which of them counts.
        done(context, 1, nullptr);
        if (answerLoadTwice)
            done(context, 0, "late failure");
    }
    static void play(VxrAudioPlayerRef, VxrCompletionFn done, void *context)
    {
        done(context, playError ? 0 : 1, playError);
    }
    static void destroy(VxrAudioPlayerRef) { ++destroyed; }
};

const VxrAudioPlayerApi kScriptedAudio = {sizeof(VxrAudioPlayerApi), &ScriptedAudio::create, &ScriptedAudio::setSource,
                                          &ScriptedAudio::play, &ScriptedAudio::destroy};

// The settings carry bare pointers, so the wide strings are named locals that live until
// vxr_engine_create has returned. The braces zero each field not set here.
VxrEngineRef createEngine(const QString &libraryPath)
{
    const std::wstring library = libraryPath.toStdWString();
    const std::wstring assets = QStringLiteral(VXR_TEST_ASSETS_DIR).toStdWString();
    const std::wstring icu = L"data/icudtl.dat";
    VxrEngineSettings settings{};
    settings.struct_size = sizeof settings;
    settings.assets_path = assets.c_str();
    settings.icu_data_path = icu.c_str();
    settings.app_library_path = library.c_str();
    return vxr_engine_create(&settings);
}

} // namespace

class TestHost : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this after each test function and each data row, failed ones included, so the
    // services a plug-in provided in one do not reach the next.
    void cleanup() { platform::resetServices(); }

    void engineNeedsAnApplicationLibraryWithEntryPoint_data();
    void engineNeedsAnApplicationLibraryWithEntryPoint();
    void viewStartsApplicationOnceEventLoopRuns();
    void registrarNeedsEngineAndCompleteTables();
    void pluginAnswersOnceAndErrorsReachTheApplication();
    void audioPluginPlaysLocalFile_data();
    void audioPluginPlaysLocalFile();
    void urlPluginOpensWithSystemHandler_data();
    void urlPluginOpensWithSystemHandler();
};

void TestHost::engineNeedsAnApplicationLibraryWithEntryPoint_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<bool>("created");
    QTest::addColumn<QString>("reason");

    // Relative to the test program's folder (the build folder), not to the
    // working folder that CTest gives it.
    QTest::newRow("relative path to program")
        << QStringLiteral("host_testing/entry_point_double.so") << true << QString();
    QTest::newRow("absolute path") << kTestingDir + QStringLiteral("/entry_point_double.so") << true << QString();
    QTest::newRow("no entry point") << kTestingDir + QStringLiteral("/refusing_app.so") << false
                                    << QStringLiteral("has no entry point vxr_app_main");
    QTest::newRow("missing library") << kTestingDir + QStringLiteral("/absent.so") << false
                                     << QStringLiteral("Cannot load the application library");
}

void TestHost::engineNeedsAnApplicationLibraryWithEntryPoint()
{
    QFETCH(QString, library);
    QFETCH(bool, created);
    QFETCH(QString, reason);

    // The lines are read before the first comparison, so a failure report is not swallowed by the
    // capture. A created engine must be silent, a refused one must print exactly one line.
    StderrCapture errors;
    VxrEngineRef engine = createEngine(library);
    const QStringList lines = errors.lines();
    QCOMPARE(engine != nullptr, created);
    if (created) {
        QVERIFY(lines.isEmpty());
        // This engine was given to no view controller, so the test destroys it.
        // viewStartsApplicationOnceEventLoopRuns hands its engine over and destroys only the
        // controller.
        vxr_engine_destroy(engine);
    } else {
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(reason), qPrintable(lines.first()));
    }
}

void TestHost::viewStartsApplicationOnceEventLoopRuns()
{
    const QString library = kTestingDir + QStringLiteral("/entry_point_double.so");
    // The dynamic loader keeps one copy of a library for each file, so the counter found here is
    // the one the engine's call of the entry point raises.
    void *handle = dlopen(QFile::encodeName(library).constData(), RTLD_NOW);
    QVERIFY(handle);
    auto *calls = static_cast<int *>(dlsym(handle, "vxr_test_entry_point_calls"));
    QVERIFY(calls);
    *calls = 0;

    // The view is asked for in physical pixels.
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    // With a ratio of 2 the call asks for 2560 x 1440, and the widget below must still measure
    // 1280 x 720, since Qt sizes widgets in device-independent pixels.
    VxrViewControllerRef controller =
        vxr_view_controller_create(int(1280 * ratio), int(720 * ratio), createEngine(library));
    QVERIFY(controller);
    QVERIFY(vxr_view_controller_get_engine(controller));
    // Plug-ins are registered right after this call; the application must not
    // have started yet.
    QCOMPARE(*calls, 0);
    // QTRY_COMPARE runs the event loop while it waits, which is what lets the application start.
    QTRY_COMPARE(*calls, 1);

    auto *view = reinterpret_cast<QWidget *>(vxr_view_controller_get_view(controller));
    QVERIFY(view);
    QCOMPARE(view->size(), QSize(1280, 720));

    // The label has no parent at first. Once runApp has put it into the view, the view owns it, so
    // destroying the controller must also clear this QPointer.
    QPointer<QLabel> root = new QLabel(QStringLiteral("root"));
    embedder::runApp(root);
    QCOMPARE(root->window(), view);

    vxr_view_controller_destroy(controller);
    QVERIFY(root.isNull());
    dlclose(handle);

    QVERIFY(!vxr_view_controller_create(100, 100, nullptr));
}

void TestHost::registrarNeedsEngineAndCompleteTables()
{
    {
        StderrCapture errors;
        QVERIFY(!vxr_engine_get_plugin_registrar(nullptr, VXR_AUDIO_PLUGIN_NAME));
        // Plug-ins given no registrar do nothing.
        vxr_audio_plugin_register(nullptr);
        vxr_url_launcher_plugin_register(nullptr);
        // Three calls but one line: only the request for a registrar reports the missing engine,
        // while both register functions stay silent on null.
        QCOMPARE(errors.lines(), QStringList{QStringLiteral(
                                     "Cannot get plugin registrar on an engine that isn't running; call Run first.")});
    }
    {
        // The host's wrapper answers itself, on its own standard error, for
        // each plug-in it was asked to register.
        StderrCapture errors;
        registerPlugins(nullptr);
        QCOMPARE(errors.lines(),
                 QStringList(2, QStringLiteral(
                                    "Cannot get plugin registrar on an engine that isn't running; call Run first.")));
    }

    // A table from a plug-in built against an older interface is refused.
    embedder::PluginRegistrar registrar("OldPlugin");
    VxrAudioPlayerApi old = kScriptedAudio;
    // One pointer short, as if the last function did not exist yet. The pointers themselves are
    // all set, so the size alone must cause the refusal; the next table is the reverse case, with
    // the right size and null functions.
    old.struct_size = sizeof(VxrAudioPlayerApi) - sizeof(void *);
    VxrUrlLauncherApi incomplete{sizeof(VxrUrlLauncherApi), nullptr, nullptr};
    StderrCapture errors;
    QCOMPARE(registrar.base.vtable->provide_audio_player(registrar.handle(), &old), 0);
    QCOMPARE(registrar.base.vtable->provide_url_launcher(registrar.handle(), &incomplete), 0);
    QCOMPARE(errors.lines().size(), 2);
    QVERIFY(errors.lines().first().contains(QStringLiteral("OldPlugin")));
}

void TestHost::pluginAnswersOnceAndErrorsReachTheApplication()
{
    embedder::PluginRegistrar registrar("ScriptedAudio");
    QCOMPARE(registrar.base.vtable->provide_audio_player(registrar.handle(), &kScriptedAudio), 1);
    // The counters are static, so they start from zero here to make the counts at the end exact.
    ScriptedAudio::created = ScriptedAudio::destroyed = 0;
    ScriptedAudio::answerLoadTwice = true;
    ScriptedAudio::playError = "device lost";

    Step load, play;
    {
        // The inner block ends the life of the flow, the player and the capture, in that order, so
        // the destroy count can be checked behind it.
        StderrCapture errors;
        auto player = platform::makeAudioPlayer();
        auto flow = playOnce(*player, QStringLiteral("/any.wav"), &load, &play);
        QVERIFY(load.finished);
        QVERIFY(play.finished);
        QCOMPARE(errors.lines(), QStringList{kDuplicateLine});
    }
    QCOMPARE(load.error, QString()); // the first answer counts
    QCOMPARE(play.error, QStringLiteral("device lost"));
    QCOMPARE(ScriptedAudio::created, 1);
    QCOMPARE(ScriptedAudio::destroyed, 1);
}

void TestHost::audioPluginPlaysLocalFile_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("loadError");

    // The error column is empty for success and otherwise the beginning of the expected message;
    // an asterisk accepts any message that is not empty.
    QTest::newRow("wav") << wavOfSilence(300) << QString();
    QTest::newRow("missing file") << QByteArray() << QStringLiteral("File not found: ");
    QTest::newRow("not a sound") << QByteArray("just some text, no sound\n") << QStringLiteral("*");
}

void TestHost::audioPluginPlaysLocalFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, loadError);

    embedder::PluginRegistrar registrar(VXR_AUDIO_PLUGIN_NAME);
    vxr_audio_plugin_register(registrar.handle());

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("memo.wav"));
    if (!content.isEmpty()) {
        // The file object ends with this block, which flushes and closes the file before the
        // player opens it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    auto player = platform::makeAudioPlayer();
    // Declared before the flow and so destroyed after it, because the coroutine writes into both
    // steps.
    Step load, play;
    auto flow = playOnce(*player, path, &load, &play);
    // The real plug-in may answer later from the event loop, so the test waits up to 20 seconds
    // instead of checking at once.
    QTRY_VERIFY_WITH_TIMEOUT(load.finished, 20000);
    if (loadError.isEmpty()) {
        QCOMPARE(load.error, QString());
        QTRY_VERIFY_WITH_TIMEOUT(play.finished, 20000);
        QCOMPARE(play.error, QString());
    } else {
        QVERIFY(!load.error.isEmpty());
        if (loadError != QStringLiteral("*"))
            QVERIFY2(load.error.startsWith(loadError), qPrintable(load.error));
        QVERIFY(!play.finished);
    }
}

void TestHost::urlPluginOpensWithSystemHandler_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("handlerInstalled");
    QTest::addColumn<bool>("launchable");

    const QString address = QStringLiteral("https://example.com/en/products/x?y=1#z");
    QTest::newRow("web address") << address << true << true;
    QTest::newRow("no handler") << address << false << false;
    QTest::newRow("not an address") << QStringLiteral("no scheme here") << true << false;
}

void TestHost::urlPluginOpensWithSystemHandler()
{
    QFETCH(QString, url);
    QFETCH(bool, handlerInstalled);
    QFETCH(bool, launchable);

    // A stand-in for the desktop's opener that writes down what it was given.
    QTemporaryDir bin;
    const QString received = bin.filePath(QStringLiteral("received"));
    if (handlerInstalled) {
        QFile opener(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        // arg() fills in %1 and leaves %s for the shell. Appending makes a second launch show up
        // as a second line. The script gets by with the shell's own printf, since PATH will hold
        // nothing but this folder.
        opener.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(received).toUtf8());
        opener.close();
        opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner);
    }
    const QByteArray savedPath = qgetenv("PATH");
    // With this folder as the whole PATH no real opener can be found, so the row without a handler
    // has none at all. The two browser variables go too, because Qt may take a handler from them.
    qputenv("PATH", QFile::encodeName(bin.path()));
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
    // Runs on each way out, including the early returns and failed checks.
    auto restorePath = qScopeGuard([&] { qputenv("PATH", savedPath); });

    embedder::PluginRegistrar registrar(VXR_URL_LAUNCHER_PLUGIN_NAME);
    vxr_url_launcher_plugin_register(registrar.handle());

    bool canLaunch = false, finished = false;
    auto flow = run(platform::urlLauncher().canLaunch(url), &canLaunch, &finished);
    // Checked without waiting: canLaunch has to answer before control comes back here.
    QVERIFY(finished);
    QCOMPARE(canLaunch, launchable);
    if (!launchable)
        return;

    Step launch;
    auto launching = launchOnce(platform::urlLauncher(), url, &launch);
    QTRY_VERIFY(launch.finished);
    if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
        // This platform opens nothing: the refusal has to reach the caller as an error.
        QVERIFY(!launch.error.isEmpty());
        return;
    }
    QCOMPARE(launch.error, QString());
    const auto receivedText = [&] {
        QFile log(received);
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    };
    // The opener is a process of its own and may write after launch has finished, so its file is
    // polled. A file not there yet reads as empty text. The query and the fragment must arrive
    // unchanged.
    QTRY_COMPARE(receivedText(), url + QLatin1Char('\n'));
}

// QTEST_MAIN makes the application object before the tests run, which widgets and the event loop
// need.
QTEST_MAIN(TestHost)
#include "test_host.moc"
