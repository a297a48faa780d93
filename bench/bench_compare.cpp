// Comparing two surveys of a plant of 5,000 leaks each: the earlier survey in
// cfm, the current one in l/min; 4,000 tags found again (one in ten of them
// repeated at two locations, shuffled), 1,000 leaks gone, 1,000 new and a fifth
// of the current leaks repaired. Against copying both lists and sorting the
// copies by tag, the least any matching by tag has to do.
//
// Usage: bench_compare [leaks=5000] [--runs N]

#include "bench_support.h"

#include "report/survey_comparison.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

struct Surveys
{
    std::vector<Leak> earlier;
    std::vector<Leak> current;
    QHash<QString, LeakRepair> repairs;
};

Surveys makeSurveys(int count)
{
    Surveys s;
    for (int i = 0; i < count; ++i) {
        Leak leak = bench::leak(QStringLiteral("E%1").arg(i), QStringLiteral("P0"), i, false);
        if (i % 10 == 0)
            leak.tag = QStringLiteral("T-%1").arg(i / 10 * 10 + 1, 4, 10, QLatin1Char('0')); // repeated tags
        leak.flow_unit = QStringLiteral("cfm");
        leak.currency_unit = QStringLiteral("EUR");
        s.earlier.push_back(leak);
    }
    const int kept = count * 4 / 5;
    for (int i = 0; i < count; ++i) {
        // The first 4/5 of the tags again, then new ones.
        const int index = i < kept ? i : count + i;
        Leak leak = bench::leak(QStringLiteral("C%1").arg(i), QStringLiteral("P1"), index, false);
        if (i < kept)
            leak.tag = s.earlier[size_t(i)].tag;
        leak.flow_unit = QStringLiteral("l/min");
        leak.currency_unit = QStringLiteral("EUR");
        s.current.push_back(leak);
        if (i % 5 == 0)
            s.repairs.insert(leak.id, LeakRepair{LeakRepair::State::Repaired, {}, {}});
    }
    std::mt19937 random(17);
    std::shuffle(s.current.begin(), s.current.end(), random);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bench::Options options = bench::Options::parse(argc, argv);
    const int count = options.number(0, 5000);
    std::printf("compare: two surveys of %d leaks\n", count);
    const Surveys s = makeSurveys(count);
    const report::RepairLookup repairOf = [&s](const QString &id) { return s.repairs.value(id); };

    report::SurveyComparison result;
    const double compare = bench::medianSeconds(options.runs, [&] {
        result = report::compareSurveys(s.earlier, {QStringLiteral("cfm"), QStringLiteral("EUR")}, s.current,
                                        {QStringLiteral("l/min"), QStringLiteral("EUR")}, repairOf);
    });
    const double reference = bench::medianSeconds(options.runs, [&] {
        std::vector<Leak> a = s.earlier, b = s.current;
        const auto byTag = [](const Leak &x, const Leak &y) { return x.tag.trimmed() < y.tag.trimmed(); };
        std::sort(a.begin(), a.end(), byTag);
        std::sort(b.begin(), b.end(), byTag);
    });
    std::printf("compare: %zu fixed, %zu still leaking, %zu new\n", result.fixed.size(), result.stillLeaking.size(),
                result.newLeaks.size());
    bench::printRow(QStringLiteral("compare two surveys of %1 leaks each").arg(count), compare, reference,
                    QStringLiteral("< 0.2 s"),
                    QStringLiteral("%1 (%2 runs); %3 fixed, %4 still leaking, %5 new")
                        .arg(compare < 0.2 ? QStringLiteral("met") : QStringLiteral("NOT met"))
                        .arg(options.runs)
                        .arg(result.fixed.size())
                        .arg(result.stillLeaking.size())
                        .arg(result.newLeaks.size()));
    return 0;
}
