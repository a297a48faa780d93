#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace platform {

// Opens a file with the default application for its type.
class FileOpener
{
public:
    virtual ~FileOpener() = default;

    // Completes once the request has been handed to the system (whether a viewer
    // started is not known); throws std::runtime_error when it cannot be handed over.
    virtual QCoro::Task<> openFile(const QString &path) = 0;
};

} // namespace platform
