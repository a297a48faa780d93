#pragma once

#include "pdf/block.h"

#include <QString>
#include <QTextLayout>

namespace pdf {

// Text wrapped at the block's width. "\n" starts a new line. At page level the
// lines flow onto further pages one by one.
class Text : public Block {
public:
    explicit Text(QString text, TextStyle style = {}, Qt::Alignment alignment = Qt::AlignLeft);

    enum class Wrap {
        // At word boundaries, and inside a word that is wider than the block.
        Anywhere,
        // At word boundaries only: a longer word (a number, a date) stays whole
        // and reaches past the block's edge on the side away from its alignment.
        Words,
    };
    void setWrap(Wrap wrap) { m_wrap = wrap; }

    const QString &text() const { return m_text; }
    const TextStyle &style() const { return m_style; }
    Qt::Alignment alignment() const { return m_alignment; }

    // Width of the longest line without wrapping, and of the longest word.
    double naturalWidth(const LayoutContext &ctx) const;
    double minimumWidth(const LayoutContext &ctx) const;
    // Number of lines of the last layout.
    int lineCount() const { return m_layout ? m_layout->lineCount() : 0; }

    double layout(const LayoutContext &ctx, double width) override;
    void paint(PaintContext &ctx, const QRectF &rect) const override;
    std::vector<Fragment> fragments(const LayoutContext &ctx, double width) override;

private:
    QString m_text;
    TextStyle m_style;
    Qt::Alignment m_alignment;
    Wrap m_wrap = Wrap::Anywhere;
    std::unique_ptr<QTextLayout> m_layout;
    double m_height = 0;
};

} // namespace pdf
