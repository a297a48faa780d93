/*
 * Checks the number, unit, cost, date and leak conversion helpers against literal expected
 * results. For table-driven tests, Qt Test runs the slot with the _data suffix first, then runs
 * the test body once per row, and QFETCH reads the row's columns by name and type. Expected
 * console output is part of several checks, so a ConsoleCapture has to exist before the call that
 * prints. The leak tests start from the fixture project and leak, change single fields and compare
 * the outcome with an untouched copy or with literal numbers. The time zone is process-wide state,
 * which the date test sets for each row and puts to UTC afterwards.
 */
#include "fixtures.h"
#include "utils/leak_units.h"
#include "test_env.h"
#include "utils/number_text.h"
#include "utils/units.h"
#include "utils/utils.h"

#include <QtTest>

#include <cstdlib>
#include <ctime>

// Number texts, unit conversions, the yearly cost and leak conversion.
class TestUnits : public QObject
{
    Q_OBJECT

private slots:
    // A table belongs to its test by name alone, so both slots must be renamed together; otherwise
    // the test runs without rows and its QFETCH fails.
    void fixedRounding_data();
    void fixedRounding();
    void shortestForm_data();
    void shortestForm();
    void conversions_data();
    void conversions();
    void unknownPairKeepsValue();
    void calculateCost_data();
    void calculateCost();
    void formatDate_data();
    void formatDate();
    void formatDateRefusesNonNumbers_data();
    void formatDateRefusesNonNumbers();
    void nowStamps();
    void menuEntries();
    void convertLeakToImperial();
    void convertLeakWithoutPriceKeepsCost();
    void convertLeakAlreadyInUnitsIsUntouched();
    void needUpdateLeak_data();
    void needUpdateLeak();
};

void TestUnits::fixedRounding_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("6.25 half away") << 6.25 << 1 << "6.3";
    QTest::newRow("234.5 half away") << 234.5 << 0 << "235";
    QTest::newRow("0.125 half away") << 0.125 << 2 << "0.13";
    QTest::newRow("2.675 below half") << 2.675 << 2 << "2.67";
    QTest::newRow("1.005 below half") << 1.005 << 2 << "1.00";
    QTest::newRow("2.5 half away") << 2.5 << 0 << "3";
    QTest::newRow("-2.5 half away") << -2.5 << 0 << "-3";
    QTest::newRow("-0.125 half away") << -0.125 << 2 << "-0.13";
    QTest::newRow("9.995 carry") << 9.996 << 2 << "10.00";
    QTest::newRow("99.5 carry") << 99.5 << 0 << "100";
    QTest::newRow("zero two decimals") << 0.0 << 2 << "0.00";
    QTest::newRow("no grouping") << 1234567.891 << 2 << "1234567.89";
    // The sign follows the value before rounding: -0.001 is below zero and gives "-0.00", while
    // -0.0 in the next row equals zero and loses its sign.
    QTest::newRow("tiny negative keeps its sign") << -0.001 << 2 << "-0.00";
    QTest::newRow("negative zero") << -0.0 << 2 << "0.00";
    QTest::newRow("integer text") << 3.53 << 0 << "4";
}

void TestUnits::fixedRounding()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(numtext::fixed(value, decimals), text);
}

// The rows expect the fewest digits that still read back as the same double, with at least one
// decimal, so 20 becomes "20.0". 0.1 + 0.2 is a different double from 0.3 and needs 17 digits to
// show it.
void TestUnits::shortestForm_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("20") << 20.0 << "20.0";
    QTest::newRow("0.25") << 0.25 << "0.25";
    QTest::newRow("0.1+0.2") << 0.1 + 0.2 << "0.30000000000000004";
    // This product and the next use the same factors as the leak test below, 0.0353 for flow and
    // 14.503 for pressure.
    QTest::newRow("3.53") << 100 * 0.0353 << "3.53";
    QTest::newRow("101.521") << 7 * 14.503 << "101.521";
    QTest::newRow("negative") << -1.5 << "-1.5";
    QTest::newRow("0.1") << 0.1 << "0.1";
}

void TestUnits::shortestForm()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(numtext::shortest(value), text);
}

