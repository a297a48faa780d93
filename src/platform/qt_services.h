#pragma once

#include "platform/audio_player.h"
#include "platform/file_choosers.h"
#include "platform/file_opener.h"
#include "platform/url_launcher.h"

// Qt implementations of the small platform services, and the stand-ins used
// until the host registers its audio and URL plug-ins.
namespace platform {

class QtFileChoosers : public FileChoosers
{
public:
    QCoro::Task<std::optional<QString>> chooseFolder() override;
    QCoro::Task<std::optional<PickedFile>> chooseFile(const QStringList &extensions) override;
};

// No URL plug-in registered: nothing can be opened.
class UnavailableUrlLauncher : public UrlLauncher
{
public:
    QCoro::Task<bool> canLaunch(const QString &url) override;
    QCoro::Task<> launch(const QString &url) override;
};

// No audio plug-in registered: every source fails to load.
class UnavailableAudioPlayer : public AudioPlayer
{
public:
    QCoro::Task<> setSource(const QString &localPath) override;
    QCoro::Task<> play() override;
};

} // namespace platform
