/*
 * Holds the current implementation of each service and hands out references to it. Most getters
 * create their Qt default on first use if the slot is empty, which is why a setter given nullptr
 * restores the default. The file opener is kept in its own registry, and audio players are made
 * anew for each call. The dialog helpers at the end go through the same getters, so they use
 * whatever dialogs are set.
 */
#include "platform/platform.h"

#include "platform/qt_dialogs.h"
#include "platform/qt_services.h"
#include "utils/console.h"

namespace platform {
namespace {

struct Registry
{
    std::shared_ptr<Dialogs> dialogs;
    std::shared_ptr<FileChoosers> fileChoosers;
    std::shared_ptr<UrlLauncher> urlLauncher;
    std::shared_ptr<PictureCache> pictureCache;
    AudioPlayerFactory audioPlayerFactory;
};

Registry &registry()
{
    static Registry r;
    return r;
}

// The slot keeps ownership. The returned reference can dangle once a setter or resetServices()
// replaces the service, so fetch it anew rather than storing it.
template<typename Service, typename Default>
Service &orDefault(std::shared_ptr<Service> &slot)
{
    if (!slot)
        slot = std::make_shared<Default>();
    return *slot;
}

} // namespace

Dialogs &dialogs()
{
    return orDefault<Dialogs, QtDialogs>(registry().dialogs);
}

FileChoosers &fileChoosers()
{
    return orDefault<FileChoosers, QtFileChoosers>(registry().fileChoosers);
}

UrlLauncher &urlLauncher()
{
    return orDefault<UrlLauncher, UnavailableUrlLauncher>(registry().urlLauncher);
}

FileOpener &fileOpener()
{
    return file_opener::get();
}

PictureCache &pictureCache()
{
    return orDefault<PictureCache, PictureCache>(registry().pictureCache);
}

std::unique_ptr<AudioPlayer> makeAudioPlayer()
{
    // A factory may be set and still return null; both cases end in the unavailable player, so the
    // caller never gets a null pointer.
    if (registry().audioPlayerFactory)
        if (auto player = registry().audioPlayerFactory())
            return player;
    return std::make_unique<UnavailableAudioPlayer>();
}

void setDialogs(std::shared_ptr<Dialogs> service)
{
    registry().dialogs = std::move(service);
}

void setFileChoosers(std::shared_ptr<FileChoosers> service)
{
    registry().fileChoosers = std::move(service);
}

void setUrlLauncher(std::shared_ptr<UrlLauncher> service)
{
    registry().urlLauncher = std::move(service);
}

void setFileOpener(std::shared_ptr<FileOpener> service)
{
    file_opener::set(std::move(service));
}

void setPictureCache(std::shared_ptr<PictureCache> service)
{
    registry().pictureCache = std::move(service);
}

void setAudioPlayerFactory(AudioPlayerFactory factory)
{
    registry().audioPlayerFactory = std::move(factory);
}

void resetServices()
{
    registry() = Registry{};
    file_opener::set(nullptr);
}

// The texts are taken by value so that they live in the coroutine's frame while the dialog is
// open.
QCoro::Task<> showOk(QString title, QString content, QString button)
{
    const QList<DialogButton> buttons{DialogButton(button)};
    co_await dialogs().showMessage(title, content, buttons);
}

QCoro::Task<> showError(QString consolePrefix, QString title, QString error, std::optional<QString> content)
{
    // Printed before the dialog is awaited, so the console has the error while the dialog is still
    // open.
    console::print(consolePrefix + error);
    // Content that is given but empty is shown as it is; only absent content is replaced by the
    // error's text.
    QCoro::Task<> showing = showOk(title, content.value_or(error));
    co_await std::move(showing);
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace platform
