#pragma once

#include "models/leak.h"
#include "models/project.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <vector>

// The records of a survey folder's import: which project and leaks are created,
// replaced or kept, and the leaks' pictures and memos that go into the project
// storage folder with them. The projects page runs the steps in their order and
// shows what they end with.
namespace survey_import {

// The description file of the survey folder `folder`.
QString descriptionFile(const QString &folder);
// Whether there is one to read.
bool hasDescriptionFile(const QString &folder);

// The id a leak of the survey is stored under: a short id (the detector's own
// number) gets the project id appended so that it is unique across projects.
QString storedLeakId(const Leak &leak);

// Whether the record read from the file is strictly newer than the stored one.
// Throws std::runtime_error naming the record (`record` and `id`) when either
// stamp is not a whole number of seconds.
bool isLater(const QString &fileStamp, const QString &storedStamp, const char *record, const QString &id);

// Throws storage_paths::PathRuleError when a stored project's id differs from
// `id` only in letter case: Windows gives both one storage folder, so the
// second would share, and on deletion remove, the first one's files.
void refuseCaseTwin(const QString &id);

// Creates the project, or replaces the stored one when the file's is later;
// true when either happened. Throws what the store throws, and as isLater.
QCoro::Task<bool> storeProject(Project project);

struct LeaksImported
{
    bool changed = false; // a leak was created or replaced
    QString failure;      // empty when every leak and file went in
};

// Makes the project storage folder, then stores the survey's leaks in file
// order, each in the project's units, and copies the files each one names from
// `survey` into the folder; `filesCopied` runs after a leak's files are in
// place. The records are committed in batches; the first failure (a record, a
// media path leaving the folder, a copy) ends the import and keeps what was
// done before it, and its text, with that of a failed last commit, is the
// failure. Never throws.
QCoro::Task<LeaksImported> storeLeaks(QString survey, Project project, std::vector<Leak> leaks,
                                      std::function<void()> filesCopied);

} // namespace survey_import
