#pragma once

#include "models/leak.h"

#include <QColor>
#include <QString>

#include <functional>
#include <vector>

// The figures behind the report's statistics sections: leaks counted and summed
// per key, and the colours of the pie chart slices.
namespace report {

struct StatisticsRow
{
    QString label;
    qint64 count = 0;
    double loss = 0;
    double cost = 0;
};

// One row per distinct key (exact text), in the order in which the keys first
// occur in `leaks`; sums are added in list order.
std::vector<StatisticsRow> rowsByKey(const std::vector<Leak> &leaks, const std::function<QString(const Leak &)> &key);

struct GradeRow
{
    qint64 grade = 0;
    StatisticsRow row; // labelled "Level <grade>"
};

// The rows of the grades 0 to 4, always present, then a row for every other
// grade in the order of its first occurrence.
std::vector<GradeRow> rowsByGrade(const std::vector<Leak> &leaks);

// Sum of the loss column, added in row order.
double totalLoss(const std::vector<StatisticsRow> &rows);

// Share of `loss` in `total` in whole percent, rounded down and held within
// -100 to 100; 0 when total is 0 or the share is not a finite number.
int percentOf(double loss, double total);

// Colour of the slice at `position` (from 1). The first 99 are the Material
// Design colours, nine shades (900 down to 100) of eleven hues; then twelve
// accents; from there on the list starts again.
QColor sliceColor(int position);
inline constexpr int kPaletteSize = 111;

} // namespace report
