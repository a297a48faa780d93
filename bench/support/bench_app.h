#pragma once

#include "bench_support.h"

#include <QString>

class FakePlatform;

// The program's user interface as the benchmarks start and drive it.
namespace bench {

// What a new process starts from: no connection, empty stores, no live feed.
// Untimed: the program never tears down 100,000 cached leaks before its start.
void freshProcess();

// Starts the program's user interface on the documents folder `docs` and
// returns once the table shows `projects` rows and is painted.
void startUp(const QString &docs, int projects);

// Imports the survey folder through the project page, every dialog answered;
// yields the closing dialog's title and text.
QString importThroughPage(FakePlatform &fakes, const QString &survey);

// The survey folder of a benchmark of imports: the one given with --survey,
// or one of `leaks` leaks (the first number, 500 when none) generated below
// `scratch`, saying so with `label`.
QString surveyFolder(const Options &options, const QString &scratch, const char *label);

// The bytes of the files below `folder`.
qint64 folderBytes(const QString &folder);

} // namespace bench
