/*
 * Copies an import's files ahead of their turn and puts them in place leak by leak. The
 * constructor flattens the plan into one list of entries, which the threads in work() claim in
 * order and copy into a staging folder. copy() moves the window they may work in, then has place()
 * move the leak's staged files to their targets or, when the plan does not match, falls back on
 * copyAll. Threads, copy() and end() signal each other through one mutex and one condition
 * variable. Leaks must be taken in ascending order, because the window starts at the leak asked
 * for last.
 */
#include "state/import_copies.h"

#include "state/storage_paths.h"

#include <QCoro/QCoroFuture>

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace import_copies {
namespace {

// Copies staged beyond the first copy of the leak whose turn it is. A few
// leaks' worth keeps both threads busy while the records are stored, and
// bounds what a stopped import copied for nothing.
constexpr size_t kCopiesAhead = 32;
constexpr int kThreads = 2;

// The leading dot hides the folder on Unix, so removeStaleStaging, which finds leftovers by this
// prefix, has to list hidden folders too.
const QString kStagingPrefix = QStringLiteral(".import-");

} // namespace

CopyResult copyAll(const std::vector<FileCopy> &copies)
{
    CopyResult result;
    for (const FileCopy &copy : copies) {
        result.error = storage_paths::copyReplacing(copy.source, copy.folder, copy.target);
        if (result.error)
            break;
        ++result.done;
    }
    return result;
}

// Owned jointly by the CopiesAhead, its threads and the tasks copy() and finish() start, so a task
// still running finds its state alive. The entries keep their number once the threads run, which
// lets work() and place() read an entry's copy without the mutex; state and error change under it.
struct CopiesAhead::Shared
{
    // An entry goes from Waiting to Busy to Staged, or from Waiting to Dropped, which leaves its
    // copy to the plain way. Staged also covers a failed staging; error tells the two apart.
    enum class State { Waiting, Busy, Staged, Dropped };
    struct Entry
    {
        FileCopy copy;
        State state = State::Waiting;
        std::optional<QString> error; // of the staging
    };

    QString storage;
    std::vector<Entry> entries;      // every planned copy, in the import's order
    // Leaks with 2, 0 and 3 copies give 0, 2, 2, 5: leak 1 has the empty range from 2 to 2, and
    // the last number closes leak 2.
    std::vector<size_t> firstOfLeak; // index into entries; one more than leaks

    std::mutex mutex;
    std::condition_variable changed;
    size_t next = 0;    // the entry a thread stages next
    size_t reached = 0; // the first entry of the leak whose turn it is
    bool stopped = false;
    QString staging; // the folder; empty until made, or when it cannot be
    std::once_flag stagingMade;
    std::vector<std::thread> threads;

    QString stagedName(size_t entry) const { return staging + QLatin1Char('/') + QString::number(entry) + ".part"; }

    void makeStaging()
    {
        QTemporaryDir dir(storage + QLatin1Char('/') + kStagingPrefix + QStringLiteral("XXXXXX"));
        if (!dir.isValid())
            return; // every copy is then made the plain way, in its turn
        // Otherwise the folder would vanish when `dir` goes out of scope; end() removes it
        // instead.
        dir.setAutoRemove(false);
        std::lock_guard lock(mutex);
        staging = dir.path();
    }

    void work()
    {
        // The second thread waits here until the first is done, so neither claims an entry before
        // it is settled whether there is a folder.
        std::call_once(stagingMade, [this] { makeStaging(); });
        for (;;) {
            size_t entry;
            {
                std::unique_lock lock(mutex);
                // With `reached` at 10, entries up to 41 may be claimed; entry 42 waits until
                // copy() moves `reached` on.
                changed.wait(lock, [this] {
                    return stopped || next >= entries.size() || next < reached + kCopiesAhead;
                });
                if (stopped || next >= entries.size())
                    return;
                entry = next++;
                if (staging.isEmpty())
                    entries[entry].state = State::Dropped;
                // Dropped by copy(), or just now for want of a folder. place() may be waiting for
                // this very entry, so it is told.
                if (entries[entry].state == State::Dropped) {
                    changed.notify_all();
                    continue;
                }
                entries[entry].state = State::Busy;
            }
            const FileCopy &copy = entries[entry].copy;
            std::optional<QString> error = storage_paths::copyToStaging(copy.source, stagedName(entry), copy.target);
            {
                std::lock_guard lock(mutex);
                // A failure is only noted here; place() reports it when the entry's turn comes,
                // after the copies before it were put in place.
                entries[entry].state = State::Staged;
                entries[entry].error = std::move(error);
            }
            changed.notify_all();
        }
    }

    // The planned copies of `leak`, put in place in order.
    CopyResult place(size_t leak)
    {
        CopyResult result;
        for (size_t entry = firstOfLeak[leak]; entry < firstOfLeak[leak + 1]; ++entry) {
            State state;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] {
                    return stopped || entries[entry].state == State::Staged || entries[entry].state == State::Dropped;
                });
                if (stopped) {
                    result.error = QStringLiteral("The import was stopped");
                    return result;
                }
                state = entries[entry].state;
            }
            const FileCopy &copy = entries[entry].copy;
            if (state == State::Dropped) {
                result.error = storage_paths::copyReplacing(copy.source, copy.folder, copy.target);
            } else {
                // The folders come first even when the staging failed, so an error in making them
                // is the one reported.
                result.error = storage_paths::makeTargetFolders(copy.folder, copy.target);
                if (!result.error)
                    result.error = entries[entry].error;
                if (!result.error)
                    result.error = storage_paths::moveStaged(stagedName(entry), copy.source, copy.target);
            }
            if (result.error)
                break;
            ++result.done;
        }
        return result;
    }

    void end()
    {
        {
            std::lock_guard lock(mutex);
            if (stopped)
                return;
            stopped = true;
        }
        // The mutex is released by now, since the threads need it to see `stopped`. They are
        // joined before the folder goes, as one may still be writing a part file into it. A later
        // call, such as the destructor's after finish(), returns at the check above.
        changed.notify_all();
        for (std::thread &thread : threads) {
            if (thread.joinable())
                thread.join();
        }
        threads.clear();
        if (!staging.isEmpty())
            QDir(staging).removeRecursively();
    }
};

