#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The file copies of an import: a leak's pictures and memos go from the survey
// folder to the project storage folder, in the leaks' order, right after the
// leak's record is stored, and the first failed copy ends the import.
namespace import_copies {

struct FileCopy
{
    QString source, folder, target;

    bool operator==(const FileCopy &) const = default;
};

struct CopyResult
{
    size_t done = 0;              // copies that succeeded, in order
    std::optional<QString> error; // why the next one failed
};

// Copies in order and stops at the first failure. Blocks.
CopyResult copyAll(const std::vector<FileCopy> &copies);

// Copies of one import whose bytes are copied ahead of their turn, on two
// threads of their own, into a staging folder inside the project folder. When
// a leak's turn comes its files are renamed into place in order, so what the
// import leaves at the targets, and where it stops, is what copyAll leak by
// leak would leave. Reading the survey while the records are stored, and with
// a second core, is what brings the import near the speed of a plain copy.
//
// The plan is only a forecast: a leak whose copies turn out other than planned
// is copied the plain way, and nothing is ever written outside the staging
// folder before its turn. At most a few dozen files are staged ahead.
class CopiesAhead
{
public:
    // `plan`: for each leak of the import in file order, the copies it is
    // expected to make (none when unknown). `storage` is the project folder.
    CopiesAhead(const QString &storage, std::vector<std::vector<FileCopy>> plan);
    // Ends the threads, blocking; finish() is the way that does not block.
    ~CopiesAhead();
    CopiesAhead(const CopiesAhead &) = delete;
    CopiesAhead &operator=(const CopiesAhead &) = delete;

    // The copies of the leak at `index`, as copyAll(copies) would make them.
    // Leaks are taken in order; a leak that is skipped needs no call.
    QCoro::Task<CopyResult> copy(size_t index, std::vector<FileCopy> copies);

    // Stops copying ahead and removes the staged bytes no leak took.
    QCoro::Task<> finish();

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

// Removes the staging folders that an import which never ended (the program
// was killed, the power failed) left in the project folder `storage`. Only
// folders untouched for an hour are taken: a younger one may belong to an
// import still running in another window. Blocks; never fails.
void removeStaleStaging(const QString &storage);

} // namespace import_copies
