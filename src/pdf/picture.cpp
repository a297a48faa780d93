/*
 * Reads pictures from a file or from bytes in memory and draws them in the document. layout()
 * finds the natural size once and settles the drawn size in points, decodeSize() turns that into
 * pixels, and paint() draws the image decoded at that size, through the pipeline if there is one.
 * So layout() has to come before the other two.
 */
#include "pdf/picture.h"

#include "pdf/image_pipeline.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace pdf {
namespace {

struct Reader {
    // Declared before the reader, so that it is destroyed after the reader using it.
    std::unique_ptr<QBuffer> buffer;
    std::unique_ptr<QImageReader> reader;
};

Reader openReader(const QString &path, const QByteArray &data)
{
    Reader r;
    if (!path.isEmpty()) {
        r.reader = std::make_unique<QImageReader>(path);
    } else {
        r.buffer = std::make_unique<QBuffer>();
        r.buffer->setData(data);
        r.buffer->open(QIODevice::ReadOnly);
        r.reader = std::make_unique<QImageReader>(r.buffer.get());
    }
    // Turns the image in read(), but not the size the reader reports; size() and decode() swap the
    // sides themselves.
    r.reader->setAutoTransform(true);
    return r;
}

bool swapsAxes(QImageIOHandler::Transformations t)
{
    // The flag is also part of the 270 degree and the mirrored quarter turns, so one test covers
    // them all.
    return t.testFlag(QImageIOHandler::TransformationRotate90);
}

} // namespace

ImageSource ImageSource::fromFile(const QString &path)
{
    ImageSource s;
    s.m_path = path;
    s.m_name = path;
    return s;
}

ImageSource ImageSource::fromData(const QByteArray &data, const QString &name)
{
    ImageSource s;
    s.m_data = data;
    s.m_name = name;
    return s;
}

QString ImageSource::identity() const
{
    if (isFile())
        return QStringLiteral("file:") + m_path;
    // Bytes in memory are known by address and length: copies sharing one buffer count as the same
    // source, equal bytes in separate buffers do not.
    return QStringLiteral("data:%1:%2").arg(quintptr(m_data.constData())).arg(m_data.size());
}

QSize ImageSource::size() const
{
    Reader r = openReader(m_path, m_data);
    QSize size = r.reader->size();
    if (!size.isValid() || size.isEmpty()) {
        // Some formats only know their size once decoded.
        const QImage image = r.reader->canRead() ? r.reader->read() : QImage();
        if (image.isNull())
            throw std::runtime_error(QStringLiteral("Cannot decode the picture %1: %2")
                                         .arg(m_name, r.reader->errorString())
                                         .toStdString());
        // Already turned by read(), so nothing is swapped here.
        return image.size();
    }
    if (swapsAxes(r.reader->transformation()))
        size.transpose();
    return size;
}

// Runs on worker threads too, so the reader is local to the call and a failure comes back as a
// null image with a message. An empty target means the full size.
QImage ImageSource::decode(QSize target, QString *error) const
{
    Reader r = openReader(m_path, m_data);
    // The scaled size applies before the stored orientation is.
    if (swapsAxes(r.reader->transformation()))
        target.transpose();
    if (target.isValid() && !target.isEmpty())
        r.reader->setScaledSize(target);
    QImage image = r.reader->read();
    if (image.isNull() && error)
        *error = QStringLiteral("Cannot decode the picture %1: %2").arg(m_name, r.reader->errorString());
    return image;
}

QSize Picture::decodeSize() const
{
    // Were kDecodeDpi 144, a width of 100.2 points would give 201 pixels.
    const double perPoint = kDecodeDpi / 72.0;
    QSize px(int(std::ceil(m_drawn.width() * perPoint)), int(std::ceil(m_drawn.height() * perPoint)));
    // Never more than the picture has.
    if (px.width() >= m_natural.width() || px.height() >= m_natural.height())
        return m_natural;
    // An empty size would make decode() ignore the target.
    return px.expandedTo(QSize(1, 1));
}

double Picture::layout(const LayoutContext &ctx, double width)
{
    if (!m_natural.isValid())
        m_natural = m_source.size();
    const double aspect = double(m_natural.width()) / m_natural.height();

    double w = width;
    double h = w / aspect;
    if (m_width > 0 && m_height > 0) {
        // Fits the picture into both limits without distorting it: limits of 300 by 100, an aspect
        // of 2 and ample room give 200 by 100.
        w = std::min({m_width, width, m_height * aspect});
        h = w / aspect;
    } else if (m_width > 0) {
        w = std::min(m_width, width);
        h = w / aspect;
    } else if (m_height > 0) {
        h = m_height;
        w = h * aspect;
        if (w > width) {
            w = width;
            h = w / aspect;
        }
    }
    // Never taller than a page's body, where that is known: a picture is one piece.
    double maxHeight = m_maxHeight;
    // Zero stands for no limit in both values; otherwise the smaller one holds.
    if (ctx.pageRoom() > 0)
        maxHeight = maxHeight > 0 ? std::min(maxHeight, ctx.pageRoom()) : ctx.pageRoom();
    if (maxHeight > 0 && h > maxHeight) {
        // The width shrinks along: 400 by 600 under a limit of 500 becomes about 333 by 500.
        h = maxHeight;
        w = h * aspect;
    }
    m_drawn = QSizeF(w, h);
    return h;
}

void Picture::paint(PaintContext &ctx, const QRectF &rect) const
{
    double x = rect.left();
    if (m_alignment.testFlag(Qt::AlignRight))
        x = rect.right() - m_drawn.width();
    else if (m_alignment.testFlag(Qt::AlignHCenter))
        x = rect.left() + (rect.width() - m_drawn.width()) / 2;

    QString error;
    const QImage image = ctx.images() ? ctx.images()->take(this, &error) : m_source.decode(decodeSize(), &error);
    // A decode that failed on a worker surfaces here, on the painting thread, and ends the writing
    // of the document.
    if (image.isNull())
        throw std::runtime_error(error.toStdString());
    ctx.painter().drawImage(QRectF(QPointF(x, rect.top()), m_drawn), image);
}

} // namespace pdf
