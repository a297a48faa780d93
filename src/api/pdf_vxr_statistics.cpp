// The statistics sections of the leak report: by location, by group and by grade.

#include "api/pdf_vxr_api.h"

#include "pdf/bar_chart.h"
#include "pdf/containers.h"
#include "pdf/pie_chart.h"
#include "pdf/table.h"
#include "pdf/text.h"
#include "report/block_helpers.h"
#include "utils/console.h"
#include "utils/number_text.h"

#include <algorithm>

using namespace pdf;
using report::make;
using report::StatisticsRow;

namespace {

// Together these two cap a section at 5 x 20 = 100 rows in tables; the remaining rows are summed
// up in one line.
constexpr int kRowsPerTable = 20;
constexpr int kTables = 5;
const QColor kGrey800(0x42, 0x42, 0x42);
const QColor kBlue900(0x0D, 0x47, 0xA1);

// The headers follow the order in which buildTable writes its cells: label, count, loss, cost.
// Reordering one without the other would put figures under the wrong heading.
QStringList headersFor(const QString &key, const Project &project)
{
    return {key, QStringLiteral("Number of leaks"), QStringLiteral("Leak losses(") + project.flow_unit + QLatin1Char(')'),
            QStringLiteral("Leak costs(") + project.currency_unit + QLatin1Char(')')};
}

// The console gets loss and cost in their shortest form, while the tables round them to two and no
// decimals.
QString consoleLine(const StatisticsRow &row, const QString &separator)
{
    return QStringList{row.label, QString::number(row.count), numtext::shortest(row.loss), numtext::shortest(row.cost)}
        .join(separator);
}

BlockPtr subtitle(const QString &text)
{
    return make<Text>(text, TextStyle{}.withBold());
}

// The rows cut into tables of at most 20 rows; rows past the fifth table are
// in none, and one line under the last table says how many there are and what
// they add up to, so that the tables and the totals of the report agree.
// Prints the length of each of the five tables.
void addTables(Column &column, const std::vector<StatisticsRow> &rows, const QStringList &headers,
               const QString &rowsNoun, const Project &project)
{
    // Runs five times however few rows there are, because the console lists the length of each
    // table: 45 rows print 20, 20, 5, 0 and 0, and add three tables.
    for (int t = 0; t < kTables; ++t) {
        // Both ends are clamped to the row count, so `to` is never below `from` and the unsigned
        // difference cannot wrap. With 45 rows the fourth pass gets 45 for both instead of 60 and
        // 80, and adds no table.
        const size_t from = std::min(rows.size(), size_t(t * kRowsPerTable));
        const size_t to = std::min(rows.size(), from + kRowsPerTable);
        console::print(QStringLiteral("Length of t%1: %2").arg(t + 1).arg(to - from));
        if (to > from) {
            const std::vector<StatisticsRow> part(rows.begin() + qsizetype(from), rows.begin() + qsizetype(to));
            column.add(PdfVXRApi::buildTable(part, headers));
        }
    }
    const size_t shown = std::min(rows.size(), size_t(kTables * kRowsPerTable));
    // With 130 rows, `shown` is 100 and the loop sums up rows 101 to 130; with 100 or fewer no
    // line is added.
    if (shown < rows.size()) {
        StatisticsRow rest;
        for (size_t i = shown; i < rows.size(); ++i) {
            rest.count += rows[i].count;
            rest.loss += rows[i].loss;
            rest.cost += rows[i].cost;
        }
        column.add(make<Spacer>(cm(0.1)));
        // The two sums and the two units go in with one call, so a percent sign followed by a
        // digit in a project unit is not taken for a place to fill.
        column.add(make<Text>(QStringLiteral("%1 more %2 are not in the tables: %3 leaks, leak losses %4 %5, "
                                             "leak costs %6 %7")
                                  .arg(rows.size() - shown)
                                  .arg(rowsNoun)
                                  .arg(rest.count)
                                  .arg(numtext::fixed(rest.loss, 2), project.flow_unit,
                                       numtext::fixed(rest.cost, 0), project.currency_unit)));
    }
}

// One slice per row, in row order; a slice of more than 5 % of the losses
// carries its label and share.
std::shared_ptr<PieChart> pieChart(const std::vector<StatisticsRow> &rows, double total, double height,
                                   const QString &title)
{
    std::vector<PieChart::Slice> slices;
    slices.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // The share is a whole number before it is compared, so 5 leaves the legend empty and 6
        // prints the label with "6%" below it. Both callers skip the chart when `total` is 0, so a
        // share always has something to refer to.
        const int percent = report::percentOf(rows[i].loss, total);
        const QString legend =
            percent > 5 ? rows[i].label + QLatin1Char('\n') + QString::number(percent) + QLatin1Char('%') : QString();
        // Colours are counted from 1 while rows are counted from 0: the first row takes colour 1.
        slices.push_back({rows[i].loss, report::sliceColor(int(i) + 1), legend});
    }
    auto chart = make<PieChart>(height, std::move(slices));
    chart->setTitle(title, TextStyle{}.withBold());
    return chart;
}

