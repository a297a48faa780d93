/*
 * Turns the C function tables that plug-ins supply into the platform layer's audio player and URL
 * launcher. An audio request gives the plug-in a PendingReply as its context, and the coroutine
 * that made the request waits on a shared Outcome until the plug-in answers. A failed answer is
 * thrown as std::runtime_error in the waiting coroutine. URL calls return their result directly
 * and need no reply object. The tables are kept by pointer, so they must outlive the adapters.
 */
#include "embedder/platform_adapters.h"

#include "embedder/pending_reply.h"
#include "platform/platform.h"

#include <coroutine>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace embedder {
namespace {

// The outcome of one request, and the coroutine waiting for it.
struct Outcome
{
    bool done = false;
    bool ok = false;
    QString error;
    std::coroutine_handle<> waiter;
};

// Waits for an Outcome. If the plug-in answers inside the call itself, done is already set and the
// coroutine goes on without suspending.
struct OutcomeAwaiter
{
    std::shared_ptr<Outcome> outcome;

    bool await_ready() const noexcept { return outcome->done; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { outcome->waiter = waiter; }
    void await_resume() const
    {
        if (!outcome->ok)
            throw std::runtime_error(outcome->error.toStdString());
    }
};

class PluginAudioPlayer : public platform::AudioPlayer
{
public:
    explicit PluginAudioPlayer(const VxrAudioPlayerApi *api)
        : m_api(api)
        , m_player(api->create())
    {
    }

    ~PluginAudioPlayer() override
    {
        if (m_player)
            m_api->destroy(m_player);
    }

    QCoro::Task<> setSource(const QString &localPath) override
    {
        // The bytes live in the coroutine's frame, so the path stays valid while the request is
        // pending.
        const QByteArray path = localPath.toUtf8();
        co_await request(
            [&](VxrCompletionFn done, void *context) { m_api->set_source(m_player, path.constData(), done, context); });
    }

    QCoro::Task<> play() override
    {
        co_await request([&](VxrCompletionFn done, void *context) { m_api->play(m_player, done, context); });
    }

private:
    template <typename Send> OutcomeAwaiter request(Send send)
    {
        auto outcome = std::make_shared<Outcome>();
        // Without a player the plug-in is not called: the outcome is finished as a failure, and
        // awaiting it throws this text.
        if (!m_player) {
            outcome->done = true;
            outcome->error = QStringLiteral("The audio plug-in could not make a player.");
            return {outcome};
        }
        // Replies live as long as the player: a plug-in that answers twice must
        // find the first reply still there to be told off.
        m_replies.push_back(std::make_unique<PendingReply>([outcome](bool ok, const QString &error) {
            outcome->done = true;
            outcome->ok = ok;
            outcome->error = error;
            // Cleared before resuming, so one waiter is resumed once. It is empty when the answer
            // comes before the coroutine has suspended; done then carries the result.
            if (auto waiter = std::exchange(outcome->waiter, {}))
                waiter.resume();
        }));
        // The reply is stored before this call because the plug-in may answer during it.
        send(&PendingReply::complete, m_replies.back().get());
        return {outcome};
    }

    const VxrAudioPlayerApi *m_api;
    VxrAudioPlayerRef m_player;
    std::vector<std::unique_ptr<PendingReply>> m_replies;
};

class PluginUrlLauncher : public platform::UrlLauncher
{
public:
    explicit PluginUrlLauncher(const VxrUrlLauncherApi *api)
        : m_api(api)
    {
    }

    QCoro::Task<bool> canLaunch(const QString &url) override
    {
        co_return m_api->can_launch(url.toUtf8().constData()) != 0;
    }

    QCoro::Task<> launch(const QString &url) override
    {
        if (!m_api->launch(url.toUtf8().constData()))
            throw std::runtime_error(("The system did not open " + url).toStdString());
        // Makes this function a coroutine, so the exception above travels through the task.
        co_return;
    }

private:
    const VxrUrlLauncherApi *m_api;
};

} // namespace

void installAudioPlayer(const VxrAudioPlayerApi *api)
{
    platform::setAudioPlayerFactory([api] { return std::make_unique<PluginAudioPlayer>(api); });
}

void installUrlLauncher(const VxrUrlLauncherApi *api)
{
    platform::setUrlLauncher(std::make_shared<PluginUrlLauncher>(api));
}

} // namespace embedder
