/*
 * Exercises report::compareSurveys() in table-driven tests and then, through the project detail
 * page, the picker, the comparison section and the text of the generated PDF. The helpers turn
 * short "id|tag|location|cost" strings into leaks and turn results back into strings, so that
 * expectations read as small tables. The page tests first seed projects, leaks and customers into
 * the stores, then build the page and answer its dialogs through the fake dialogs. An answer is
 * either prepared before the click that opens the dialog or pressed while the dialog is open.
 * Dates are compared as text, so the time zone is fixed before the first test runs.
 */
#include "api/pdf_vxr_api.h"
#include "fake_services.h"
#include "page_test.h"
#include "fixtures.h"
#include "pages/project_detail/comparison_section.h"
#include "pages/project_detail/project_detail_page.h"
#include "pages/project_detail/report_flow.h"
#include "pdf/text.h"
#include "poppler.h"
#include "report/survey_comparison.h"
#include "state/stores.h"
#include "test_env.h"
#include "wait_task.h"

#include <QFile>
#include <QPushButton>
#include <QLabel>
#include <QTableView>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <ctime>

using report::ComparedLeak;
using report::SurveyComparison;

// Matching the leaks of two surveys of a plant, what the comparison is worth
// per year, and "Compare with…" on the detail page down to the report.
class TestSurveyComparison : public QObject, protected PageTest
{
    Q_OBJECT

private slots:
    // QtTest finds the tests through the private slots. It runs initTestCase() once, and init()
    // and cleanup() around each test function and also around each data row.
    void initTestCase();
    void init();
    void cleanup();
    // QtTest links a _data slot to its test by name alone, so matching() and matching_data() must
    // be renamed together, and likewise units() and units_data().
    void matching_data();
    void matching();
    void totalsAndOrder();
    void units_data();
    void units();
    void pageComparesWithThePickedProjectAndReportsIt();
    void pageAndReportShowUnconvertibleFlowsAsNotAvailable();
    void pickerWithoutProjectsCancelAndRemove();
    void laterSurveyOnlyOnPurposeAndThenAsTheNewOne();

private:
};

namespace {

// "id|tag|location" or "id|tag|location|cost"
std::vector<Leak> leaks(const QStringList &rows, const QString &projectId)
{
    // A row needs at least the two separators, because parts[1] and parts[2] are read without a
    // check. split() keeps empty parts, so "E1||A" gives a leak with an empty tag and "E1||" one
    // with neither tag nor location. Nothing is trimmed here, which leaves blanks in the table for
    // the code under test to deal with.
    std::vector<Leak> result;
    for (const QString &row : rows) {
        const QStringList parts = row.split(QLatin1Char('|'));
        Leak leak = fixtures::leak(parts[0], projectId);
        leak.tag = parts[1];
        leak.location = parts[2];
        // Without a fourth part the leak keeps the cost of the fixture, which is the 960 that
        // shows up in the page tests.
        if (parts.size() > 3)
            leak.calculate_costs = parts[3].toDouble();
        result.push_back(leak);
    }
    return result;
}

// Builds the lookup that tells the repair state of a leak by its id. An id in both lists counts as
// Repaired, since that list is asked first, and an id in neither gets a default LeakRepair.
report::RepairLookup repairs(const QStringList &repaired, const QStringList &verified = {})
{
    // The lists are captured by value because the lookup outlives this call, for instance when it
    // is handed to a page.
    return [repaired, verified](const QString &id) {
        LeakRepair r;
        if (repaired.contains(id))
            r.state = LeakRepair::State::Repaired;
        else if (verified.contains(id))
            r.state = LeakRepair::State::Verified;
        return r;
    };
}

// "earlier>current" per row, sorted, so that the table does not depend on costs.
QStringList pairs(const std::vector<ComparedLeak> &rows)
{
    // A side without a leak leaves its id empty, so "E2>" is an earlier leak with no partner,
    // ">C2" a new one and "E1>C1" a matched pair. The sort is by text, so the expected lists in
    // matching_data() have to be written in that order too.
    QStringList result;
    for (const ComparedLeak &row : rows)
        result << row.earlierId + QLatin1Char('>') + row.currentId;
    result.sort();
    return result;
}

} // namespace

void TestSurveyComparison::initTestCase()
{
    // The surveys hold seconds since 1970, and the tests expect calendar days. 1590000000 is 18:40
    // UTC on 2020-05-20, which is already the 21st in a zone six hours ahead. tzset() makes the C
    // library read the changed variable.
    qputenv("TZ", "UTC");
    tzset();
}

void TestSurveyComparison::init()
{
    startPage();
}

void TestSurveyComparison::cleanup()
{
    finishPage();
}

