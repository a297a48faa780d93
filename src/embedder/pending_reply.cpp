#include "embedder/pending_reply.h"

#include <cstdio>
#include <utility>

namespace embedder {

PendingReply::PendingReply(Handler handler)
    : m_handler(std::move(handler))
{
}

void PendingReply::complete(void *context, int ok, const char *error)
{
    auto *reply = static_cast<PendingReply *>(context);
    if (reply->m_answered) {
        std::fputs("Error: Response can be set only once. Ignoring duplicate response.\n", stderr);
        std::fflush(stderr);
        return;
    }
    reply->m_answered = true;
    // The handler may release the reply (and its owner): take it out first.
    Handler handler = std::move(reply->m_handler);
    if (handler)
        handler(ok != 0, ok ? QString() : QString::fromUtf8(error ? error : "unknown error"));
}

} // namespace embedder
