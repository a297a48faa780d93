#pragma once

#include "pdf/block.h"
#include "pdf/text.h"

#include <QStringList>

namespace pdf {

// A table of texts across the full width. Columns are as wide as their contents
// ask, stretched to fill the width (or narrowed, wrapping, when they do not fit).
// At page level every row is a piece of its own, and the header row is repeated
// at the top of each page the table continues on.
class Table : public Block {
public:
    Table(QStringList header, std::vector<QStringList> rows);

    void setHeaderStyle(const TextStyle &style) { m_headerStyle = style; }
    void setHeaderBackground(const QColor &color) { m_headerBackground = color; }
    void setCellStyle(const TextStyle &style) { m_cellStyle = style; }
    // Per column; columns without an entry are left-aligned.
    void setHeaderAlignments(std::vector<Qt::Alignment> alignments) { m_headerAlignments = std::move(alignments); }
    void setCellAlignments(std::vector<Qt::Alignment> alignments) { m_cellAlignments = std::move(alignments); }
    // Space around the text of every cell.
    void setCellPadding(double points) { m_padding = points; }
    // A line under each data row; width 0 draws none.
    void setRowRule(double width, const QColor &color) { m_ruleWidth = width; m_ruleColor = color; }

    const QStringList &header() const { return m_header; }
    const std::vector<QStringList> &rows() const { return m_rows; }
    int columnCount() const { return int(m_header.size()); }
    // Column widths of the last layout.
    const std::vector<double> &columnWidths() const { return m_widths; }

    double layout(const LayoutContext &ctx, double width) override;
    void paint(PaintContext &ctx, const QRectF &rect) const override;
    std::vector<Fragment> fragments(const LayoutContext &ctx, double width) override;

private:
    using Line = std::vector<std::unique_ptr<Text>>;
    Line makeLine(const QStringList &texts, const TextStyle &style, const std::vector<Qt::Alignment> &align) const;
    double layoutLine(const LayoutContext &ctx, Line &line);
    void paintLine(PaintContext &ctx, const Line &line, QPointF topLeft, double height) const;
    void paintHeader(PaintContext &ctx, QPointF topLeft) const;
    void paintRow(PaintContext &ctx, size_t row, QPointF topLeft) const;

    QStringList m_header;
    std::vector<QStringList> m_rows;
    TextStyle m_headerStyle;
    TextStyle m_cellStyle;
    QColor m_headerBackground = Qt::transparent;
    std::vector<Qt::Alignment> m_headerAlignments;
    std::vector<Qt::Alignment> m_cellAlignments;
    double m_padding = 5;
    double m_ruleWidth = 0.5;
    QColor m_ruleColor = Qt::gray;

    Line m_headerLine;
    std::vector<Line> m_lines;
    std::vector<double> m_widths;
    double m_headerHeight = 0;
    std::vector<double> m_rowHeights;
    double m_width = 0;
};

} // namespace pdf
