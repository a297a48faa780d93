/*
 * Compares the leaks of two surveys and sorts them into fixed, still leaking and new.
 * compareSurveys() settles the units, groups both lists by tag and pairs leaks by index: match[j]
 * holds the earlier partner of current leak j, and earlierTaken marks the partners used, so that
 * no earlier leak is paired twice. Rows are then built from the pairs, summed and ordered by cost.
 * The remaining functions turn figures into text and rank the surveys that a project can be
 * compared with.
 */
#include "report/survey_comparison.h"

#include "utils/number_text.h"
#include "utils/utils.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <exception>

namespace report {
namespace {

// Tags and locations are compared without surrounding spaces but with their case: " A1" equals
// "A1", while "a1" is another key.
QString keyOf(const QString &text)
{
    return text.trimmed();
}

// The flow units a flow converts between, matched exactly as the costs are
// computed.
bool isKnownFlowUnit(const QString &unit)
{
    return unit == QLatin1String("l/min") || unit == QLatin1String("m3/h") || unit == QLatin1String("cfm");
}

// "eur " and "EUR" count as one currency.
bool sameCurrency(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// Pairs leaks of the same location. `match[c]` receives the earlier index of
// current leak c; leaks of one location pair up in survey order. Leaks without
// a location are left alone when `needLocation` is set.
void matchByLocation(const std::vector<Leak> &earlier, const std::vector<int> &e, const std::vector<Leak> &current,
                     const std::vector<int> &c, std::vector<int> &match, std::vector<char> &earlierTaken,
                     bool needLocation)
{
    QHash<QString, std::vector<int>> byLocation;
    for (int i : e)
        byLocation[keyOf(earlier[size_t(i)].location)].push_back(i);
    QHash<QString, size_t> used; // how many of each location's list are taken
    for (int j : c) {
        const QString location = keyOf(current[size_t(j)].location);
        // When needLocation is not set, leaks without a location share the empty key and pair with
        // each other.
        if (needLocation && location.isEmpty())
            continue;
        auto it = byLocation.constFind(location);
        if (it == byLocation.constEnd())
            continue;
        // Counts the earlier leaks already handed out at this location. With two earlier and three
        // current leaks in one place, the third finds next at 2 and stays unmatched.
        size_t &next = used[location];
        if (next < it->size()) {
            const int i = (*it)[next++];
            match[size_t(j)] = i;
            earlierTaken[size_t(i)] = 1;
        }
    }
}

// Pairs the leaks of one tag: by location first, then what is left in order.
void matchRepeatedTag(const std::vector<Leak> &earlier, const std::vector<int> &e, const std::vector<Leak> &current,
                      const std::vector<int> &c, std::vector<int> &match, std::vector<char> &earlierTaken)
{
    // Location pairs come first, so that the fallback cannot use up an earlier leak that has a
    // partner in the same place. With earlier [Roof, Pump] and current [Pump, Gate], Pump goes to
    // Pump and then Gate takes Roof.
    matchByLocation(earlier, e, current, c, match, earlierTaken, false);
    auto left = e.begin();
    for (int j : c) {
        if (match[size_t(j)] >= 0)
            continue;
        // The cursor only moves forward, since a taken leak is never released.
        while (left != e.end() && earlierTaken[size_t(*left)])
            ++left;
        // No earlier leak of this tag is left, so the remaining unmatched ones stay at -1 and
        // become new leaks.
        if (left == e.end())
            break;
        match[size_t(j)] = *left;
        earlierTaken[size_t(*left)] = 1;
    }
}

void sortByCost(std::vector<ComparedLeak> &rows)
{
    // The stable sort puts the highest cost first and keeps rows of equal cost in the order in
    // which they were added.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ComparedLeak &a, const ComparedLeak &b) { return a.cost() > b.cost(); });
}

} // namespace

SurveyUnits SurveyUnits::of(const Project &project)
{
    return {project.flow_unit, project.currency_unit};
}

// Takes the first non-empty text for each unit, so the two may come from different leaks. A unit
// that no leak gives stays empty.
SurveyUnits SurveyUnits::of(const std::vector<Leak> &leaks)
{
    SurveyUnits units;
    for (const Leak &leak : leaks) {
        if (units.flow_unit.isEmpty() && leak.flow_unit)
            units.flow_unit = *leak.flow_unit;
        if (units.currency_unit.isEmpty() && leak.currency_unit)
            units.currency_unit = *leak.currency_unit;
        if (!units.flow_unit.isEmpty() && !units.currency_unit.isEmpty())
            break;
    }
    return units;
}

// For callers that have only the leaks: the units are read from the leaks themselves.
SurveyComparison compareSurveys(const std::vector<Leak> &earlier, const std::vector<Leak> &current,
                                const RepairLookup &repairOf)
{
    return compareSurveys(earlier, SurveyUnits::of(earlier), current, SurveyUnits::of(current), repairOf);
}

// Earlier flows are given in the current survey's unit where that is possible, while costs are
// never converted. `repairOf` may be empty, and the rows then keep their default repair.
SurveyComparison compareSurveys(const std::vector<Leak> &earlier, const SurveyUnits &earlierUnits,
                                const std::vector<Leak> &current, const SurveyUnits &currentUnits,
                                const RepairLookup &repairOf)
{
    SurveyComparison result;
    result.earlierLeaks = earlier.size();
    result.currentLeaks = current.size();
    result.flowUnit = currentUnits.flow_unit;
    result.currency = currentUnits.currency_unit;
    result.earlierFlowUnit = earlierUnits.flow_unit;
    result.earlierCurrency = earlierUnits.currency_unit;
    // The same text is the same unit, known or not; two different texts
    // convert only between known units.
    const bool sameFlowUnit = earlierUnits.flow_unit == currentUnits.flow_unit;
    // "l/min" and "cfm" convert. "l/min" and "l/s" do not, because l/s is not a known unit, yet
    // "l/s" in both surveys is compared as it stands.
    const bool flowConvertible =
        sameFlowUnit || (isKnownFlowUnit(earlierUnits.flow_unit) && isKnownFlowUnit(currentUnits.flow_unit));
    result.flowConverted = !sameFlowUnit && flowConvertible;
    // Without earlier leaks there is no flow to convert, so the flag stays off.
    result.flowNotConvertible = !flowConvertible && !earlier.empty();
    // A blank currency on either side is no mismatch, and the costs are then compared directly.
    result.currencyMismatch = !earlierUnits.currency_unit.trimmed().isEmpty()
                              && !currentUnits.currency_unit.trimmed().isEmpty()
                              && !sameCurrency(earlierUnits.currency_unit, currentUnits.currency_unit);

    // Leaks by tag, each tag's leaks in survey order.
    QHash<QString, std::vector<int>> earlierByTag;
    earlierByTag.reserve(qsizetype(earlier.size()));
    for (size_t i = 0; i < earlier.size(); ++i)
        earlierByTag[keyOf(earlier[i].tag)].push_back(int(i));
    QHash<QString, std::vector<int>> currentByTag;
    currentByTag.reserve(qsizetype(current.size()));
    std::vector<QString> tagOrder; // tags of the current survey, first occurrence first
    for (size_t j = 0; j < current.size(); ++j) {
        const QString tag = keyOf(current[j].tag);
        std::vector<int> &list = currentByTag[tag];
        // An empty list was created by the lookup just above, so this is the tag's first
        // occurrence.
        if (list.empty())
            tagOrder.push_back(tag);
        list.push_back(int(j));
    }

    // -1 means that the current leak has no earlier partner.
    std::vector<int> match(current.size(), -1);
    std::vector<char> earlierTaken(earlier.size(), 0);
    for (const QString &tag : tagOrder) {
        const auto e = earlierByTag.constFind(tag);
        if (tag.isEmpty()) {
            // No tag says which leak is which: only the same location does.
            if (e != earlierByTag.constEnd())
                matchByLocation(earlier, *e, current, currentByTag[tag], match, earlierTaken, true);
            continue;
        }
        if (e == earlierByTag.constEnd())
            continue;
        const std::vector<int> &c = currentByTag[tag];
        // A tag that occurs once in each survey is taken as the same leak, even when the locations
        // differ.
        if (e->size() == 1 && c.size() == 1) {
            match[size_t(c.front())] = e->front();
            earlierTaken[size_t(e->front())] = 1;
        } else {
            matchRepeatedTag(earlier, *e, current, c, match, earlierTaken);
        }
    }

    // Gives nothing when the units cannot be converted, which leaves flowChange empty as well.
    auto earlierFlow = [&](const Leak &leak) -> std::optional<double> {
        if (!flowConvertible)
            return std::nullopt;
        return result.flowConverted
                   ? Utils::conventFlow(leak.calculate_loss, earlierUnits.flow_unit, currentUnits.flow_unit)
                   : leak.calculate_loss;
    };
    auto describe = [](ComparedLeak &row, const Leak &leak) {
        row.tag = leak.tag;
        row.location = leak.location;
        row.grp = leak.grp;
    };

    for (size_t j = 0; j < current.size(); ++j) {
        const Leak &now = current[j];
        ComparedLeak row;
        row.currentId = now.id;
        describe(row, now);
        row.currentFlow = now.calculate_loss;
        row.currentCost = now.calculate_costs;
        if (repairOf)
            row.repair = repairOf(now.id);
        // Tested before the repair state: a leak without a partner is new even when its repair is
        // marked as fixed.
        if (match[j] < 0) {
            result.newLeaks.push_back(std::move(row));
            continue;
        }
        const Leak &before = earlier[size_t(match[j])];
        row.earlierId = before.id;
        row.earlierFlow = earlierFlow(before);
        row.earlierCost = before.calculate_costs;
        // The current flow and cost were set above for every current leak, so only the earlier
        // flow can be missing.
        if (row.earlierFlow)
            row.flowChange = *row.currentFlow - *row.earlierFlow;
        // Amounts in two currencies have no meaningful difference, so costChange is then left
        // unset.
        if (!result.currencyMismatch)
            row.costChange = *row.currentCost - *row.earlierCost;
        (row.repair.isFixed() ? result.fixed : result.stillLeaking).push_back(std::move(row));
    }
    // Earlier leaks without a partner were not found again and count as fixed. Their rows get no
    // current id, flow or cost.
    for (size_t i = 0; i < earlier.size(); ++i) {
        if (earlierTaken[i])
            continue;
        const Leak &before = earlier[i];
        ComparedLeak row;
        row.earlierId = before.id;
        describe(row, before);
        row.earlierFlow = earlierFlow(before);
        row.earlierCost = before.calculate_costs;
        result.fixed.push_back(std::move(row));
    }

    // Starts as a known zero. One row without a flow empties the total, and the test in the loop
    // keeps it empty, so a partial sum is never given as the whole.
    result.flowRemoved = 0.0;
    for (const ComparedLeak &row : result.fixed) {
        const std::optional<double> flow = row.flow();
        if (!flow)
            result.flowRemoved.reset();
        else if (result.flowRemoved)
            *result.flowRemoved += *flow;
        // Leaks not found again have their cost in the earlier survey's currency, so on a mismatch
        // they go into a total of their own.
        if (row.isGone() && result.currencyMismatch)
            result.costRemovedEarlierCurrency += row.cost();
        else
            result.costRemoved += row.cost();
    }
    for (const ComparedLeak &row : result.stillLeaking) {
        result.flowStillOpen += *row.currentFlow;
        result.costStillOpen += row.cost();
    }
    for (const ComparedLeak &row : result.newLeaks) {
        result.newFlow += *row.currentFlow;
        result.newCost += row.cost();
    }
    sortByCost(result.fixed);
    sortByCost(result.stillLeaking);
    sortByCost(result.newLeaks);
    return result;
}

// The digits come from the absolute value and the sign is put before them, so a rise also shows
// its plus sign.
QString changeText(double value, int decimals)
{
    const QString text = numtext::fixed(std::abs(value), decimals);
    // A change too small for the decimals shown, such as -0.004 with two, reads as zero and gets
    // no sign, which avoids "-0.00".
    if (text.toDouble() == 0)
        return text;
    return (value < 0 ? QLatin1Char('-') : QLatin1Char('+')) + text;
}

QString notAvailable()
{
    return QStringLiteral("n/a");
}

QString flowText(const std::optional<double> &flow)
{
    return flow ? numtext::fixed(*flow, 2) : notAvailable();
}

QString fixedHow(const ComparedLeak &row)
{
    return row.isGone() ? QStringLiteral("not found") : LeakRepair::nameOf(row.repair.state);
}

// Also false when the stamps are equal or either cannot be read, so comparisonCandidates() ranks
// such a survey among the earlier ones.
bool surveyedLater(const Project &other, const Project &project)
{
    const std::optional<qint64> when = Utils::millisecondsOfStamp(other.create_at);
    const std::optional<qint64> than = Utils::millisecondsOfStamp(project.create_at);
    return when && than && *when > *than;
}

// Ranks every project except `project` itself, which is recognised by its id. `customerOf` is
// called without a test and must hold a function.
std::vector<Project> comparisonCandidates(const Project &project, const std::vector<Project> &projects,
                                          const std::function<QString(const QString &projectId)> &customerOf)
{
    const QString customer = customerOf(project.id).trimmed();
    struct Candidate
    {
        Project project;
        bool later;
        bool sameCustomer;
        qint64 when;
    };
    std::vector<Candidate> list;
    for (const Project &p : projects) {
        if (p.id == project.id)
            continue;
        // A blank customer matches nobody; otherwise all projects without a customer would pass as
        // the same one.
        const bool same = !customer.isEmpty() && customerOf(p.id).trimmed().compare(customer, Qt::CaseInsensitive) == 0;
        // A stamp that cannot be read counts as time 0.
        list.push_back({p, surveyedLater(p, project), same, Utils::millisecondsOfStamp(p.create_at).value_or(0)});
    }
    // The first entry is the one the picker starts on: an earlier survey
    // whenever there is one.
    std::stable_sort(list.begin(), list.end(), [](const Candidate &a, const Candidate &b) {
        // Earlier surveys come before later ones, then those of the same customer, then the
        // nearest in time. For one customer and a project at time 500, surveys at 300, 400, 600
        // and 700 are ordered 400, 300, 600, 700.
        if (a.later != b.later)
            return b.later;
        if (a.sameCustomer != b.sameCustomer)
            return a.sameCustomer;
        return a.later ? a.when < b.when : a.when > b.when;
    });
    std::vector<Project> result;
    result.reserve(list.size());
    for (Candidate &c : list)
        result.push_back(std::move(c.project));
    return result;
}

// A stamp that cannot be formatted gives an empty text instead of an exception, so one bad stamp
// does not stop the caller.
QString surveyDay(const QString &stamp)
{
    try {
        return Utils::formatDateFromSecondFromEpoch(stamp).left(10);
    } catch (const std::exception &) {
        return QString();
    }
}

// Turns the flags set by compareSurveys() into sentences. Converted and not convertible exclude
// each other, so at most two notes result.
QStringList unitNotes(const SurveyComparison &c)
{
    QStringList notes;
    if (c.flowConverted)
        notes << QStringLiteral("The earlier survey's flows are converted from %1 to %2.").arg(c.earlierFlowUnit, c.flowUnit);
    if (c.flowNotConvertible) {
        // A blank unit is named in words, because empty quote marks would tell the reader nothing.
        auto named = [](const QString &unit) {
            return unit.trimmed().isEmpty() ? QStringLiteral("(none given)")
                                            : QLatin1Char('"') + unit + QLatin1Char('"');
        };
        notes << QStringLiteral(
                     "The earlier survey's flow unit %1 cannot be converted to the later survey's %2: the earlier "
                     "flows and the flow changes are shown as n/a. Give both surveys one of the flow units "
                     "l/min, m3/h and cfm to compare their flows.")
                     .arg(named(c.earlierFlowUnit), named(c.flowUnit));
    }
    // arg() with two texts fills both in one pass: %1 is replaced in each place, and a unit that
    // itself contains "%2" is left alone.
    if (c.currencyMismatch)
        notes << QStringLiteral("The earlier survey counts in %1, this one in %2: the costs of leaks not found again "
                                "are given in %1 and are not added to or compared with this survey's costs.")
                     .arg(c.earlierCurrency, c.currency);
    return notes;
}

} // namespace report
