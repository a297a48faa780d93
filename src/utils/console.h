#pragma once

#include <QString>

#include <functional>

// Diagnostic lines: one plain line on standard output, flushed at once.
// Tests install a sink to capture the lines instead.
namespace console {

void print(const QString &line);

using Sink = std::function<void(const QString &)>;
// Replaces the sink; an empty sink restores standard output. Returns the previous one.
Sink setSink(Sink sink);

} // namespace console
