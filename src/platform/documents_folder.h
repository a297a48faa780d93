#pragma once

#include <QString>

#include <optional>

namespace platform {

// The current user's documents folder, as the system reports it.
class DocumentsFolder
{
public:
    virtual ~DocumentsFolder() = default;

    // Nothing when the system cannot name it.
    virtual std::optional<QString> path() const = 0;
};

} // namespace platform
