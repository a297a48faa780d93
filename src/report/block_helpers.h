#pragma once

#include "pdf/table.h"
#include "utils/utils.h"

#include <QColor>
#include <QString>

#include <memory>
#include <utility>

// Small helpers shared by the files that build the leak report's blocks.
namespace report {

template <class T, class... A>
std::shared_ptr<T> make(A &&...args)
{
    return std::make_shared<T>(std::forward<A>(args)...);
}

// Year-month-day of a stored time; throws when the stamp is no whole number of seconds.
inline QString dateOf(const QString &stamp)
{
    return Utils::formatDateFromSecondFromEpoch(stamp).left(10);
}

// A table in the report's look: white bold header on dark grey, the cells'
// alignments, text size and padding, a thin rule under each row.
inline pdf::BlockPtr styledTable(std::shared_ptr<pdf::Table> table, std::vector<Qt::Alignment> cells,
                                 double size = 10, double padding = 4)
{
    const QColor grey800(0x42, 0x42, 0x42);
    table->setHeaderStyle(pdf::TextStyle{}.withBold().withColor(Qt::white).withSize(size));
    table->setHeaderBackground(grey800);
    table->setHeaderAlignments(cells);
    table->setCellStyle(pdf::TextStyle{}.withSize(size));
    table->setCellAlignments(std::move(cells));
    table->setCellPadding(padding);
    table->setRowRule(0.5, grey800);
    return table;
}

} // namespace report
