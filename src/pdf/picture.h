#pragma once

#include "pdf/block.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace pdf {

// Where a picture's bytes come from. Nothing is decoded until the picture is
// painted, and then only at the size it is drawn.
class ImageSource {
public:
    static ImageSource fromFile(const QString &path);
    // `name` identifies the picture in error messages.
    static ImageSource fromData(const QByteArray &data, const QString &name);

    const QString &name() const { return m_name; }
    bool isFile() const { return !m_path.isEmpty(); }
    // Equal for sources that read the same file or share the same bytes, so a
    // picture shown in several places can be decoded and embedded once.
    QString identity() const;

    // Size in pixels as shown (after the orientation stored in the file); reads
    // only the header. Throws std::runtime_error naming the picture when the
    // bytes are not a picture.
    QSize size() const;
    // Decodes at `target` pixels (as shown). On failure returns a null image
    // and sets `error`.
    QImage decode(QSize target, QString *error) const;

private:
    QString m_path;
    QByteArray m_data;
    QString m_name;
};

// A picture scaled with its proportions kept: to the given width and/or height
// (fitting inside both when both are set), else to the full width available;
// never wider than the available width, nor taller than the maximum height or
// a page's body. Aligned horizontally within that width.
class Picture : public Block {
public:
    // Pictures are decoded at this resolution of their drawn size.
    static constexpr double kDecodeDpi = 200;

    explicit Picture(ImageSource source, Qt::Alignment alignment = Qt::AlignHCenter)
        : m_source(std::move(source)), m_alignment(alignment) {}
    void setWidth(double points) { m_width = points; }
    void setHeight(double points) { m_height = points; }
    void setMaxHeight(double points) { m_maxHeight = points; }

    const ImageSource &source() const { return m_source; }
    // Size of the last layout, in points, and the pixel size it is decoded at.
    QSizeF drawnSize() const { return m_drawn; }
    QSize decodeSize() const;

    double layout(const LayoutContext &ctx, double width) override;
    void paint(PaintContext &ctx, const QRectF &rect) const override;

private:
    ImageSource m_source;
    Qt::Alignment m_alignment;
    double m_width = 0;
    double m_height = 0;
    double m_maxHeight = 0;
    QSize m_natural;
    QSizeF m_drawn;
};

} // namespace pdf
