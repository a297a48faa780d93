// Audio playback plug-in: local sound files played with Qt Multimedia.
#include "vxr_audio_plugin.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QObject>
#include <QUrl>

namespace {

// One request of the application, answered once.
struct Request
{
    VxrCompletionFn done = nullptr;
    void *context = nullptr;

    bool pending() const { return done != nullptr; }
};

} // namespace

struct VxrAudioPlayer : QObject
{
    VxrAudioPlayer()
    {
        m_player.setAudioOutput(&m_output);
        connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            switch (status) {
            case QMediaPlayer::LoadedMedia:
                answer(m_load, true, {});
                break;
            case QMediaPlayer::EndOfMedia:
                answer(m_play, true, {});
                break;
            case QMediaPlayer::InvalidMedia:
                fail(m_player.errorString().isEmpty() ? QStringLiteral("The file cannot be played.")
                                                      : m_player.errorString());
                break;
            default:
                break;
            }
        });
        connect(&m_player, &QMediaPlayer::errorOccurred, this,
                [this](QMediaPlayer::Error, const QString &text) { fail(text); });
    }

    // The application lets go of the player, possibly from inside one of its
    // answers, that is from inside a signal of m_player: silence it now and
    // delete it once control is back in the event loop.
    void release()
    {
        m_released = true;
        QObject::disconnect(&m_player, nullptr, this, nullptr);
        m_load = {};
        m_play = {};
        m_player.stop();
        deleteLater();
    }

    void setSource(const QString &path, Request request)
    {
        supersede(m_load);
        m_load = request;
        if (!QFileInfo(path).isFile()) {
            answerLater(m_load, QStringLiteral("File not found: %1").arg(path));
            return;
        }
        m_player.setSource(QUrl::fromLocalFile(path));
    }

    void play(Request request)
    {
        supersede(m_play);
        m_play = request;
        if (m_player.mediaStatus() == QMediaPlayer::NoMedia || m_player.mediaStatus() == QMediaPlayer::InvalidMedia) {
            answerLater(m_play, QStringLiteral("No sound file loaded."));
            return;
        }
        m_player.setPosition(0);
        m_player.play();
    }

private:
    static void answer(Request &request, bool ok, const QString &error)
    {
        if (!request.pending())
            return;
        const Request taken = request;
        request = {};
        taken.done(taken.context, ok ? 1 : 0, ok ? nullptr : error.toUtf8().constData());
    }

    // Errors found on the call itself still arrive after the call has returned,
    // like every other answer.
    void answerLater(Request &request, const QString &error)
    {
        const Request taken = request;
        request = {};
        QMetaObject::invokeMethod(
            this,
            [this, taken, error] {
                if (!m_released)
                    taken.done(taken.context, 0, error.toUtf8().constData());
            },
            Qt::QueuedConnection);
    }

    void supersede(Request &request) { answer(request, false, QStringLiteral("Replaced by a newer request.")); }

    void fail(const QString &error)
    {
        answer(m_load, false, error);
        if (!m_released)
            answer(m_play, false, error);
    }

    QMediaPlayer m_player;
    QAudioOutput m_output;
    Request m_load;
    Request m_play;
    bool m_released = false;
};

namespace {

VxrAudioPlayerRef createPlayer()
{
    return new VxrAudioPlayer;
}

void setSource(VxrAudioPlayerRef player, const char *path, VxrCompletionFn done, void *context)
{
    player->setSource(QString::fromUtf8(path ? path : ""), Request{done, context});
}

void play(VxrAudioPlayerRef player, VxrCompletionFn done, void *context)
{
    player->play(Request{done, context});
}

void destroyPlayer(VxrAudioPlayerRef player)
{
    if (player)
        player->release();
}

const VxrAudioPlayerApi kAudioPlayerApi = {
    sizeof(VxrAudioPlayerApi), &createPlayer, &setSource, &play, &destroyPlayer,
};

} // namespace

extern "C" VXR_AUDIO_PLUGIN_EXPORT void vxr_audio_plugin_register(VxrPluginRegistrarRef registrar)
{
    if (!registrar)
        return;
#if defined(Q_OS_LINUX)
    // Qt 6.4's FFmpeg backend crashes on machines without an audio device;
    // GStreamer plays to the end there too.
    qputenv("QT_MEDIA_BACKEND", "gstreamer");
#endif
    registrar->vtable->provide_audio_player(registrar, &kAudioPlayerApi);
}