// Texts of the location and the group section.
struct KeySection
{
    QString key;           // first column header
    QString rowsNoun;      // what a row stands for, in the plural
    QString subtitle;
    QString chartTitle;
    QString separator;     // between the values of a console line
    QString endLine;       // console line after the tables
};

// Sub-title, the up to five tables and the pie chart of the location or the
// group section, with their console lines.
void addKeyStatistics(Column &column, const std::vector<StatisticsRow> &rows, const Project &project,
                      const KeySection &texts)
{
    // Prints the rows past the fifth table too, so the console holds the full list even where the
    // report shows just their sum.
    for (const StatisticsRow &row : rows)
        console::print(consoleLine(row, texts.separator));
    console::print(QStringLiteral("dataTable length: ") + QString::number(rows.size()));

    column.add(make<Spacer>(cm(0.3)));
    column.add(subtitle(texts.subtitle));
    column.add(make<Spacer>(cm(0.1)));
    addTables(column, rows, headersFor(texts.key, project), texts.rowsNoun, project);
    console::print(texts.endLine);

    // The total covers the rows left out of the tables as well, and they get their slices in the
    // pie, so the shares refer to the whole section.
    const double total = report::totalLoss(rows);
    console::print(QStringLiteral("Total losses: ") + numtext::shortest(total));
    column.add(make<Spacer>(cm(1)));
    // Without losses there are no shares to draw, so the chart is dropped; the space above it
    // stays.
    if (total != 0)
        column.add(pieChart(rows, total, cm(10), texts.chartTitle));
}

} // namespace

// Serves the location, group and grade sections. It is laid out for exactly four columns, so
// `headers` needs four entries, as headersFor gives. Numbers are aligned right to make their
// digits comparable down a column.
BlockPtr PdfVXRApi::buildTable(const std::vector<StatisticsRow> &rows, const QStringList &headers)
{
    std::vector<QStringList> cells;
    cells.reserve(rows.size());
    for (const StatisticsRow &row : rows)
        cells.push_back({row.label, QString::number(row.count), numtext::fixed(row.loss, 2),
                         numtext::fixed(row.cost, 0)});
    auto table = make<Table>(headers, std::move(cells));
    table->setHeaderStyle(TextStyle{}.withBold().withColor(Qt::white));
    table->setHeaderBackground(kGrey800);
    table->setHeaderAlignments({Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignHCenter});
    table->setCellStyle(TextStyle{});
    table->setCellAlignments({Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight});
    table->setCellPadding(5);
    table->setRowRule(0.5, kGrey800);
    return table;
}

BlockPtr PdfVXRApi::buildLeakStatisticsPage(const std::vector<Leak> &leaks, const Project &project)
{
    auto column = make<Column>();
    // Returns before the first console line, so a project without leaks prints nothing for this
    // section either.
    if (leaks.empty())
        return column;

    console::print(QStringLiteral("--------------- get location number , lost and cost "));
    const std::vector<StatisticsRow> rows = report::rowsByKey(leaks, [](const Leak &l) { return l.location; });
    console::print(QStringLiteral("total locations: ") + QString::number(rows.size()));
    console::print(QStringLiteral("---------------- datatable for location statistic -------"));
    // The large heading and the divider appear just here; the group and grade sections add only a
    // sub-title of their own.
    column->add(buildCustomHeader(QStringLiteral("Leak Statistics"), 14));
    column->add(make<Divider>());
    // The texts are matched to the KeySection fields by position: key, rows noun, sub-title, chart
    // title, separator, end line. They are all strings, so a swapped pair would still compile.
    addKeyStatistics(*column, rows, project,
                     {QStringLiteral("Location"), QStringLiteral("locations"), QStringLiteral("Location Statistics"),
                      QStringLiteral("Leak losses by location"), QStringLiteral(", "),
                      QStringLiteral("---------------- end of datatable for location statistic -------")});
    return column;
}

