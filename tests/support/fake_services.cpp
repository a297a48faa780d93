/*
 * Stands in for the platform's choosers, launchers, picture cache and audio players. Tests set
 * answers or errors on the fakes beforehand, the code under test calls them through the platform
 * interfaces, and the tests then read what was recorded. FakePlatform creates the whole set and
 * registers it, sharing ownership so that a test and the registry see the same objects.
 */
#include "fake_services.h"

#include <QFileInfo>

#include <QCoro/QCoroSignal>

#include <stdexcept>

// Answers queue up in call order. An empty one scripts a cancelled chooser, which is useful
// between two real answers.
void FakeFileChoosers::answerNextFolder(std::optional<QString> path)
{
    m_folders.push_back(std::move(path));
}

void FakeFileChoosers::answerNextFile(std::optional<platform::PickedFile> file)
{
    m_files.push_back(std::move(file));
}

QCoro::Task<std::optional<QString>> FakeFileChoosers::chooseFolder()
{
    // Recorded before the answer is looked up, so a cancelled request shows up as well.
    requests << Request{true, {}};
    std::optional<QString> answer;
    if (!m_folders.empty()) {
        answer = m_folders.front();
        m_folders.pop_front();
    }
    co_return answer;
}

QCoro::Task<std::optional<platform::PickedFile>> FakeFileChoosers::chooseFile(const QStringList &extensions)
{
    // The extensions are only recorded; a scripted file is returned even if it does not match
    // them.
    requests << Request{false, extensions};
    std::optional<platform::PickedFile> answer;
    if (!m_files.empty()) {
        answer = m_files.front();
        m_files.pop_front();
    }
    co_return answer;
}

QCoro::Task<bool> FakeUrlLauncher::canLaunch(const QString &url)
{
    asked << url;
    co_return launchable;
}

QCoro::Task<> FakeUrlLauncher::launch(const QString &url)
{
    // The error is thrown inside the coroutine, so it reaches the caller through the awaited task.
    // A failed launch is not added to launched.
    if (launchError)
        throw std::runtime_error(launchError->toStdString());
    launched << url;
    co_return;
}

QCoro::Task<> FakeFileOpener::openFile(const QString &path)
{
    if (error)
        throw std::runtime_error(error->toStdString());
    opened << path;
    co_return;
}

void FakePictureCache::clear()
{
    ++clears;
    platform::PictureCache::clear();
}

namespace {

// Reports what happens to one player into its entry of FakeAudio::playbacks. It keeps an index,
// not a reference, because the list may move its entries when more players are made. Once the
// FakeAudio is gone, calls do nothing.
class FakeAudioPlayer : public platform::AudioPlayer
{
public:
    FakeAudioPlayer(FakeAudio *audio, qsizetype index) : m_audio(audio), m_index(index) {}

    QCoro::Task<> setSource(const QString &localPath) override
    {
        if (!m_audio)
            co_return;
        // Set before the checks, so a source that fails to load can still be seen, with loaded
        // left false.
        m_audio->playbacks[m_index].source = localPath;
        if (!QFileInfo(localPath).isFile() || m_audio->failingSources.contains(localPath))
            throw std::runtime_error(("Cannot load audio source " + localPath).toStdString());
        m_audio->playbacks[m_index].loaded = true;
    }

    QCoro::Task<> play() override
    {
        if (!m_audio)
            co_return;
        m_audio->playbacks[m_index].playing = true;
        // Held playbacks stay in the playing state until released() is emitted; without the hold,
        // playing goes on and off within this call.
        if (m_audio->holdPlayback) {
            QPointer<FakeAudio> audio = m_audio;
            co_await qCoro(audio.data(), &FakeAudio::released);
            if (!audio)
                co_return;
        }
        m_audio->playbacks[m_index].playing = false;
        m_audio->playbacks[m_index].ended = true;
    }

private:
    QPointer<FakeAudio> m_audio;
    qsizetype m_index;
};

} // namespace

platform::AudioPlayerFactory FakeAudio::factory()
{
    // The factory may be kept longer than this object, so it holds a guarded pointer and returns
    // no player once the object is gone.
    QPointer<FakeAudio> self(this);
    return [self]() -> std::unique_ptr<platform::AudioPlayer> {
        if (!self)
            return nullptr;
        self->playbacks << Playback{};
        // The entry was just appended, so its index is size minus one: the first player gets 0.
        return std::make_unique<FakeAudioPlayer>(self.data(), self->playbacks.size() - 1);
    };
}

// Ends the playbacks waiting at this moment. One that starts later waits for the next call.
void FakeAudio::finishAll()
{
    Q_EMIT released();
}

FakePlatform::FakePlatform()
    : dialogs(std::make_shared<FakeDialogs>()),
      choosers(std::make_shared<FakeFileChoosers>()),
      urls(std::make_shared<FakeUrlLauncher>()),
      files(std::make_shared<FakeFileOpener>()),
      pictures(std::make_shared<FakePictureCache>()),
      audio(std::make_shared<FakeAudio>())
{
    platform::setDialogs(dialogs);
    platform::setFileChoosers(choosers);
    platform::setUrlLauncher(urls);
    platform::setFileOpener(files);
    platform::setPictureCache(pictures);
    platform::setAudioPlayerFactory(audio->factory());
}

FakePlatform::~FakePlatform()
{
    // Runs before the members are released, so the fakes still exist while the registry lets go of
    // them.
    platform::resetServices();
}