void TestSurveyComparison::matching_data()
{
    // Each row lists both surveys, the current leaks that are marked as done, and the expected
    // pairs in the form that pairs() writes. A matched pair is expected in fixed or in still,
    // depending on its repair state.
    QTest::addColumn<QStringList>("earlier");
    QTest::addColumn<QStringList>("current");
    QTest::addColumn<QStringList>("repaired"); // current leak ids marked repaired or verified
    QTest::addColumn<QStringList>("fixed");
    QTest::addColumn<QStringList>("still");
    QTest::addColumn<QStringList>("added");

    // A tag that occurs once in each survey decides alone: E1 and C1 pair up although the halls
    // differ. The reverse does not hold, as E2 and C2 share Hall A but have different tags and
    // stay apart.
    QTest::newRow("unique tags, locations ignored")
        << QStringList{"E1|T1|Hall A", "E2|T2|Hall A", "E3|T3|Hall B"}
        << QStringList{"C1|T1|Hall Z", "C2|T2b|Hall A", "C4|T4|Hall B"} << QStringList{}
        << QStringList{"E2>", "E3>"} << QStringList{"E1>C1"} << QStringList{">C2", ">C4"};
    // T1 is repeated in both surveys, so the location has to decide, and it can only do so once
    // the blanks around both fields are ignored: "Hall B " of E2 meets " Hall B" of C1.
    QTest::newRow("tags and locations trimmed")
        << QStringList{"E1| T1 |Hall A", "E2|T1|Hall B "} << QStringList{"C1|T1 | Hall B", "C2|T1|Hall A"}
        << QStringList{} << QStringList{} << QStringList{"E1>C2", "E2>C1"} << QStringList{};
    QTest::newRow("tag case differs: different tags")
        << QStringList{"E1|t1|A"} << QStringList{"C1|T1|A"} << QStringList{}
        << QStringList{"E1>"} << QStringList{} << QStringList{">C1"};
    QTest::newRow("repeated tag matched by location")
        << QStringList{"E1|T|A", "E2|T|B", "E3|T|C"} << QStringList{"C1|T|C", "C2|T|A", "C3|T|B"} << QStringList{}
        << QStringList{} << QStringList{"E1>C2", "E2>C3", "E3>C1"} << QStringList{};
    // Being repeated in one survey is enough to bring the location in. C1 comes first in the list,
    // yet E1 goes to C2, because a shared location is tried before the order.
    QTest::newRow("tag repeated in the current survey only")
        << QStringList{"E1|T|A"} << QStringList{"C1|T|B", "C2|T|A"} << QStringList{}
        << QStringList{} << QStringList{"E1>C2"} << QStringList{">C1"};
    QTest::newRow("tag repeated in the earlier survey only")
        << QStringList{"E1|T|A", "E2|T|B"} << QStringList{"C1|T|B"} << QStringList{}
        << QStringList{"E1>"} << QStringList{"E2>C1"} << QStringList{};
    // Location comes first and takes E2 with C2 out. What is left is paired by position: E1 with
    // C1, E3 with C3. E4 finds no partner any more and counts as fixed.
    QTest::newRow("repeated, the rest paired in order")
        << QStringList{"E1|T|A", "E2|T|B", "E3|T|C", "E4|T|D"} << QStringList{"C1|T|X", "C2|T|B", "C3|T|Y"}
        << QStringList{} << QStringList{"E4>"} << QStringList{"E1>C1", "E2>C2", "E3>C3"} << QStringList{};
    // Each leak is used at most once. The third current leak with the same tag and location has no
    // earlier leak left and is therefore new.
    QTest::newRow("same tag and location repeated, in order")
        << QStringList{"E1|T|A", "E2|T|A"} << QStringList{"C1|T|A", "C2|T|A", "C3|T|A"} << QStringList{}
        << QStringList{} << QStringList{"E1>C1", "E2>C2"} << QStringList{">C3"};
    // C2 stands at the same location as E1 but carries a tag, so it is no partner for the untagged
    // E1.
    QTest::newRow("untagged leaks matched by location")
        << QStringList{"E1||A", "E2||B"} << QStringList{"C1||B", "C2|T|A"} << QStringList{}
        << QStringList{"E1>"} << QStringList{"E2>C1"} << QStringList{">C2"};
    // Without a tag only the same location tells which leak is which.
    QTest::newRow("one untagged each, other locations")
        << QStringList{"E1||Hall A"} << QStringList{"C1||Hall Z"} << QStringList{}
        << QStringList{"E1>"} << QStringList{} << QStringList{">C1"};
    // This is where untagged leaks part from tagged ones: with a repeated tag the remainder would
    // be paired in order, while here it stays unmatched on both sides.
    QTest::newRow("three untagged against two, no shared location")
        << QStringList{"E1||A", "E2||B", "E3||C"} << QStringList{"C1||X", "C2||Y"} << QStringList{}
        << QStringList{"E1>", "E2>", "E3>"} << QStringList{} << QStringList{">C1", ">C2"};
    // Spaces and a tab both count as blank, so these leaks fall under the rule for untagged ones
    // and are not treated as sharing a tag.
    QTest::newRow("blank tags are no tags")
        << QStringList{"E1| |A", "E2|  |B"} << QStringList{"C1||B", "C2|\t|Z"} << QStringList{}
        << QStringList{"E1>"} << QStringList{"E2>C1"} << QStringList{">C2"};
    // C1 can answer for only one of the two leaks at A, and the first in order gets it. E2 is left
    // over, and it is not paired with C2 just because both remain.
    QTest::newRow("untagged, one location shared, the rest not paired")
        << QStringList{"E1||A", "E2||A", "E3||B"} << QStringList{"C1||A", "C2||C"} << QStringList{}
        << QStringList{"E2>", "E3>"} << QStringList{"E1>C1"} << QStringList{">C2"};
    // Two blank locations are not a shared location. Otherwise leaks about which nothing is known
    // would be paired with each other.
    QTest::newRow("untagged without location match nothing")
        << QStringList{"E1||", "E2|| "} << QStringList{"C1||", "C2||"} << QStringList{}
        << QStringList{"E1>", "E2>"} << QStringList{} << QStringList{">C1", ">C2"};
    QTest::newRow("untagged never matches a tagged leak")
        << QStringList{"E1||A", "E2|T|B"} << QStringList{"C1|T2|A", "C2||B"} << QStringList{}
        << QStringList{"E1>", "E2>"} << QStringList{} << QStringList{">C1", ">C2"};
    // A repair moves a matched pair from still leaking to fixed and keeps both ids, unlike a leak
    // that was simply not found again, which has an empty current id.
    QTest::newRow("repaired or verified current leak is fixed")
        << QStringList{"E1|T1|A", "E2|T2|A", "E3|T3|A"} << QStringList{"C1|T1|A", "C2|T2|A", "C3|T3|A"}
        << QStringList{"C1", "C3"} << QStringList{"E1>C1", "E3>C3"} << QStringList{"E2>C2"} << QStringList{};
    // The state alone does not make a leak fixed: it needs an earlier partner. One that first
    // appears in the current survey is listed as new even when it is already repaired.
    QTest::newRow("repaired new leak stays new")
        << QStringList{} << QStringList{"C1|T1|A"} << QStringList{"C1"}
        << QStringList{} << QStringList{} << QStringList{">C1"};
    QTest::newRow("both empty") << QStringList{} << QStringList{} << QStringList{} << QStringList{}
                                << QStringList{} << QStringList{};
    QTest::newRow("earlier empty: all new") << QStringList{} << QStringList{"C1|T1|A", "C2|T1|A"} << QStringList{}
                                            << QStringList{} << QStringList{} << QStringList{">C1", ">C2"};
    QTest::newRow("current empty: all fixed") << QStringList{"E1|T1|A", "E2|T1|A"} << QStringList{} << QStringList{}
                                              << QStringList{"E1>", "E2>"} << QStringList{} << QStringList{};
}