CopiesAhead::CopiesAhead(const QString &storage, std::vector<std::vector<FileCopy>> plan)
    : m_shared(std::make_shared<Shared>())
{
    Shared &shared = *m_shared;
    shared.storage = storage;
    shared.firstOfLeak.reserve(plan.size() + 1);
    for (std::vector<FileCopy> &copies : plan) {
        shared.firstOfLeak.push_back(shared.entries.size());
        for (FileCopy &copy : copies)
            shared.entries.push_back({std::move(copy), Shared::State::Waiting, std::nullopt});
    }
    shared.firstOfLeak.push_back(shared.entries.size());
    // Without a planned copy no thread starts, and so no staging folder is made.
    if (shared.entries.empty())
        return;
    for (int i = 0; i < kThreads; ++i)
        shared.threads.emplace_back([shared = m_shared] { shared->work(); });
}

CopiesAhead::~CopiesAhead()
{
    m_shared->end();
}

QCoro::Task<CopyResult> CopiesAhead::copy(size_t index, std::vector<FileCopy> copies)
{
    Shared &s = *m_shared;
    bool planned = false;
    if (index + 1 < s.firstOfLeak.size()) {
        std::lock_guard lock(s.mutex);
        const size_t first = s.firstOfLeak[index], last = s.firstOfLeak[index + 1];
        // The plan counts only when number, order and content of the copies all agree.
        planned = !copies.empty() && last - first == copies.size()
                  && std::equal(copies.begin(), copies.end(), s.entries.begin() + qsizetype(first),
                                [](const FileCopy &a, const Shared::Entry &b) { return a == b.copy; });
        if (!planned) {
            // Entries already Busy or Staged are left alone; their part files go with the folder
            // in end().
            for (size_t entry = first; entry < last; ++entry) {
                if (s.entries[entry].state == Shared::State::Waiting)
                    s.entries[entry].state = Shared::State::Dropped;
            }
        }
        s.reached = first;
    }
    s.changed.notify_all();
    // Returns only after the window has moved, so a leak without copies still lets the threads go
    // on.
    if (copies.empty())
        co_return CopyResult{};
    // The work is named before it is awaited: g++ 12 destroys a lambda
    // temporary inside co_await twice, and with it the shared state's count.
    if (!planned) {
        const CopyResult result = co_await QtConcurrent::run(&copyAll, std::move(copies));
        co_return result;
    }
    const auto place = [shared = m_shared, index] { return shared->place(index); };
    const CopyResult result = co_await QtConcurrent::run(place);
    co_return result;
}

QCoro::Task<> CopiesAhead::finish()
{
    const auto end = [shared = m_shared] { shared->end(); };
    co_await QtConcurrent::run(end);
}

void removeStaleStaging(const QString &storage)
{
    const QDateTime hourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600);
    const QFileInfoList folders = QDir(storage).entryInfoList({kStagingPrefix + QLatin1Char('*')},
                                                              QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &folder : folders) {
        // A link is skipped so that the folder it points to is not emptied. A folder last changed
        // 90 minutes ago goes, one changed 30 minutes ago stays.
        if (!folder.isSymLink() && folder.lastModified().toUTC() < hourAgo)
            QDir(folder.filePath()).removeRecursively();
    }
}

} // namespace import_copies
