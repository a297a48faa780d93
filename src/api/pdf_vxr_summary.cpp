// The summary of the leak report: totals per year of the selected leaks (air,
// cost, electricity, CO2) with the formulas behind them, and the repair
// priorities.

#include "api/pdf_vxr_api.h"

#include "pdf/containers.h"
#include "pdf/table.h"
#include "pdf/text.h"
#include "report/block_helpers.h"
#include "report/year_totals.h"
#include "utils/number_text.h"

using namespace pdf;
using report::make;

namespace {

BlockPtr subtitle(const QString &text)
{
    return make<Text>(text, TextStyle{}.withBold());
}

// A whole number as text (costs, volumes, kWh, kg): no decimals.
QString whole(double value)
{
    return numtext::fixed(value, 0);
}

// A figure that the flow unit may not allow: "n/a" when it is missing.
const QString kNotAvailable = QStringLiteral("n/a");
// A std::optional argument picks this overload. Inside, *value is a plain double, so the call goes
// to the overload above and does not recurse.
QString whole(const std::optional<double> &value)
{
    return value ? whole(*value) : kNotAvailable;
}

} // namespace

// Joins the pairs in the order they come: (1, 3) and (2, 5) give "Level 1: 3, Level 2: 5". An
// empty list gives an empty text, which leaves bare brackets behind the number of leaks in the
// totals table.
QString PdfVXRApi::gradeCounts(const std::vector<std::pair<qint64, qint64>> &byGrade)
{
    QStringList parts;
    for (const auto &[grade, count] : byGrade)
        parts << QStringLiteral("Level %1: %2").arg(grade).arg(count);
    return parts.join(QStringLiteral(", "));
}