void TestSurveyComparison::matching()
{
    QFETCH(QStringList, earlier);
    QFETCH(QStringList, current);
    QFETCH(QStringList, repaired);
    QFETCH(QStringList, fixed);
    QFETCH(QStringList, still);
    QFETCH(QStringList, added);

    // One of the two fixed states each, so that both count.
    const QStringList half = repaired.mid(0, 1), rest = repaired.mid(1);
    // The first id in the repaired column becomes Repaired and the others Verified. In the row
    // with C1 and C3 that gives one of each, and both pairs have to end up in fixed.
    const SurveyComparison c = report::compareSurveys(leaks(earlier, "P0"), leaks(current, "P1"), repairs(half, rest));
    QCOMPARE(pairs(c.fixed), fixed);
    QCOMPARE(pairs(c.stillLeaking), still);
    QCOMPARE(pairs(c.newLeaks), added);

    // Without a repair lookup every current leak is open.
    const SurveyComparison open = report::compareSurveys(leaks(earlier, "P0"), leaks(current, "P1"), {});
    // The repair state must not influence which leaks are paired, only which list a pair goes to,
    // so the sum of the two lists stays the same. With C1 and C3 repaired it is 2 + 1, without a
    // lookup 0 + 3. What remains in fixed then consists of leaks with no current partner, which is
    // what isGone() is asked here.
    QCOMPARE(open.fixed.size() + open.stillLeaking.size(), c.fixed.size() + c.stillLeaking.size());
    for (const ComparedLeak &row : open.fixed)
        QVERIFY(row.isGone());
}

void TestSurveyComparison::totalsAndOrder()
{
    // E1 gone (300), E2 matched and repaired (current 500), E3 still leaking
    // (200 -> 250), E4 still leaking (900 -> 800), C5 and C6 new (40, 70).
    const auto earlier = leaks({"E1|T1|A|300", "E2|T2|A|450", "E3|T3|A|200", "E4|T4|A|900"}, "P0");
    // There is no C1, so E1 has no partner. The costs differ between the surveys on purpose, so
    // that a total built from the wrong side gives another number.
    auto current = leaks({"C2|T2|A|500", "C3|T3|A|250", "C4|T4|A|800", "C5|T5|A|40", "C6|T6|A|70"}, "P1");
    current[1].calculate_loss = 120; // E3 had 100 l/min
    const SurveyComparison c = report::compareSurveys(earlier, current, repairs({"C2"}));

    // Both lists of leaks keep the units of the fixture, so nothing has to be converted and all
    // amounts are in one currency.
    QCOMPARE(c.flowUnit, QStringLiteral("l/min"));
    QCOMPARE(c.currency, QStringLiteral("EUR"));
    QVERIFY(!c.flowConverted);
    QVERIFY(!c.currencyMismatch);
    // A repaired leak counts with its current cost, a vanished one with its earlier cost, as there
    // is no other: 500 for C2 and 300 for E1 give 800. Taking the 450 of E2 would give 750.
    QCOMPARE(c.costRemoved, 800.0);
    QCOMPARE(c.costRemovedEarlierCurrency, 0.0);
    // Open costs come from the current survey: 250 for C3 and 800 for C4. The new leaks are kept
    // apart, with 40 + 70 = 110.
    QCOMPARE(c.costStillOpen, 1050.0);
    QCOMPARE(c.newCost, 110.0);
    // The flows follow the same rule. C2 and E1 remove 100 each, C3 and C4 leave 120 + 100 = 220
    // open, and the two new leaks bring 100 each.
    QCOMPARE(*c.flowRemoved, 200.0);
    QCOMPARE(c.flowStillOpen, 220.0);
    QCOMPARE(c.newFlow, 200.0);

    // Highest yearly cost first.
    QCOMPARE(c.fixed[0].currentId, QStringLiteral("C2"));
    QCOMPARE(c.fixed[0].repair.state, LeakRepair::State::Repaired);
    // C2 precedes E1 because 500 is more than 300. For a leak without a current partner, cost()
    // and flow() fall back to the figures of the earlier survey.
    QCOMPARE(c.fixed[1].earlierId, QStringLiteral("E1"));
    QCOMPARE(c.fixed[1].cost(), 300.0);
    QCOMPARE(*c.fixed[1].flow(), 100.0);
    QCOMPARE(c.stillLeaking[0].currentId, QStringLiteral("C4"));
    // Changes are current minus earlier, so a negative one is an improvement: 800 - 900 for T4,
    // 250 - 200 for T3, and 120 - 100 for the flow of T3.
    QCOMPARE(*c.stillLeaking[0].costChange, -100.0);
    QCOMPARE(*c.stillLeaking[1].costChange, 50.0);
    QCOMPARE(*c.stillLeaking[1].flowChange, 20.0);
    QCOMPARE(c.newLeaks[0].currentId, QStringLiteral("C6"));
}