// The expected values come from rounded factors, so there and back need not return the start: 100
// cm gives 3.3 ft, but 3.3 ft gives 100.584 cm. Replacing a factor with a more exact one breaks
// these rows.
void TestUnits::conversions_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<double>("expected");
    QTest::newRow("cm->ft") << "distance" << 100.0 << "cm" << "ft" << 3.3;
    QTest::newRow("ft->cm") << "distance" << 3.3 << "ft" << "cm" << 100.584;
    QTest::newRow("l/min->cfm") << "flow" << 100.0 << "l/min" << "cfm" << 3.53;
    QTest::newRow("cfm->l/min") << "flow" << 10.0 << "cfm" << "l/min" << 283.2;
    QTest::newRow("l/min->m3/h") << "flow" << 100.0 << "l/min" << "m3/h" << 6.0;
    // 100 l/min is 6 m3/h, yet the way back multiplies by 16.67 and gives 100.02.
    QTest::newRow("m3/h->l/min") << "flow" << 6.0 << "m3/h" << "l/min" << 100.02;
    QTest::newRow("m3/h->cfm") << "flow" << 10.0 << "m3/h" << "cfm" << 5.89;
    QTest::newRow("cfm->m3/h") << "flow" << 10.0 << "cfm" << "m3/h" << 17.0;
    QTest::newRow("MPa->bar") << "pressure" << 0.7 << "MPa" << "bar" << 7.0;
    QTest::newRow("bar->MPa") << "pressure" << 7.0 << "bar" << "MPa" << 0.7;
    QTest::newRow("bar->psi") << "pressure" << 7.0 << "bar" << "psi" << 101.521;
    QTest::newRow("psi->bar") << "pressure" << 101.521 << "psi" << "bar" << 7.0;
    QTest::newRow("MPa->psi") << "pressure" << 1.0 << "MPa" << "psi" << 145.03;
    QTest::newRow("psi->MPa") << "pressure" << 145.03 << "psi" << "MPa" << 1.0;
    // A price converts inversely to its volume: 1000 cf is the smaller amount, so 20 per 1000 m3
    // is divided by 35.31467, about 0.566.
    QTest::newRow("1000m3->1000cf") << "price" << 20.0 << "1000m3" << "1000cf" << 20 / 35.31467;
    QTest::newRow("1000cf->1000m3") << "price" << 20.0 << "1000cf" << "1000m3" << 706.2934;
}

void TestUnits::conversions()
{
    QFETCH(QString, function);
    QFETCH(double, value);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(double, expected);
    double result = 0;
    // The column selects the helper; a name that matches none of the three, here "price", goes to
    // the price conversion.
    if (function == "distance")
        result = Utils::conventDistance(value, from, to);
    else if (function == "flow")
        result = Utils::conventFlow(value, from, to);
    else if (function == "pressure")
        result = Utils::converPressure(value, from, to);
    else
        result = Utils::convertCostPerUnit(value, from, to);
    // The tolerance is relative above 1 and absolute below it: about 7e-7 for 706.2934, but 1e-9
    // for 0.7. On failure 17 digits identify the exact double.
    QVERIFY2(qAbs(result - expected) < 1e-9 * qMax(1.0, qAbs(expected)),
             qPrintable(QString::number(result, 'g', 17)));
}

// A pair without a conversion hands the value back instead of giving zero or throwing, even where
// a real factor exists, as from m to ft.
void TestUnits::unknownPairKeepsValue()
{
    QCOMPARE(Utils::conventFlow(12.5, "cfm", "cfm"), 12.5);
    QCOMPARE(Utils::converPressure(7, "bar", "atm"), 7.0);
    QCOMPARE(Utils::conventDistance(3, "m", "ft"), 3.0);
    QCOMPARE(Utils::convertCostPerUnit(20, "", "1000cf"), 20.0);
}

// Worked for l/min: 100 * 60 * 8000 is 48,000,000 l or 48,000 m3, and at 20 per 1000 m3 that costs
// 960. For cfm, 10 * 60 * 8000 is 4,800,000 cf, and at 0.05 per 1000 cf that costs 240. The second
// line is compared as text and not evaluated.
void TestUnits::calculateCost_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("loss");
    QTest::addColumn<qint64>("hours");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("cost");
    QTest::addColumn<QString>("secondLine");
    QTest::newRow("l/min") << "l/min" << 100.0 << qint64(8000) << 20.0 << 960.0
                           << "====== 960.0 = 100.0 * 8000 * 20.0/1000000";
    QTest::newRow("m3/h") << "m3/h" << 6.0 << qint64(8000) << 20.0 << 960.0 << QString();
    QTest::newRow("cfm") << "cfm" << 10.0 << qint64(8000) << 0.05 << 240.0 << "====== 240.0 = 10.0 * 8000 * 0.05/1000";
    // A unit that is no flow unit costs 0 and prints only the call line.
    QTest::newRow("other unit") << "bar" << 100.0 << qint64(8000) << 20.0 << 0.0 << QString();
}