// Builds the section from top to bottom into one column: totals, the formulas behind them, then
// the priorities. The totals table and the formulas read the same YearTotals, so a figure and its
// explanation cannot differ. Rounding happens only when a number becomes text.
BlockPtr PdfVXRApi::buildSummarySection(const Project &project, const std::vector<Leak> &selectedLeaks,
                                        const ProjectEnergy &energy, const report::RepairLookup &repairOf)
{
    const report::YearTotals t = report::yearTotals(project, selectedLeaks, energy);
    const QString currency = project.currency_unit;
    auto column = make<Column>();
    column->add(buildCustomHeader(QStringLiteral("Summary and repair priorities"), 14));
    column->add(make<Divider>());

    column->add(subtitle(QStringLiteral("Totals per year of the selected leaks")));
    column->add(make<Spacer>(cm(0.1)));
    // Air, energy and CO2 are tested before they are used, because each may be missing; *t.co2 is
    // read only in the branch where it exists. Cost has no such test and is printed for an unknown
    // flow unit too. CO2 is shown in kilograms and tonnes: 1234 kg becomes "1234 kg/year (1.2 t)".
    const std::vector<QStringList> totals{
        {QStringLiteral("Leaks"), QString::number(t.leaks) + QStringLiteral(" (") + gradeCounts(t.byGrade) + QLatin1Char(')')},
        {QStringLiteral("Total flow"), numtext::fixed(t.flow, 2) + QLatin1Char(' ') + t.flowUnit},
        {QStringLiteral("Air lost per year"),
         t.air ? whole(t.air) + QLatin1Char(' ') + t.volumeUnit + QStringLiteral("/year") : kNotAvailable},
        {QStringLiteral("Cost per year"), whole(t.cost) + QLatin1Char(' ') + currency + QStringLiteral("/year")},
        {QStringLiteral("Electrical energy per year"), t.energy ? whole(t.energy) + QStringLiteral(" kWh/year") : kNotAvailable},
        {QStringLiteral("CO2 per year"), t.co2 ? whole(t.co2) + QStringLiteral(" kg/year (")
                                                     + numtext::fixed(*t.co2 / 1000, 1) + QStringLiteral(" t)")
                                               : kNotAvailable},
    };
    column->add(report::styledTable(make<Table>(QStringList{QStringLiteral("Figure"), QStringLiteral("Value")}, totals),
                       {Qt::AlignLeft, Qt::AlignLeft}));
    const QString unknownUnit =
        QStringLiteral("The flow unit \"%1\" is none of l/min, m3/h and cfm: air, energy and CO2 cannot be worked out "
                       "from it.")
            .arg(t.flowUnit);
    if (!t.flowUnitKnown)
        column->add(make<Text>(unknownUnit, TextStyle{}.withSize(9).withColor(QColor(0xB7, 0x1C, 0x1C))));
    column->add(make<Spacer>(cm(0.3)));

    // How every figure was made, with the values used.
    const QString hours = QString::number(t.hours) + QStringLiteral(" h");
    // For an unknown flow unit air and powerFlow stay empty, and only eachCost gets a text. The
    // formulas below therefore test the optional figures before they use these two.
    QString air;
    QString powerFlow; // the flow in the unit of the specific power
    QString eachCost;  // how one leak's yearly cost is computed
    // The unit is part of this text, so a formula reads "10.00 l/min × 60 × ..." with no further
    // work.
    const QString flow = numtext::fixed(t.flow, 2) + QLatin1Char(' ') + t.flowUnit;
    const QString price = QStringLiteral("Cost/") + project.volume_unit;
    if (t.flowUnit == QLatin1String("l/min")) {
        // Times 60 gives litres per hour, times the hours litres per year, and ÷ 1000 cubic
        // metres: 10 l/min over 8000 h is 10 × 60 × 8000 ÷ 1000 = 4800 m3.
        air = QStringLiteral("%1 × 60 × %2 ÷ 1000").arg(flow, hours);
        // Litres per minute become cubic metres per minute, the flow that the specific power is
        // multiplied by.
        powerFlow = flow + QStringLiteral(" ÷ 1000");
        // One factor of 1000 turns litres into cubic metres, the other applies the price to 1000
        // volume units. With the 4800 m3 above and a price of 20: 10 × 60 × 8000 × 20 ÷ 1000000 =
        // 96.
        eachCost = QStringLiteral("flow × 60 × operating hours × %1 ÷ 1000000").arg(price);
    } else if (t.flowUnit == QLatin1String("m3/h")) {
        // The flow is already per hour and in cubic metres, so neither the 60 nor the 1000
        // appears.
        air = QStringLiteral("%1 × %2").arg(flow, hours);
        // From cubic metres per hour to cubic metres per minute: 120 m3/h is 2 m3/min.
        powerFlow = flow + QStringLiteral(" ÷ 60");
        eachCost = QStringLiteral("flow × operating hours × %1 ÷ 1000").arg(price);
    } else if (t.imperial) {
        // Cubic feet per minute times 60 and the hours gives cubic feet, with no change of volume
        // unit.
        air = QStringLiteral("%1 × 60 × %2").arg(flow, hours);
        // Here the specific power applies to each 100 cfm: 250 cfm counts as 2.5.
        powerFlow = flow + QStringLiteral(" ÷ 100");
        // Only the price's factor of 1000 is left, since the volume needs no conversion.
        eachCost = QStringLiteral("flow × 60 × operating hours × %1 ÷ 1000").arg(price);
    } else {
        eachCost = QStringLiteral("as recorded with the leak; no formula for the flow unit \"%1\"").arg(t.flowUnit);
    }
    // Each formula, then the same with the values used.
    const std::vector<std::pair<QString, QString>> formulas{
        {QStringLiteral("Air lost per year = flow × 60 min × operating hours"),
         t.air ? QStringLiteral("= %1 = %2 %3").arg(air, whole(t.air), t.volumeUnit) : QStringLiteral("= n/a")},
        {QStringLiteral("Cost per year = the sum of the leaks' yearly costs"),
         t.flowUnitKnown ? QStringLiteral("(each: %1, %2 at %3 %4)")
                               .arg(eachCost, price, numtext::fixed(project.cost_per_unit, 2), currency)
                         : QStringLiteral("(each: %1)").arg(eachCost)},
        {QStringLiteral("Electrical energy per year = flow × specific power × operating hours"),
         t.energy ? QStringLiteral("= %1 × %2 %3 × %4 = %5 kWh")
                        .arg(powerFlow, numtext::fixed(t.specificPower, 2), t.powerUnit, hours, whole(t.energy))
                  : QStringLiteral("= n/a")},
        {QStringLiteral("CO2 per year = electrical energy × CO2 factor"),
         t.co2 ? QStringLiteral("= %1 kWh × %2 kg/kWh = %3 kg").arg(whole(t.energy), numtext::fixed(t.co2Factor, 3), whole(t.co2))
               : QStringLiteral("= n/a")},
    };
    column->add(make<Text>(QStringLiteral("How the figures are made:"), TextStyle{}.withSize(9).withBold()));
    // Each pair makes two lines: the formula in words, then its values, indented by 20 so that
    // they read as belonging to it.
    for (const auto &[formula, values] : formulas) {
        column->add(make<Text>(formula, TextStyle{}.withSize(9)));
        column->add(make<Padding>(QMarginsF(20, 0, 0, 2), make<Text>(values, TextStyle{}.withSize(9))));
    }
    column->add(make<Spacer>(cm(0.5)));

    column->add(buildCustomHeader(QStringLiteral("Repair priorities"), 12));
    column->add(make<Text>(QStringLiteral("The selected leaks by yearly cost, highest first; the last column is the "
                                          "share of the total cost removed by repairing every leak down to that row."),
                           TextStyle{}.withSize(9)));
    const std::vector<report::PriorityRow> priorities = report::repairPriorities(selectedLeaks, repairOf);
    // Both sizes are unsigned, so this relies on repairPriorities giving at most one row per
    // selected leak; more rows would wrap round to a huge number.
    const size_t leftOut = selectedLeaks.size() - priorities.size();
    if (leftOut > 0)
        column->add(make<Text>(leftOut == 1 ? QStringLiteral("1 leak is left out: it is already repaired or verified.")
                                            : QStringLiteral("%1 leaks are left out: they are already repaired or verified.")
                                                  .arg(leftOut),
                               TextStyle{}.withSize(9)));
    column->add(make<Spacer>(cm(0.2)));
    std::vector<QStringList> rows;
    for (const report::PriorityRow &row : priorities) {
        const Leak &leak = *row.leak;
        // The cells must keep the order of the eight headings and eight alignments given to the
        // table below. The share is already a percentage and only gets its sign: 62.4 becomes
        // "62%".
        rows.push_back({QString::number(row.rank), leak.tag, leak.location, leak.grp, QString::number(leak.leakage_grade),
                        numtext::fixed(leak.calculate_loss, 2), whole(leak.calculate_costs),
                        numtext::fixed(row.cumulativeShare, 0) + QLatin1Char('%')});
    }
    // The rows are moved into the table, so `rows` must not be read after this.
    auto table = make<Table>(
        QStringList{QStringLiteral("Rank"), QStringLiteral("Tag"), QStringLiteral("Location"), QStringLiteral("Group"),
                    QStringLiteral("Grade"), QStringLiteral("Flow(") + t.flowUnit + QLatin1Char(')'),
                    QStringLiteral("Cost/year(") + currency + QLatin1Char(')'), QStringLiteral("Cumulative")},
        std::move(rows));
    // Small and tight, so that a thousand leaks take a few pages, not dozens.
    column->add(report::styledTable(table,
                       {Qt::AlignRight, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight,
                        Qt::AlignRight, Qt::AlignRight},
                       7, 1.5));
    return column;
}
