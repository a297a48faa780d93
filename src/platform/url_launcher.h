#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace platform {

// Opens web addresses with the system's default handler (the browser).
// The real one comes from the URL plug-in that the host registers.
class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;

    // Whether the system has a handler for `url`.
    virtual QCoro::Task<bool> canLaunch(const QString &url) = 0;

    // Hands `url` to its default handler; completes once the system has accepted
    // the request and throws std::runtime_error when it refuses.
    virtual QCoro::Task<> launch(const QString &url) = 0;
};

} // namespace platform
