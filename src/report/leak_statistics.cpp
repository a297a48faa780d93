/*
 * Groups leaks into rows of counts and sums, and computes the percentages and colours to show them
 * with. Both groupings keep a hash from key to row position, so rows stay in order of creation and
 * are found without searching the list. Both add leaks through add(), so a row's count, loss and
 * cost cover the same leaks.
 */
#include "report/leak_statistics.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace report {
namespace {

// Material Design colours: per hue (amber, blue, cyan, deep purple, green,
// indigo, orange, pink, red, teal, yellow) its shades 900, 800, ..., 100.
constexpr unsigned kShades[11][9] = {
    {0xFF6F00, 0xFF8F00, 0xFFA000, 0xFFB300, 0xFFC107, 0xFFCA28, 0xFFD54F, 0xFFE082, 0xFFECB3},
    {0x0D47A1, 0x1565C0, 0x1976D2, 0x1E88E5, 0x2196F3, 0x42A5F5, 0x64B5F6, 0x90CAF9, 0xBBDEFB},
    {0x006064, 0x00838F, 0x0097A7, 0x00ACC1, 0x00BCD4, 0x26C6DA, 0x4DD0E1, 0x80DEEA, 0xB2EBF2},
    {0x311B92, 0x4527A0, 0x512DA8, 0x5E35B1, 0x673AB7, 0x7E57C2, 0x9575CD, 0xB39DDB, 0xD1C4E9},
    {0x1B5E20, 0x2E7D32, 0x388E3C, 0x43A047, 0x4CAF50, 0x66BB6A, 0x81C784, 0xA5D6A7, 0xC8E6C9},
    {0x1A237E, 0x283593, 0x303F9F, 0x3949AB, 0x3F51B5, 0x5C6BC0, 0x7986CB, 0x9FA8DA, 0xC5CAE9},
    {0xE65100, 0xEF6C00, 0xF57C00, 0xFB8C00, 0xFF9800, 0xFFA726, 0xFFB74D, 0xFFCC80, 0xFFE0B2},
    {0x880E4F, 0xAD1457, 0xC2185B, 0xD81B60, 0xE91E63, 0xEC407A, 0xF06292, 0xF48FB1, 0xF8BBD0},
    {0xB71C1C, 0xC62828, 0xD32F2F, 0xE53935, 0xF44336, 0xEF5350, 0xE57373, 0xEF9A9A, 0xFFCDD2},
    {0x004D40, 0x00695C, 0x00796B, 0x00897B, 0x009688, 0x26A69A, 0x4DB6AC, 0x80CBC4, 0xB2DFDB},
    {0xF57F17, 0xF9A825, 0xFBC02D, 0xFDD835, 0xFFEB3B, 0xFFEE58, 0xFFF176, 0xFFF59D, 0xFFF9C4},
};

// Entries 100 to 111: the A400 accents of the same hues, then grey 600.
constexpr unsigned kAccents[12] = {0xFFC400, 0x2979FF, 0x00E5FF, 0x651FFF, 0x00E676, 0x3D5AFE,
                                   0xFF9100, 0xF50057, 0xFF1744, 0x1DE9B6, 0xFFEA00, 0x757575};

void add(StatisticsRow &row, const Leak &leak)
{
    ++row.count;
    row.loss += leak.calculate_loss;
    row.cost += leak.calculate_costs;
}

} // namespace

std::vector<StatisticsRow> rowsByKey(const std::vector<Leak> &leaks, const std::function<QString(const Leak &)> &key)
{
    std::vector<StatisticsRow> rows;
    // Holds positions, not pointers, because push_back() may move the rows.
    QHash<QString, size_t> index;
    for (const Leak &leak : leaks) {
        const QString k = key(leak);
        auto it = index.find(k);
        if (it == index.end()) {
            it = index.insert(k, rows.size());
            rows.push_back(StatisticsRow{k, 0, 0, 0});
        }
        add(rows[*it], leak);
    }
    return rows;
}

std::vector<GradeRow> rowsByGrade(const std::vector<Leak> &leaks)
{
    std::vector<GradeRow> rows;
    QHash<qint64, size_t> index;
    // Finds or creates the row of a grade. The reference lasts only until the next call that adds
    // a row, so it is used at once.
    auto rowOf = [&](qint64 grade) -> GradeRow & {
        auto it = index.find(grade);
        if (it == index.end()) {
            it = index.insert(grade, rows.size());
            rows.push_back(GradeRow{grade, StatisticsRow{QStringLiteral("Level ") + QString::number(grade), 0, 0, 0}});
        }
        return rows[*it];
    };
    // With these rows made first, grade 3 sits at index 3, and a first leak of grade 7 gets index
    // 5.
    for (qint64 grade = 0; grade <= 4; ++grade)
        rowOf(grade);
    for (const Leak &leak : leaks)
        add(rowOf(leak.leakage_grade).row, leak);
    return rows;
}

double totalLoss(const std::vector<StatisticsRow> &rows)
{
    double total = 0;
    for (const StatisticsRow &row : rows)
        total += row.loss;
    return total;
}

// 1 of 3 gives 33. Below zero, rounding also goes down: -0.5 percent becomes -1.
int percentOf(double loss, double total)
{
    const double share = loss / total * 100;
    // A zero, tiny or infinite total gives no share (or one no int can hold).
    if (total == 0 || !std::isfinite(share))
        return 0;
    // Clamped before the cast, because converting a double that an int cannot hold is undefined.
    return int(std::clamp(std::floor(share), -100.0, 100.0));
}

QColor sliceColor(int position)
{
    // Positions below 1 count as 1. Position 112 gives 111 % 111 = 0, the first colour again.
    const int i = ((std::max(position, 1) - 1) % kPaletteSize);
    // The hue changes at each step and the shade after eleven: position 2 is [1][0], position 12
    // is [0][1]. Position 100 gives i = 99, the first accent.
    if (i < 99)
        return QColor::fromRgb(kShades[i % 11][i / 11]);
    return QColor::fromRgb(kAccents[i - 99]);
}

} // namespace report
