#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace platform {

// Plays one local sound file. The real one comes from the audio plug-in that the
// host registers; each playback makes a player of its own.
class AudioPlayer
{
public:
    virtual ~AudioPlayer() = default;

    // Loads the file; completes when it is ready to play, throws std::runtime_error
    // when it is missing or cannot be decoded.
    virtual QCoro::Task<> setSource(const QString &localPath) = 0;

    // Plays the loaded file once; completes when playback has ended.
    virtual QCoro::Task<> play() = 0;
};

using AudioPlayerFactory = std::function<std::unique_ptr<AudioPlayer>()>;

} // namespace platform