void TestSurveyComparison::units_data()
{
    // The last three columns are results: the converted flow, whether the currencies differ, and a
    // part of the note that is expected about flows.
    QTest::addColumn<QString>("earlierFlowUnit");
    QTest::addColumn<QString>("earlierCurrency");
    QTest::addColumn<QString>("currentFlowUnit");
    QTest::addColumn<QString>("currentCurrency");
    // The earlier 10 in the current unit; NaN: it cannot be converted.
    QTest::addColumn<double>("earlierFlow");
    QTest::addColumn<bool>("mismatch");
    QTest::addColumn<QString>("flowNote"); // empty: no note on flows

    const double none = qQNaN();
    QTest::newRow("same units") << "l/min" << "EUR" << "l/min" << "EUR" << 10.0 << false << "";
    // The expected numbers follow from the factors: 1 cfm is taken as 28.32 l/min, so 10 become
    // 283.2. The way back uses 0.0353 per l/min, 1 m3/h is 16.67 l/min, and 1 cfm is 1.7 m3/h.
    QTest::newRow("cfm to l/min") << "cfm" << "EUR" << "l/min" << "EUR" << 283.2 << false
                                  << "flows are converted from cfm to l/min.";
    QTest::newRow("l/min to cfm") << "l/min" << "USD" << "cfm" << "USD" << 0.353 << false
                                  << "converted from l/min to cfm";
    QTest::newRow("m3/h to l/min") << "m3/h" << "EUR" << "l/min" << "EUR" << 166.7 << false
                                   << "converted from m3/h to l/min";
    // "eur " and "EUR" are the same currency, so case and outer blanks must not split the totals.
    QTest::newRow("currency case and blanks") << "l/min" << "eur " << "l/min" << "EUR" << 10.0 << false << "";
    QTest::newRow("other currency") << "l/min" << "USD" << "l/min" << "EUR" << 10.0 << true << "";
    QTest::newRow("other currency and unit") << "cfm" << "USD" << "m3/h" << "EUR" << 17.0 << true
                                             << "converted from cfm to m3/h";
    // A unit that cannot be converted is still usable when both surveys have it, because no
    // conversion is needed and the 10 stays a 10.
    QTest::newRow("the same unknown unit") << "scfm" << "EUR" << "scfm" << "EUR" << 10.0 << false << "";
    // Nothing is taken as it stands when the units cannot be converted.
    QTest::newRow("L/min against l/min")
        << "L/min" << "EUR" << "l/min" << "EUR" << none << false
        << "The earlier survey's flow unit \"L/min\" cannot be converted to the later survey's \"l/min\"";
    QTest::newRow("no flow unit against m3/h")
        << "" << "EUR" << "m3/h" << "EUR" << none << false << "flow unit (none given) cannot be converted to the "
                                                             "later survey's \"m3/h\"";
    QTest::newRow("cfm against an unknown unit")
        << "cfm" << "EUR" << "Nm3/h" << "EUR" << none << false << "\"cfm\" cannot be converted to the later "
                                                                 "survey's \"Nm3/h\"";
    QTest::newRow("cfm against none") << "cfm" << "EUR" << "" << "EUR" << none << false
                                      << "\"cfm\" cannot be converted to the later survey's (none given)";
    QTest::newRow("unknown unit and other currency")
        << "L/min" << "USD" << "l/min" << "EUR" << none << true << "\"L/min\" cannot be converted";
}

void TestSurveyComparison::units()
{
    QFETCH(QString, earlierFlowUnit);
    QFETCH(QString, earlierCurrency);
    QFETCH(QString, currentFlowUnit);
    QFETCH(QString, currentCurrency);
    QFETCH(double, earlierFlow);
    QFETCH(bool, mismatch);
    QFETCH(QString, flowNote);
    // NaN does not compare equal to anything, itself included, so the marker has to be tested with
    // qIsNaN().
    const bool convertible = !qIsNaN(earlierFlow);

    // The leaks carry the units: one still leaking, one gone, one repaired.
    auto earlier = leaks({"E1|T1|A|100", "E2|T2|A|200", "E3|T3|A|300"}, "P0");
    for (Leak &leak : earlier) {
        leak.calculate_loss = 10;
        leak.flow_unit = earlierFlowUnit;
        leak.currency_unit = earlierCurrency;
    }
    auto current = leaks({"C1|T1|A|150", "C3|T3|A|330"}, "P1");
    for (Leak &leak : current) {
        leak.flow_unit = currentFlowUnit;
        leak.currency_unit = currentCurrency;
    }
    const SurveyComparison c = report::compareSurveys(earlier, current, repairs({"C3"}));

    // Three outcomes are told apart: equal units set neither flag, different but known units set
    // flowConverted, and otherwise only flowNotConvertible is set.
    QCOMPARE(c.flowConverted, convertible && earlierFlowUnit != currentFlowUnit);
    QCOMPARE(c.flowNotConvertible, !convertible);
    QCOMPARE(c.earlierFlowUnit, earlierFlowUnit);
    QCOMPARE(c.currencyMismatch, mismatch);
    // Notes about currency may be present in any case, so when no flow note is expected the test
    // only looks for the word "flow" in the joined text.
    const QString notes = report::unitNotes(c).join(QLatin1Char('\n'));
    if (flowNote.isEmpty())
        QVERIFY2(!notes.contains(QStringLiteral("flow")), qPrintable(notes));
    else
        QVERIFY2(notes.contains(flowNote), qPrintable(notes));
    QCOMPARE(c.stillLeaking.size(), size_t(1));
    const ComparedLeak &still = c.stillLeaking[0];
    // The fixed list is sorted by falling cost, so C3 with 330 comes first and E2 with 200 is the
    // last one, also when the two amounts are in different currencies.
    const ComparedLeak &gone = c.fixed.back();
    QCOMPARE(gone.earlierId, QStringLiteral("E2"));
    QCOMPARE(*still.currentFlow, 100.0);
    QCOMPARE(c.flowStillOpen, 100.0);
    if (convertible) {
        // The conversion is floating-point arithmetic, so a small difference is allowed. For cfm
        // to l/min the change is 100 - 283.2 = -183.2, and the removed flow is 100 + 283.2 =
        // 383.2.
        QVERIFY(std::abs(*still.earlierFlow - earlierFlow) < 1e-9);
        QVERIFY(std::abs(*still.flowChange - (100 - earlierFlow)) < 1e-9);
        QVERIFY(std::abs(*gone.flow() - earlierFlow) < 1e-9);
        // The gone leak's flow is converted too: the removed flow is in one unit.
        QVERIFY(std::abs(*c.flowRemoved - (100 + earlierFlow)) < 1e-9);
    } else {
        // An earlier flow that cannot be converted is absent, not zero, and so is everything
        // derived from it. The total is dropped altogether, as a sum with only C3 in it would look
        // complete.
        QVERIFY(!still.earlierFlow);
        QVERIFY(!still.flowChange);
        QVERIFY(!gone.flow());
        QVERIFY(!c.flowRemoved);
        QCOMPARE(report::flowText(gone.flow()), QStringLiteral("n/a"));
    }
    QCOMPARE(c.costStillOpen, 150.0);
    if (mismatch) {
        // Costs of the two currencies are never added or subtracted.
        QVERIFY(!still.costChange);
        // The repaired C3 counts in the current currency with 330, the vanished E2 in the earlier
        // one with 200. With one currency they add up to 530.
        QCOMPARE(c.costRemoved, 330.0);
        QCOMPARE(c.costRemovedEarlierCurrency, 200.0);
    } else {
        QCOMPARE(*still.costChange, 50.0);
        QCOMPARE(c.costRemoved, 530.0);
        QCOMPARE(c.costRemovedEarlierCurrency, 0.0);
    }

    // The projects' units win over what the leaks carry.
    Project before = fixtures::project("P0"), now = fixtures::project("P1");
    // The leaks now contradict the projects: the earlier ones all say l/min and the current ones
    // say nothing. An empty project unit wins as well, since the row without an earlier flow unit
    // must stay unconvertible and not use the l/min of the leaks.
    before.flow_unit = earlierFlowUnit;
    now.flow_unit = currentFlowUnit;
    for (Leak &leak : earlier)
        leak.flow_unit = QStringLiteral("l/min");
    for (Leak &leak : current)
        leak.flow_unit.reset();
    const SurveyComparison byProject =
        report::compareSurveys(earlier, report::SurveyUnits::of(before), current, report::SurveyUnits::of(now), {});
    // The results have to equal those of the first comparison, which took the same units from the
    // leaks. The currency is the exception: both projects have that of the fixture, so there is no
    // mismatch even in the rows whose leaks carry USD and EUR.
    QCOMPARE(byProject.flowUnit, currentFlowUnit);
    QCOMPARE(byProject.flowConverted, c.flowConverted);
    QCOMPARE(byProject.flowNotConvertible, c.flowNotConvertible);
    QCOMPARE(byProject.stillLeaking[0].earlierFlow.has_value(), convertible);
    QVERIFY(!byProject.currencyMismatch);
}

