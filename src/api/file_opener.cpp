/*
 * Holds one opener for the whole process. The desktop one is made by the first get() that finds
 * none set, so set(nullptr) takes effect at the next get().
 */
#include "api/file_opener.h"

#include <QDesktopServices>
#include <QUrl>

#include <stdexcept>

namespace {

class DesktopFileOpener : public FileOpener
{
public:
    QCoro::Task<> openFile(const QString &path) override
    {
        // The exception is kept in the task and reaches the caller when the task is awaited.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            throw std::runtime_error(("Could not open " + path).toStdString());
        co_return;
    }
};

std::shared_ptr<FileOpener> &current()
{
    static std::shared_ptr<FileOpener> opener;
    return opener;
}

} // namespace

namespace file_opener {

FileOpener &get()
{
    if (!current())
        current() = std::make_shared<DesktopFileOpener>();
    return *current();
}

void set(std::shared_ptr<FileOpener> opener)
{
    current() = std::move(opener);
}

} // namespace file_opener