BlockPtr PdfVXRApi::buildGroupStatisticsPage(const std::vector<Leak> &leaks, const Project &project)
{
    auto column = make<Column>();
    if (leaks.empty())
        return column;

    // From here on the group section takes the same path as the location section; the key and the
    // texts are what differ.
    const std::vector<StatisticsRow> rows = report::rowsByKey(leaks, [](const Leak &l) { return l.grp; });
    // Printed before the rows and, passed as the end line, again after the tables.
    const QString rule = QStringLiteral("---------------- datatable for group statistic -------");
    console::print(rule);
    addKeyStatistics(*column, rows, project,
                     {QStringLiteral("Group"), QStringLiteral("groups"), QStringLiteral("Group Statistics"),
                      QStringLiteral("Leak losses by Group"),
                      QStringLiteral(" "), rule});
    return column;
}

// Does not go through addKeyStatistics: the grades go into one uncut table with no line for
// left-out rows, and a bar chart of the leak counts follows the pie.
BlockPtr PdfVXRApi::buildLeakGradeStatisticsPage(const std::vector<Leak> &leaks, const Project &project)
{
    auto column = make<Column>();
    if (leaks.empty())
        return column;

    const std::vector<report::GradeRow> grades = report::rowsByGrade(leaks);
    // The grade rows are copied into a plain row list because buildTable, totalLoss and pieChart
    // take that type; the bars and the largest count are gathered in the same pass.
    std::vector<StatisticsRow> rows;
    std::vector<BarChart::Bar> bars;
    qint64 largest = 0;
    const QString rule = QStringLiteral("---------------- datatable for grade statistic -------");
    console::print(rule);
    for (const report::GradeRow &g : grades) {
        // Prints the grade's number, whereas the table and the charts use the row's label.
        console::print(QStringList{QString::number(g.grade), QString::number(g.row.count),
                                   numtext::shortest(g.row.loss), numtext::shortest(g.row.cost)}
                           .join(QLatin1Char(' ')));
        rows.push_back(g.row);
        bars.push_back({g.row.label, double(g.row.count)});
        largest = std::max(largest, g.row.count);
    }
    console::print(rule);

    column->add(subtitle(QStringLiteral("Leak Grade Statistics")));
    column->add(make<Spacer>(cm(0.05)));
    column->add(buildTable(rows, headersFor(QStringLiteral("Grade Level"), project)));
    column->add(make<Spacer>(cm(0.5)));

    const double total = report::totalLoss(rows);
    // Only the pie depends on losses. The bar chart below counts leaks, so it is drawn even when
    // the total loss is 0.
    if (total != 0) {
        auto pie = pieChart(rows, total, cm(7.5), QStringLiteral("Leak losses by Grade"));
        // The legend placement is set on the finished chart, which is why pieChart returns a
        // PieChart and not a plain block.
        pie->setLegendPlacement(PieChart::LegendPlacement::Centred, 30);
        column->add(pie);
    }
    column->add(make<Spacer>(cm(1)));

    auto chart = make<BarChart>(cm(7), std::move(bars));
    chart->setTitle(QStringLiteral("Leak numbers by Grade"), TextStyle{}.withBold());
    chart->setAxisTitles(QStringLiteral("Leak Grade"), QStringLiteral("Number of Leaks"));
    // The marks are zero and the highest count: grades with 3, 7 and 2 leaks give marks at 0 and
    // 7.
    chart->setMarkedValues({0, double(largest)});
    chart->setBarStyle(40, kBlue900, kGrey800, 1.5);
    column->add(chart);
    column->add(make<Spacer>(cm(1)));
    return column;
}
