#pragma once

#include "platform/audio_player.h"
#include "platform/dialogs.h"
#include "platform/file_choosers.h"
#include "platform/file_opener.h"
#include "platform/picture_cache.h"
#include "platform/url_launcher.h"

#include <exception>
#include <memory>
#include <optional>

// The one registry of platform services. Pages reach the outside world only
// through it; tests put fakes in place with the setters. Until something is set,
// each service is its Qt implementation; the audio player and the URL opener
// come from the host's plug-ins and are unavailable until those register them.
// Passing nullptr to a setter brings back the default.
namespace platform {

Dialogs &dialogs();
FileChoosers &fileChoosers();
UrlLauncher &urlLauncher();
FileOpener &fileOpener();
PictureCache &pictureCache();
// A new player for one playback.
std::unique_ptr<AudioPlayer> makeAudioPlayer();

void setDialogs(std::shared_ptr<Dialogs> service);
void setFileChoosers(std::shared_ptr<FileChoosers> service);
void setUrlLauncher(std::shared_ptr<UrlLauncher> service);
void setFileOpener(std::shared_ptr<FileOpener> service);
void setPictureCache(std::shared_ptr<PictureCache> service);
void setAudioPlayerFactory(AudioPlayerFactory factory);

// Every service back to its default.
void resetServices();

// Shorthands for the dialogs that every page uses.
inline QCoro::Task<std::optional<QString>> showMessage(const QString &title, const QString &content,
                                                       const QList<DialogButton> &buttons)
{
    return dialogs().showMessage(title, content, buttons);
}
inline QCoro::Task<std::optional<int>> showChoice(const QString &title, const QStringList &items,
                                                  const QString &chooseText)
{
    return dialogs().showChoice(title, items, chooseText);
}
inline QCoro::Task<std::optional<QString>> showPassword(const QString &title, const QString &content,
                                                        const QString &okText)
{
    return dialogs().showPassword(title, content, okText);
}
inline void showProgress(const QString &title)
{
    dialogs().showProgress(title);
}
inline bool closeTopMostDialog()
{
    return dialogs().closeTopMost();
}

// A message dialog with one button, which closes it ("Ok" unless given).
// Coroutines call this rather than showMessage with a braced button list:
// g++ 12 mishandles a braced list, or a lambda, that is a temporary inside a
// co_await expression. Arguments of co_await are therefore named locals, or
// come through helpers like this one.
QCoro::Task<> showOk(QString title, QString content, QString button = QStringLiteral("Ok"));

// The ending of a failed step: prints `consolePrefix` followed by the error's
// text and shows the error in a one-button dialog titled `title` (its content
// is the error's text unless `content` is given).
QCoro::Task<> showError(QString consolePrefix, QString title, QString error,
                        std::optional<QString> content = std::nullopt);

// The text of a caught error.
QString errorText(const std::exception &error);

} // namespace platform
