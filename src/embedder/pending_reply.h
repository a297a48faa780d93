#pragma once

#include <QString>

#include <functional>

namespace embedder {

// The application's side of one asynchronous request to a plug-in. Its address is
// the context that travels with the request through the C interface; the
// plug-in answers through complete(). Only the first answer counts.
class PendingReply
{
public:
    using Handler = std::function<void(bool ok, const QString &error)>;

    explicit PendingReply(Handler handler);

    bool answered() const { return m_answered; }

    // A VxrCompletionFn.
    static void complete(void *context, int ok, const char *error);

private:
    Handler m_handler;
    bool m_answered = false;
};

} // namespace embedder
