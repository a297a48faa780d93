/*
 * Sends each line to the installed sink, or to standard output as UTF-8 when there is none.
 */
#include "utils/console.h"

#include <cstdio>

namespace console {
namespace {
Sink &currentSink()
{
    static Sink sink;
    return sink;
}
} // namespace

void print(const QString &line)
{
    if (const auto &sink = currentSink()) {
        sink(line);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

Sink setSink(Sink sink)
{
    // Moving leaves the stored function unspecified; the assignment below gives it a definite
    // value.
    Sink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

} // namespace console