void TestUnits::calculateCost()
{
    QFETCH(QString, unit);
    QFETCH(double, loss);
    QFETCH(qint64, hours);
    QFETCH(double, price);
    QFETCH(double, cost);
    QFETCH(QString, secondLine);
    ConsoleCapture out;
    QCOMPARE(Utils::calculateCost(unit, loss, hours, price), cost);
    // The spelling is part of the expected output. Loss and price appear in shortest form,
    // "100.0", while the hours stay a plain integer.
    QCOMPARE(out.lines().first(), QStringLiteral("calculateCost   flowUint: %1, loss:%2, operationHour:%3, costperUnit:%4")
                                      .arg(unit, numtext::shortest(loss), QString::number(hours), numtext::shortest(price)));
    // An empty column means exactly one printed line. Otherwise value(1) yields an empty string if
    // the second line is absent, so the comparison fails cleanly instead of reading out of range.
    if (secondLine.isEmpty())
        QCOMPARE(out.lines().size(), 1);
    else
        QCOMPARE(out.lines().value(1), secondLine);
}

// Changing TZ alone is not enough; tzset makes the C library read it again.
static void setTimeZone(const char *tz)
{
    qputenv("TZ", tz);
    tzset();
}

// 1620000000 is exactly 18750 days of 86400 seconds, so it falls on midnight UTC and any zone
// offset shows at once, as the previous evening at UTC-4 or as 08:00 at UTC+8.
void TestUnits::formatDate_data()
{
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<QString>("text");
    QTest::newRow("utc") << QByteArray("UTC") << "1620000000" << "2021-05-03 00:00:00.000";
    QTest::newRow("west of utc shows previous day") << QByteArray("America/New_York") << "1620000000"
                                                    << "2021-05-02 20:00:00.000";
    QTest::newRow("east of utc") << QByteArray("Asia/Shanghai") << "1620000000" << "2021-05-03 08:00:00.000";
    QTest::newRow("epoch") << QByteArray("UTC") << "0" << "1970-01-01 00:00:00.000";
}

void TestUnits::formatDate()
{
    QFETCH(QByteArray, tz);
    QFETCH(QString, stamp);
    QFETCH(QString, text);
    setTimeZone(tz.constData());
    const QString result = Utils::formatDateFromSecondFromEpoch(stamp);
    // Reset before the comparisons, because a failing QCOMPARE returns from the function and would
    // leave the row's zone set for later tests.
    setTimeZone("UTC");
    QCOMPARE(result, text);
    QCOMPARE(result.size(), 23);
}

void TestUnits::formatDateRefusesNonNumbers_data()
{
    QTest::addColumn<QString>("stamp");
    QTest::newRow("empty") << "";
    QTest::newRow("date written out") << "2021-05-03";
    QTest::newRow("fraction") << "1620000000.5";
    // QString's own integer parsing skips leading blanks, so refusing this needs a stricter check.
    QTest::newRow("blank") << " 1620000000";
    // This number still fits a signed 64-bit integer, so parsing alone does not refuse it; as
    // milliseconds it would overflow.
    QTest::newRow("too large") << "99999999999999999";
}

void TestUnits::formatDateRefusesNonNumbers()
{
    QFETCH(QString, stamp);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, Utils::formatDateFromSecondFromEpoch(stamp));
}

void TestUnits::nowStamps()
{
    const QString seconds = Utils::nowSecondsStamp();
    QCOMPARE(seconds.size(), 10);
    // The clock may tick between the two readings, hence the one second of leeway.
    QVERIFY(qAbs(seconds.toLongLong() - QDateTime::currentSecsSinceEpoch()) <= 1);
    const QString text = Utils::nowDateTimeText();
    // The fraction may have three or six digits, nothing in between.
    QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}(\\d{3})?$").match(text).hasMatch(),
             qPrintable(text));
}

void TestUnits::menuEntries()
{
    QCOMPARE(units::name(FlowUnit::CFM), QStringLiteral("FlowUnit.CFM"));
    QCOMPARE(units::name(PressureUnit::BAR), QStringLiteral("PressureUnit.BAR"));
    QCOMPARE(units::text(FlowUnit::M3_PER_H), QStringLiteral("m3/h"));
    QCOMPARE(units::volumeUnitFor(FlowUnit::L_PER_MIN), QStringLiteral("1000m3"));
    QCOMPARE(units::volumeUnitFor(FlowUnit::CFM), QStringLiteral("1000cf"));
}

