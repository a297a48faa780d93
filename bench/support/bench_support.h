#pragma once

#include "models/leak.h"
#include "models/project.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// What the benchmarks share: measuring, command-line options and generators of
// realistic surveys and databases.
namespace bench {

// ---- measuring -----------------------------------------------------------------

// Peak resident memory of this process in MB since the last resetPeak()
// (VmHWM; the same figure as getrusage's ru_maxrss when never reset).
double peakMb();
void resetPeak();

// Wall time of one call of `work` in seconds.
double timeOnce(const std::function<void()> &work);
// Median of `runs` timed calls; `before` runs untimed ahead of each call.
// With a `label`, prints "<label>: runs ... s" with every run's time first.
double medianSeconds(int runs, const std::function<void()> &work, const std::function<void()> &before = {},
                     const QString &label = {});
double median(std::vector<double> values);

// One line of the result table: "name | figure | reference | ratio | target".
void printRow(const QString &operation, double seconds, double referenceSeconds, const QString &target,
              const QString &extra = {});

// Runs a shell command, returns its exit code (stdout and stderr pass through).
int shell(const QString &command);

// ---- options ------------------------------------------------------------------

// --survey DIR, --db FILE, --keep DIR, --runs N and plain numbers (positional).
struct Options
{
    std::optional<QString> survey;
    std::optional<QString> db;
    std::optional<QString> keep;
    int runs = 5;
    QStringList positional;

    static Options parse(int argc, char **argv);
    int number(int index, int fallback) const;
};

// ---- generators ----------------------------------------------------------------

// A JPEG of `size` with the detail (and file size) of a phone photo.
QString makePhoto(const QString &path, QSize size, int seed);
// A mono 16-bit WAV memo of `seconds`.
QString makeMemo(const QString &path, double seconds);

// Records with every field filled like those of a real survey.
Project project(const QString &id, int index, bool metric = true);
Leak leak(const QString &id, const QString &projectId, int index, bool withMedia = true);

// Writes the survey folder of one project: project_leaks.json, `leaks` leaks with
// two photos (images/) and one memo (voices/) each. Only a few distinct photos
// are encoded; the rest are copies of them, as heavy on disk as real ones.
struct SurveySize
{
    int leaks = 500;
    QSize photoSize{4000, 3000};
    int distinctPhotos = 6;
    double memoSeconds = 4;
};
void writeSurvey(const QString &folder, const QString &projectId, const SurveySize &size);

// Fills the database at `path` (created with the program's schema) with
// `projects` projects sharing `leaks` leaks, in one transaction. The leaks'
// media paths point at files that need not exist.
void writeDatabase(const QString &path, int projects, int leaks);

// Copies the media the leaks of `projectId` refer to from `folder` (a survey
// folder) into the program's storage folder, as an import does.
void copyMedia(const QString &surveyFolder, const QString &storageFolder);

} // namespace bench
