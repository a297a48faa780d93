// "Since the last survey": the comparison of the project with an earlier survey
// of the same plant. The totals per year, then the lists of fixed, still
// leaking and new leaks, each the highest yearly cost first.

#include "api/pdf_vxr_api.h"

#include "pdf/containers.h"
#include "pdf/table.h"
#include "pdf/text.h"
#include "report/block_helpers.h"
#include "utils/number_text.h"

#include <tuple>

using namespace pdf;
using report::ComparedLeak;
using report::make;

namespace {

// Formats the yearly costs of the totals and of the three lists alike, with no decimals.
QString whole(double value)
{
    return numtext::fixed(value, 0);
}

// Selects the columns a list adds to the five shared ones: Fixed adds one, Still adds two, New
// adds none.
enum class List { Fixed, Still, New };

// One list as a table, small and tight like the repair priorities, so that
// thousands of leaks take pages, not dozens of them.
BlockPtr listTable(List list, const std::vector<ComparedLeak> &rows, const report::SurveyComparison &c)
{
    // The header, the alignments and each line of cells are built separately and must stay in
    // step: six entries for Fixed, seven for Still, five for New. A column added here needs its
    // counterpart in the loop below, at the same position.
    QStringList header{QStringLiteral("Tag"), QStringLiteral("Location"), QStringLiteral("Group"),
                       QStringLiteral("Flow(") + c.flowUnit + QLatin1Char(')'),
                       QStringLiteral("Cost/year(") + c.currency + QLatin1Char(')')};
    std::vector<Qt::Alignment> align{Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight};
    if (list == List::Fixed) {
        header << QStringLiteral("State");
        align.push_back(Qt::AlignLeft);
    } else if (list == List::Still) {
        header << QStringLiteral("Flow change") << QStringLiteral("Cost change");
        align.push_back(Qt::AlignRight);
        align.push_back(Qt::AlignRight);
    }
    std::vector<QStringList> cells;
    cells.reserve(rows.size());
    for (const ComparedLeak &row : rows) {
        QString cost = whole(row.cost());
        // The column header names the current currency, so a cost still in the earlier survey's
        // currency carries its own name in the cell.
        if (row.isGone() && c.currencyMismatch)
            cost += QLatin1Char(' ') + c.earlierCurrency;
        QStringList line{row.tag, row.location, row.grp, report::flowText(row.flow()), cost};
        // A change that could not be worked out is an empty optional and prints the not-available
        // text, so that it is not mistaken for a change of 0.
        if (list == List::Fixed)
            line << report::fixedHow(row);
        else if (list == List::Still)
            line << (row.flowChange ? report::changeText(*row.flowChange, 2) : report::notAvailable())
                 << (row.costChange ? report::changeText(*row.costChange, 0) : report::notAvailable());
        cells.push_back(std::move(line));
    }
    return report::styledTable(make<Table>(header, std::move(cells)), std::move(align), 7, 1.5);
}

} // namespace