// Starts from the fixture project, so only the units and the price differ from it.
static Project imperialProject()
{
    Project p = fixtures::project();
    p.distance_unit = "ft";
    p.flow_unit = "cfm";
    p.pressure_unit = "psi";
    p.volume_unit = "1000cf";
    p.cost_per_unit = 0.6;
    return p;
}

void TestUnits::convertLeakToImperial()
{
    Leak leak = fixtures::leak(); // bar, l/min, cm, 1000m3, 20, 8000 h, loss 100
    const Leak before = leak;
    ConsoleCapture out;
    leakunits::convertLeak(leak, imperialProject());
    QCOMPARE(leak.pressure, before.pressure * 14.503);
    QCOMPARE(leak.calculate_loss, 100 * 0.0353);
    QCOMPARE(leak.distance, before.distance * 0.033);
    // The price is taken from the project, not converted: 20 / 35.31467 would give about 0.566
    // instead of 0.6.
    QCOMPARE(*leak.cost_per_unit, 0.6);
    // The cost is worked out anew from the converted loss: 3.53 * 60 * 8000 / 1000 * 0.6 is
    // 1016.64.
    QCOMPARE(leak.calculate_costs, Utils::calculateCost("cfm", 100 * 0.0353, 8000, 0.6));
    QCOMPARE(*leak.pressure_unit, QStringLiteral("psi"));
    QCOMPARE(*leak.flow_unit, QStringLiteral("cfm"));
    QCOMPARE(*leak.distance_unit, QStringLiteral("ft"));
    QCOMPARE(*leak.volume_unit, QStringLiteral("1000cf"));
    QCOMPARE(leak.update_at, before.update_at);
    // Only the first four lines are compared, since calculateCost prints too, including the call
    // made above for the expected value.
    QCOMPARE(out.lines().mid(0, 4), (QStringList{"=>convet pressure", "=>convet flow", "=>convet distance",
                                                  "=>convet costPerUnit"}));
}

// Without a price the cost cannot be recalculated, so the fixture's 960 stays although the flow is
// converted.
void TestUnits::convertLeakWithoutPriceKeepsCost()
{
    Leak leak = fixtures::leak();
    leak.cost_per_unit.reset();
    leakunits::convertLeak(leak, imperialProject());
    QCOMPARE(leak.calculate_costs, 960.0);
    QCOMPARE(*leak.flow_unit, QStringLiteral("cfm"));
    QCOMPARE(*leak.volume_unit, QStringLiteral("1000m3")); // price absent: volume basis not converted
}

void TestUnits::convertLeakAlreadyInUnitsIsUntouched()
{
    Leak leak = fixtures::leak();
    const Leak before = leak;
    ConsoleCapture out;
    leakunits::convertLeak(leak, fixtures::project());
    QCOMPARE(leak, before);
    // Silence shows that no conversion step ran, which equal values alone would not prove.
    QVERIFY(out.lines().isEmpty());

    // Only the currency changed: the leaks must be looked at, yet nothing changes.
    Project euroToUsd = fixtures::project();
    euroToUsd.currency_unit = "USD";
    QVERIFY(leakunits::needUpdateLeak(euroToUsd, fixtures::project()));
    leakunits::convertLeak(leak, euroToUsd);
    QCOMPARE(leak, before);
}

void TestUnits::needUpdateLeak_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("needed");
    QTest::newRow("nothing") << "" << false;
    QTest::newRow("price") << "cost_per_unit" << true;
    // NaN compares unequal to every number, so it counts as a changed price.
    QTest::newRow("price NaN") << "nan" << true;
    QTest::newRow("hours") << "operating_hour_per_year" << true;
    QTest::newRow("flow") << "flow_unit" << true;
    QTest::newRow("name only") << "name" << false;
}

void TestUnits::needUpdateLeak()
{
    QFETCH(QString, field);
    QFETCH(bool, needed);
    // Both projects come from the same fixture, so the one edited field is the only difference;
    // the "nothing" row matches no branch.
    Project changed = fixtures::project();
    if (field == "cost_per_unit")
        changed.cost_per_unit = 21;
    else if (field == "nan")
        changed.cost_per_unit = qQNaN();
    else if (field == "operating_hour_per_year")
        changed.operating_hour_per_year = 8001;
    else if (field == "flow_unit")
        changed.flow_unit = "m3/h";
    else if (field == "name")
        changed.name = "Other";
    QCOMPARE(leakunits::needUpdateLeak(changed, fixtures::project()), needed);
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestUnits)
#include "test_units.moc"