namespace {

void seedProject(const Project &project, const QString &customerName, const std::vector<Leak> &leaks)
{
    // Each store call is waited for, so that the data is in place before a page is built on it.
    // The leaks are added after the project they refer to.
    waitTask(stores::get<ProjectState>().createProject(project));
    for (const Leak &leak : leaks)
        waitTask(stores::get<LeakState>().createLeakNoNotify(leak));
    Customer customer = fixtures::customer(project.id);
    customer.name = customerName;
    waitTask(stores::get<CustomerState>().createCustomer(customer));
}

// A total as the section shows it, by its caption ("Cost per year removed:"); empty
// while the section shows no comparison.
QString totalShown(const ComparisonSection *section, const QString &caption)
{
    // The label is found by its object name, which is the caption. isVisibleTo() asks whether the
    // label is hidden within the section. isVisible() would be false for every label, as the page
    // itself is normally not shown here.
    const auto *value = section->findChild<QLabel *>(caption);
    return value && value->isVisibleTo(section) ? value->text() : QString();
}

QStringList rowsOf(const QTableView *table)
{
    // Reads the model and not the painted table, so the text is what the display role gives, in
    // the order of the model's rows.
    QStringList rows;
    const QAbstractItemModel *model = table->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->index(r, c).data().toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

QStringList headerOf(const QTableView *table)
{
    QStringList cells;
    for (int c = 0; c < table->model()->columnCount(); ++c)
        cells << table->model()->headerData(c, Qt::Horizontal).toString();
    return cells;
}

} // namespace

void TestSurveyComparison::pageComparesWithThePickedProjectAndReportsIt()
{
    // P1 is shown. P0 is the earlier survey of the same customer, in cfm and
    // USD; P3, a later one of the same customer; P2 the newest, of another.
    Project p1 = fixtures::project("P1");
    Project p0 = fixtures::project("P0"), p2 = fixtures::project("P2"), p3 = fixtures::project("P3");
    p0.create_at = QStringLiteral("1590000000");
    p0.flow_unit = QStringLiteral("cfm");
    p0.currency_unit = QStringLiteral("USD");
    p2.create_at = QStringLiteral("1630000000");
    p3.create_at = QStringLiteral("1600000000");
    // The unit cfm is set on the project only. That the flows still come out converted shows that
    // the page passes the project's units on to the comparison.
    auto earlier = leaks({"E1|T1|Hall A|300", "E2|T2|Hall A|500", "E3|T3|Hall A|900"}, "P0");
    for (Leak &leak : earlier)
        leak.calculate_loss = 50;
    seedProject(p0, QStringLiteral("ACME"), earlier);
    seedProject(p1, QStringLiteral(" acme "), leaks({"C2|T2|Hall A", "C3|T3|Hall A", "C4|T4|Hall B"}, "P1"));
    seedProject(p2, QStringLiteral("Other Works"), leaks({"X1|T1|Hall A"}, "P2"));
    seedProject(p3, QStringLiteral("ACME"), {});
    waitTask(stores::get<ServiceCompanyState>().createServiceCompany(fixtures::serviceCompany()));

    MyProjectDetailPage page(p1);
    page.setRepairLookup(repairs({"C3"}));
    ComparisonSection *section = page.comparison();
    QVERIFY(!section->comparison());
    QPushButton *compare = named<QPushButton>(&page, QStringLiteral("Compare with…"));
    QVERIFY(compare);
    // No answer was prepared, so the picker stays open and its entries can be examined before one
    // is pressed.
    compare->click();

    QCOMPARE(fakes->dialogs->openTitles(), QStringList{QStringLiteral("Compare with…")});
    const FakeDialogs::Shown picker = fakes->dialogs->choices().last();
    QCOMPARE(picker.buttons, (QStringList{"Cancel", "Compare"}));
    // Surveys that are not later than the shown one come first, the newest of them on top, which
    // puts P3 before P0. P2 is later as well as from another customer, and it is last and marked.
    QCOMPARE(picker.items, (QStringList{QStringLiteral("Plant P3  ·  2020-09-13  ·  ACME  ·  0 leaks"),
                                        QStringLiteral("Plant P0  ·  2020-05-20  ·  ACME  ·  3 leaks"),
                                        QStringLiteral("Plant P2  ·  2021-08-26  ·  Other Works  ·  1 leak  ·  later "
                                                       "than this survey")}));
    fakes->dialogs->press(picker.items[1]);
    QCOMPARE(fakes->dialogs->openCount(), 0);

    // The build that follows the repair lookup compares again: C3 is fixed.
    QTRY_COMPARE(section->comparison().has_value(), true);
    page.build();
    QCOMPARE(section->chosenProject()->id, QStringLiteral("P0"));
    QCOMPARE(section->chosenText(), QStringLiteral("Earlier survey: Plant P0 of 2020-05-20, 3 leaks"));
    QVERIFY(section->notesText().contains(QStringLiteral("converted from cfm to l/min")));
    QVERIFY(section->notesText().contains(QStringLiteral("counts in USD, this one in EUR")));
    // The two currencies stay separate: 960 EUR is the current cost of the repaired C3, 300 USD
    // the earlier cost of E1, which was not found again.
    QCOMPARE(totalShown(section, "Cost per year removed:"), QStringLiteral("960 EUR + 300 USD (earlier survey)"));
    QCOMPARE(totalShown(section, "Cost per year still open:"), QStringLiteral("960 EUR"));
    QCOMPARE(totalShown(section, "New cost per year:"), QStringLiteral("960 EUR"));
    QCOMPARE(headerOf(section->table("still")),
             (QStringList{"Tag", "Location", "Group", "Flow(l/min)", "Cost/year(EUR)", "Flow change", "Cost change"}));
    // A repaired leak shows its current figures in the current units. A vanished one has only the
    // earlier figures: its flow is converted to the column's unit, while its cost keeps its own
    // currency, written into the cell.
    QCOMPARE(rowsOf(section->table("fixed")), (QStringList{"T3|Hall A|Line 1|100.00|960|repaired",
                                                           "T1|Hall A|Line 1|1416.00|300 USD|not found"}));
    // 50 cfm are 1416 l/min; costs of two currencies are not subtracted.
    QCOMPARE(rowsOf(section->table("still")), QStringList{"T2|Hall A|Line 1|100.00|960|-1316.00|n/a"});
    QCOMPARE(rowsOf(section->table("new")), QStringList{"T4|Hall B|Line 1|100.00|960"});
    // VXR_KEEP_SCREENSHOTS=<folder> keeps a picture of the section.
    if (const QString keep = qEnvironmentVariable("VXR_KEEP_SCREENSHOTS"); !keep.isEmpty()) {
        page.resize(1100, 900);
        page.show();
        section->grab().save(keep + QStringLiteral("/comparison_section.png"));
    }

    // The report of the page has the section, with the same figures.
    waitTask(stores::get<CustomerState>().updateCustomer(fixtures::customer("P1")));
    page.build();
    // The answer to the closing message is prepared before the click, since the message appears
    // only after the report has been written.
    fakes->dialogs->pressNext(QStringLiteral("Ok"));
    named<QPushButton>(&page, QStringLiteral("Generate PDF"))->click();
    // The wait keeps the event loop running while the report is made. The picker is recorded under
    // choices(), so the single message is the one about the finished report.
    QTRY_VERIFY_WITH_TIMEOUT(fakes->dialogs->messages().size() == 1 && fakes->dialogs->openCount() == 0, 60000);
    QCOMPARE(fakes->dialogs->lastMessage().title, QStringLiteral("Generated PDF report for project: Plant P1"));
    const QString file = env->docPath() + QLatin1Char('/') + report_flow::reportFileName(p1);
    // VXR_KEEP_REPORTS=<folder> keeps the report, to look at its pages.
    if (const QString keep = qEnvironmentVariable("VXR_KEEP_REPORTS"); !keep.isEmpty()) {
        // QFile::copy() does not overwrite an existing file, so the report of an earlier run has
        // to go first.
        QFile::remove(keep + QStringLiteral("/comparison_report.pdf"));
        QFile::copy(file, keep + QStringLiteral("/comparison_report.pdf"));
    }
    // Text extracted from a PDF has runs of blanks between table columns, which simplified()
    // reduces to one. The lines stay separate here, so each expected string must lie on a single
    // line of the report.
    QStringList lines;
    for (const QString &line : poppler::text(file).split(QLatin1Char('\n')))
        lines << line.simplified();
    const QString text = lines.join(QLatin1Char('\n'));
    // The flow removed is that of both fixed leaks in the unit of this survey: 100 for T3 and 1416
    // for T1 make 1516.
    for (const char *line : {"Since the last survey", "compared with the survey \"Plant P0\" of 2020-05-20 (3 leaks).",
                             "The earlier survey's flows are converted from cfm to l/min.",
                             "Cost per year removed 960 EUR/year + 300 USD/year (earlier survey)",
                             "Cost per year still open 960 EUR/year", "New cost per year 960 EUR/year",
                             "Leaks fixed 2 (1516.00 l/min)", "Fixed (2)",
                             "Tag Location Group Flow(l/min) Cost/year(EUR) State", "T3 Hall A Line 1 100.00 960 repaired",
                             "T1 Hall A Line 1 1416.00 300 USD not found", "Still leaking (1)",
                             "T2 Hall A Line 1 100.00 960 -1316.00 n/a", "New (1)", "T4 Hall B Line 1 100.00 960"})
        QVERIFY2(text.contains(QString::fromUtf8(line)), line);
}

void TestSurveyComparison::pageAndReportShowUnconvertibleFlowsAsNotAvailable()
{
    // The earlier survey's "L/min" is no unit the program converts: its flows
    // are not taken as l/min, while its costs in the same currency count.
    Project p0 = fixtures::project("P0"), p1 = fixtures::project("P1");
    // Only the capital L differs from the unit of the shown project. Units are compared exactly,
    // unlike currencies, where case is ignored.
    p0.create_at = QStringLiteral("1590000000");
    p0.flow_unit = QStringLiteral("L/min");
    auto earlier = leaks({"E1|T1|Hall A|300", "E2|T2|Hall A|500"}, "P0");
    for (Leak &leak : earlier) {
        leak.calculate_loss = 50;
        leak.flow_unit = p0.flow_unit;
    }
    seedProject(p0, QStringLiteral("ACME"), earlier);
    seedProject(p1, QStringLiteral("ACME"), leaks({"C2|T2|Hall A", "C4|T4|Hall B"}, "P1"));
    waitTask(stores::get<ServiceCompanyState>().createServiceCompany(fixtures::serviceCompany()));
    waitTask(stores::get<CustomerState>().updateCustomer(fixtures::customer("P1")));

    MyProjectDetailPage page(p1);
    ComparisonSection *section = page.comparison();
    // "Compare" takes the entry that the picker starts on, here the only one, P0.
    fakes->dialogs->pressNext(QStringLiteral("Compare"));
    named<QPushButton>(&page, QStringLiteral("Compare with…"))->click();
    QCOMPARE(section->chosenProject()->id, QStringLiteral("P0"));
    const QString note = QStringLiteral("The earlier survey's flow unit \"L/min\" cannot be converted to the later "
                                        "survey's \"l/min\": the earlier flows and the flow changes are shown as n/a.");
    QVERIFY2(section->notesText().contains(note), qPrintable(section->notesText()));
    QVERIFY(!section->notesText().contains(QStringLiteral("converted from")));
    // Only the flow of the earlier survey is missing. T2 keeps its current flow of 100 and has no
    // flow change, while the cost change 960 - 500 = +460 can be shown because both surveys count
    // in the same currency.
    QCOMPARE(rowsOf(section->table("fixed")), QStringList{"T1|Hall A|Line 1|n/a|300|not found"});
    QCOMPARE(rowsOf(section->table("still")), QStringList{"T2|Hall A|Line 1|100.00|960|n/a|+460"});
    QCOMPARE(rowsOf(section->table("new")), QStringList{"T4|Hall B|Line 1|100.00|960"});
    QCOMPARE(totalShown(section, "Cost per year removed:"), QStringLiteral("300 EUR"));
    QCOMPARE(totalShown(section, "Cost per year still open:"), QStringLiteral("960 EUR"));

    fakes->dialogs->pressNext(QStringLiteral("Ok"));
    named<QPushButton>(&page, QStringLiteral("Generate PDF"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(fakes->dialogs->messages().size() == 1 && fakes->dialogs->openCount() == 0, 60000);
    const QString file = env->docPath() + QLatin1Char('/') + report_flow::reportFileName(p1);
    QStringList lines;
    for (const QString &line : poppler::text(file).split(QLatin1Char('\n')))
        lines << line.simplified();
    // The lines are joined with blanks here, because the long note may be wrapped in the report
    // and is searched for as one sentence.
    const QString text = lines.join(QLatin1Char(' '));
    QVERIFY(!text.contains(QStringLiteral("converted from")));
    for (const QString &line : {note, QStringLiteral("Cost per year removed 300 EUR/year"),
                                QStringLiteral("Leaks fixed 1 (n/a)"),
                                QStringLiteral("Leaks still leaking 1 (100.00 l/min)"),
                                QStringLiteral("T1 Hall A Line 1 n/a 300 not found"),
                                QStringLiteral("T2 Hall A Line 1 100.00 960 n/a +460")})
        QVERIFY2(text.contains(line), qPrintable(line));
}

void TestSurveyComparison::pickerWithoutProjectsCancelAndRemove()
{
    seedProject(fixtures::project("P1"), QStringLiteral("ACME"), leaks({"C1|T1|A"}, "P1"));
    MyProjectDetailPage page(fixtures::project("P1"));
    ComparisonSection *section = page.comparison();

    // Nothing to pick: a dialog says what to do.
    named<QPushButton>(&page, QStringLiteral("Compare with…"))->click();
    // P1 is the only project in the store and is not offered for comparison with itself. No picker
    // is opened then, and the dialog counts as a message.
    QCOMPARE(fakes->dialogs->choices().size(), 0);
    QCOMPARE(fakes->dialogs->openTitles(), QStringList{QStringLiteral("Compare with…")});
    QVERIFY(fakes->dialogs->lastMessage().content.contains(QStringLiteral("Import the earlier survey")));
    fakes->dialogs->press(QStringLiteral("Ok"));

    seedProject(fixtures::project("P0"), QStringLiteral("ACME"), leaks({"E1|T1|A", "E2|T2|A"}, "P0"));
    // P0 was added after the page had been built, so the page is built again before the picker is
    // tried.
    page.build();
    // The empty string stands for closing the dialog without pressing a button. It must have the
    // same effect as "Cancel": nothing is chosen and there is nothing to remove.
    for (const QString &answer : {QStringLiteral("Cancel"), QString()}) {
        if (answer.isEmpty())
            fakes->dialogs->dismissNext();
        else
            fakes->dialogs->pressNext(answer);
        named<QPushButton>(&page, QStringLiteral("Compare with…"))->click();
        QCOMPARE(fakes->dialogs->openCount(), 0);
        QVERIFY(!section->comparison());
        QVERIFY(!section->removeButton()->isVisibleTo(section));
    }

    // Picked, then removed: the report would go without it again.
    fakes->dialogs->pressNext(QStringLiteral("Compare"));
    named<QPushButton>(&page, QStringLiteral("Compare with…"))->click();
    QCOMPARE(section->chosenProject()->id, QStringLiteral("P0"));
    // E1 pairs with C1 by tag and is still leaking, so E2 alone is fixed, with the 960 of the
    // fixture.
    QCOMPARE(section->comparison()->fixed.size(), size_t(1));
    QCOMPARE(totalShown(section, "Cost per year removed:"), QStringLiteral("960 EUR"));
    // Removing hides the totals as well, which totalShown() reports as an empty string.
    section->removeButton()->click();
    QVERIFY(!section->comparison());
    QCOMPARE(totalShown(section, "Cost per year removed:"), QString());

    // A compared project that is deleted drops out at the next build.
    fakes->dialogs->pressNext(QStringLiteral("Compare"));
    named<QPushButton>(&page, QStringLiteral("Compare with…"))->click();
    QVERIFY(section->comparison());
    waitTask(stores::get<ProjectState>().deleteProject(*stores::get<ProjectState>().findProjectByID("P0")));
    page.build();
    QVERIFY(!section->comparison());
    QCOMPARE(section->chosenText(), QStringLiteral("No earlier survey chosen."));
}

void TestSurveyComparison::laterSurveyOnlyOnPurposeAndThenAsTheNewOne()
{
    // P1 is shown, between a first survey and a later one of the same plant;
    // the later one is the newest. Their names hold what arg() would fill in.
    Project first = fixtures::project("PA"), later = fixtures::project("PZ");
    // With chained calls of arg(), a name inserted first would have its own %1 and %2 replaced by
    // the values that follow, for example by the date. The names must come out unchanged in the
    // picker, the section and the report.
    first.name = QStringLiteral("First %1 %2");
    first.create_at = QStringLiteral("1590000000");
    later.name = QStringLiteral("Later %1");
    later.create_at = QStringLiteral("1630000000");
    seedProject(first, QStringLiteral("ACME"), leaks({"A1|T1|Hall A|300", "A2|T2|Hall A|500"}, "PA"));
    seedProject(fixtures::project("P1"), QStringLiteral("ACME"), leaks({"C2|T2|Hall A", "C3|T3|Hall B"}, "P1"));
    seedProject(later, QStringLiteral("ACME"), leaks({"Z2|T2|Hall A|700", "Z4|T4|Hall C|100"}, "PZ"));
    waitTask(stores::get<ServiceCompanyState>().createServiceCompany(fixtures::serviceCompany()));
    waitTask(stores::get<CustomerState>().updateCustomer(fixtures::customer("P1")));

    MyProjectDetailPage page(fixtures::project("P1"));
    ComparisonSection *section = page.comparison();
    // The picker starts on the earlier survey; the later one says it is later.
    fakes->dialogs->pressNext(QStringLiteral("Compare"));
    named<QPushButton>(&page, QStringLiteral("Compare with…"))->click();
    // The later survey is the newest and of the same customer, but it is listed after the earlier
    // one, so that pressing "Compare" without choosing never turns the comparison round.
    QCOMPARE(fakes->dialogs->choices().last().items,
             (QStringList{QStringLiteral("First %1 %2  ·  2020-05-20  ·  ACME  ·  2 leaks"),
                          QStringLiteral("Later %1  ·  2021-08-26  ·  ACME  ·  2 leaks  ·  later than this survey")}));
    QCOMPARE(section->chosenProject()->id, QStringLiteral("PA"));
    QVERIFY(!section->chosenIsLater());
    QCOMPARE(section->chosenText(), QStringLiteral("Earlier survey: First %1 %2 of 2020-05-20, 2 leaks"));
    QCOMPARE(rowsOf(section->table("fixed")), QStringList{"T1|Hall A|Line 1|100.00|300|not found"});
    QCOMPARE(rowsOf(section->table("new")), QStringList{"T3|Hall B|Line 1|100.00|960"});
    QStringList texts;
    // Building the block directly checks the wording without generating a whole PDF. The report
    // itself is generated further down, for the later survey.
    const pdf::BlockPtr block =
        PdfVXRApi::buildComparisonSection({*section->chosenProject(), *section->comparison(), false});
    for (const pdf::Text *text : pdf::findAll<pdf::Text>(*block))
        texts << text->text();
    QVERIFY2(texts.contains(QStringLiteral("This survey (2 leaks) compared with the survey \"First %1 %2\" of 2020-05-20 "
                                           "(2 leaks).")),
             qPrintable(texts.join(QLatin1Char('\n'))));

    // The later survey picked on purpose is the new one, this project the earlier.
    named<QPushButton>(&page, QStringLiteral("Compare with…"))->click();
    // This time the dialog was left open by the click, so the second entry can be pressed by its
    // text.
    fakes->dialogs->press(fakes->dialogs->choices().last().items[1]);
    QTRY_COMPARE(section->chosenProject()->id, QStringLiteral("PZ"));
    QVERIFY(section->chosenIsLater());
    QCOMPARE(section->chosenText(), QStringLiteral("Later survey: Later %1 of 2021-08-26, 2 leaks. It is compared as "
                                                   "the newer survey, this project as the earlier one."));
    // The roles are now swapped. T3 exists only in P1 and counts as fixed, T4 only in PZ and is
    // new, and T2 goes from 960 to 700, a change of -260. Without the swap, T4 would be the fixed
    // leak and T3 the new one.
    QCOMPARE(rowsOf(section->table("fixed")), QStringList{"T3|Hall B|Line 1|100.00|960|not found"});
    QCOMPARE(rowsOf(section->table("still")), QStringList{"T2|Hall A|Line 1|100.00|700|0.00|-260"});
    QCOMPARE(rowsOf(section->table("new")), QStringList{"T4|Hall C|Line 1|100.00|100"});
    QCOMPARE(totalShown(section, "Cost per year removed:"), QStringLiteral("960 EUR"));
    QCOMPARE(totalShown(section, "New cost per year:"), QStringLiteral("100 EUR"));

    // The report says the same.
    fakes->dialogs->pressNext(QStringLiteral("Ok"));
    named<QPushButton>(&page, QStringLiteral("Generate PDF"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(fakes->dialogs->messages().size() == 1 && fakes->dialogs->openCount() == 0, 60000);
    const QString file = env->docPath() + QLatin1Char('/') + report_flow::reportFileName(fixtures::project("P1"));
    QStringList lines;
    for (const QString &line : poppler::text(file).split(QLatin1Char('\n')))
        lines << line.simplified();
    const QString text = lines.join(QLatin1Char(' '));
    for (const char *line : {"The later survey \"Later %1\" of 2021-08-26 (2 leaks) compared with this survey (2 leaks), "
                             "which counts as the earlier one.",
                             "Cost per year removed 960 EUR/year", "New cost per year 100 EUR/year", "Fixed (1)",
                             "T3 Hall B Line 1 100.00 960 not found", "Still leaking (1)",
                             "T2 Hall A Line 1 100.00 700 0.00 -260", "New (1)", "T4 Hall C Line 1 100.00 100"})
        QVERIFY2(text.contains(QString::fromUtf8(line)), line);
}

QTEST_MAIN(TestSurveyComparison)
#include "test_survey_comparison.moc"