// Lays out figures that are already worked out in `comparison.figures`; nothing is matched or
// summed here, so the totals and the lists agree as far as those figures do.
BlockPtr PdfVXRApi::buildComparisonSection(const ReportComparison &comparison)
{
    const report::SurveyComparison &c = comparison.figures;
    const QString perYear = QLatin1Char(' ') + c.currency + QStringLiteral("/year");
    auto column = make<Column>();
    column->add(buildCustomHeader(QStringLiteral("Since the last survey"), 14));
    column->add(make<Divider>());

    const Project &chosen = comparison.chosen;
    // When the chosen survey is the later one the roles swap: its name then stands beside
    // `currentLeaks`, and this survey takes `earlierLeaks`. With 12 current and 9 earlier leaks it
    // reads "(12 leaks) compared with this survey (9 leaks)". The values go in with one call, so a
    // survey name containing "%3" is not filled in by a later value.
    const QString compared =
        comparison.chosenIsLater
            ? QStringLiteral("The later survey \"%1\" of %2 (%3 leaks) compared with this survey (%4 leaks), which "
                             "counts as the earlier one.")
                  .arg(chosen.name, report::surveyDay(chosen.create_at), QString::number(c.currentLeaks),
                       QString::number(c.earlierLeaks))
            : QStringLiteral("This survey (%1 leaks) compared with the survey \"%2\" of %3 (%4 leaks).")
                  .arg(QString::number(c.currentLeaks), chosen.name, report::surveyDay(chosen.create_at),
                       QString::number(c.earlierLeaks));
    column->add(make<Text>(compared, TextStyle{}.withSize(10)));
    column->add(make<Text>(QStringLiteral("Leaks are matched by their tag, and by location where a tag repeats; a leak "
                                          "counts as fixed when it was not found again or is marked repaired or verified. "
                                          "A leak without a tag is matched only with one of the same location."),
                           TextStyle{}.withSize(10)));
    for (const QString &note : report::unitNotes(c))
        column->add(make<Text>(note, TextStyle{}.withSize(10).withColor(QColor(0xB7, 0x1C, 0x1C))));
    column->add(make<Spacer>(cm(0.2)));

    // Amounts in two currencies cannot be summed, so with a mismatch the earlier one follows as a
    // second term, as in "500 EUR/year + 300 USD/year (earlier survey)".
    QString removed = whole(c.costRemoved) + perYear;
    if (c.currencyMismatch)
        removed += QStringLiteral(" + %1 %2/year (earlier survey)").arg(whole(c.costRemovedEarlierCurrency), c.earlierCurrency);
    // The unit brings its own leading space, which is why "%2%3" below has none: 3 leaks with a
    // flow of 1.5 give "3 (1.50 l/min)".
    const QString flow = QLatin1Char(' ') + c.flowUnit;
    const QString removedFlow = c.flowRemoved ? numtext::fixed(*c.flowRemoved, 2) + flow : report::notAvailable();
    const std::vector<QStringList> totals{
        {QStringLiteral("Cost per year removed"), removed},
        {QStringLiteral("Cost per year still open"), whole(c.costStillOpen) + perYear},
        {QStringLiteral("New cost per year"), whole(c.newCost) + perYear},
        {QStringLiteral("Leaks fixed"), QStringLiteral("%1 (%2)").arg(c.fixed.size()).arg(removedFlow)},
        {QStringLiteral("Leaks still leaking"),
         QStringLiteral("%1 (%2%3)").arg(c.stillLeaking.size()).arg(numtext::fixed(c.flowStillOpen, 2), flow)},
        {QStringLiteral("New leaks"), QStringLiteral("%1 (%2%3)").arg(c.newLeaks.size()).arg(numtext::fixed(c.newFlow, 2), flow)},
    };
    column->add(report::styledTable(make<Table>(QStringList{QStringLiteral("Figure"), QStringLiteral("Value")}, totals),
                       {Qt::AlignLeft, Qt::AlignLeft}, 10, 4));

    // Pointers spare copying the lists; they point into `comparison`, which outlives this array.
    const std::tuple<QString, List, const std::vector<ComparedLeak> *> lists[] = {
        {QStringLiteral("Fixed"), List::Fixed, &c.fixed},
        {QStringLiteral("Still leaking"), List::Still, &c.stillLeaking},
        {QStringLiteral("New"), List::New, &c.newLeaks}};
    for (const auto &[title, list, rows] : lists) {
        column->add(make<Spacer>(cm(0.4)));
        column->add(buildCustomHeader(QStringLiteral("%1 (%2)").arg(title).arg(rows->size()), 12));
        // An empty list keeps its heading with the count 0 and says "None." instead of showing a
        // table with nothing but a header.
        if (rows->empty())
            column->add(make<Text>(QStringLiteral("None."), TextStyle{}.withSize(10)));
        else
            column->add(listTable(list, *rows, c));
    }
    return column;
}
