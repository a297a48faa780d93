#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

// Opens a file with the default application for its type. The report API
// opens its reports through it; the UI's platform registry and the tests put
// other openers in place with file_opener::set.
class FileOpener
{
public:
    virtual ~FileOpener() = default;

    // Completes once the request has been handed to the system (whether a viewer
    // started is not known); throws std::runtime_error when it cannot be handed over.
    virtual QCoro::Task<> openFile(const QString &path) = 0;
};

namespace file_opener {

// The opener in place: the system's (QDesktopServices) until another is set.
FileOpener &get();
// nullptr brings back the system's.
void set(std::shared_ptr<FileOpener> opener);

} // namespace file_opener
