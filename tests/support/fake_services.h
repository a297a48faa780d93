#pragma once

#include "fake_dialogs.h"

#include "platform/platform.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>

// Choosers that tests answer in advance; an unscripted chooser is cancelled.
class FakeFileChoosers : public platform::FileChoosers
{
public:
    struct Request
    {
        bool folder = true;
        QStringList extensions; // file chooser only
    };

    void answerNextFolder(std::optional<QString> path);
    void answerNextFile(std::optional<platform::PickedFile> file);

    QList<Request> requests;

    QCoro::Task<std::optional<QString>> chooseFolder() override;
    QCoro::Task<std::optional<platform::PickedFile>> chooseFile(const QStringList &extensions) override;

private:
    std::deque<std::optional<QString>> m_folders;
    std::deque<std::optional<platform::PickedFile>> m_files;
};

// Records what was asked and opened; can say that nothing can be opened.
class FakeUrlLauncher : public platform::UrlLauncher
{
public:
    bool launchable = true;
    std::optional<QString> launchError; // launch() throws this text when set
    QStringList asked;                  // canLaunch() calls
    QStringList launched;

    QCoro::Task<bool> canLaunch(const QString &url) override;
    QCoro::Task<> launch(const QString &url) override;
};

class FakeFileOpener : public platform::FileOpener
{
public:
    std::optional<QString> error; // openFile() throws this text when set
    QStringList opened;

    QCoro::Task<> openFile(const QString &path) override;
};

// The real cache, counting how often it was emptied.
class FakePictureCache : public platform::PictureCache
{
public:
    int clears = 0;
    void clear() override;
};

// Audio players that load a file when it exists (like the real one) and whose
// playback ends at once, or, with holdPlayback, when the test calls finishAll().
class FakeAudio : public QObject
{
    Q_OBJECT
public:
    struct Playback
    {
        QString source;
        bool loaded = false;
        bool playing = false;
        bool ended = false;
    };

    bool holdPlayback = false;
    QStringList failingSources; // these fail to load even when the file exists
    QList<Playback> playbacks;  // one per player, in the order they were made

    platform::AudioPlayerFactory factory();
    void finishAll();

Q_SIGNALS:
    void released();
};

// Installs a full set of fakes into the platform registry for one test and puts
// the defaults back when it goes out of scope.
struct FakePlatform
{
    FakePlatform();
    ~FakePlatform();
    FakePlatform(const FakePlatform &) = delete;
    FakePlatform &operator=(const FakePlatform &) = delete;

    std::shared_ptr<FakeDialogs> dialogs;
    std::shared_ptr<FakeFileChoosers> choosers;
    std::shared_ptr<FakeUrlLauncher> urls;
    std::shared_ptr<FakeFileOpener> files;
    std::shared_ptr<FakePictureCache> pictures;
    std::shared_ptr<FakeAudio> audio;
};
