/*
 * Counts how often each distinct image will be painted, decodes ahead on a thread pool and hands
 * the images to the painting thread. The constructor fills the tables and starts the first
 * decodes; take() waits for its picture, encodes it if asked, drops it after its last use and
 * starts further ones. The bookkeeping belongs to the painting thread: workers get copies of the
 * source and size and answer through a future.
 */
#include "pdf/image_pipeline.h"

#include "pdf/picture.h"

#include <QBuffer>
#include <QImageWriter>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace pdf {
namespace {

// A format with an alpha channel can still hold a fully opaque picture, so the pixels themselves
// decide.
bool isOpaque(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return true;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return false;
        }
    }
    return true;
}

// A three-component JPEG of an opaque picture; empty when it cannot be made.
QByteArray encodeJpeg(const QImage &image, int quality)
{
    // JPEG has no transparency; the empty result makes take() hand out the decoded image itself.
    if (!isOpaque(image))
        return {};
    // Converted even from greyscale, so that the JPEG has the three components EmbeddedPicture
    // promises.
    const QImage rgb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setOptimizedWrite(true);
    if (!writer.write(rgb))
        return {};
    return out;
}

} // namespace

// Needs the picture laid out, as the size is part of the key, for instance "file:a.jpg@600x400".
QString ImagePipeline::keyOf(const Picture *picture)
{
    const QSize size = picture->decodeSize();
    return picture->source().identity() + QStringLiteral("@%1x%2").arg(size.width()).arg(size.height());
}

ImagePipeline::ImagePipeline(const std::vector<const Picture *> &uses, int ahead, int jpegQuality)
    : m_jpegQuality(jpegQuality)
{
    const int threads = std::max(1, QThread::idealThreadCount());
    m_pool.setMaxThreadCount(threads);
    // With 8 threads the default is 18 pictures.
    m_ahead = ahead > 0 ? ahead : 2 * threads + 2;
    for (const Picture *picture : uses) {
        auto known = m_keys.find(picture);
        if (known == m_keys.end())
            known = m_keys.emplace(picture, keyOf(picture)).first;
        Entry &entry = m_entries[known->second];
        // Only the first use queues a decode; later ones just raise the count.
        if (entry.remainingUses++ == 0) {
            m_order.push_back(known->second);
            m_first.insert(known->second, picture);
        }
    }
    topUp();
}

ImagePipeline::~ImagePipeline()
{
    // Queued decodes are dropped and running ones awaited, which matters when painting stops early
    // on an exception.
    m_pool.clear();
    m_pool.waitForDone();
}

void ImagePipeline::start(const Picture *picture, Entry &entry)
{
    const ImageSource source = picture->source();
    const QSize size = picture->decodeSize();
    entry.future = QtConcurrent::run(&m_pool, [source, size] {
        Decoded d;
        d.image = source.decode(size, &d.error);
        return d;
    });
    entry.started = true;
    ++m_live;
}

void ImagePipeline::topUp()
{
    while (m_live < m_ahead && m_next < m_order.size()) {
        const QString &key = m_order[m_next++];
        // take() may already have started this entry, or used it up and removed it.
        auto it = m_entries.find(key);
        if (it != m_entries.end() && !it->started)
            start(m_first.value(key), *it);
    }
}

QImage ImagePipeline::handOut(const QImage &image, const Decoded *encoded)
{
    // Recorded once per cacheKey, so an image drawn repeatedly has one place in the list.
    if (image.isNull() || m_handedOut.contains(image.cacheKey()))
        return image;
    m_handedOut.insert(image.cacheKey());
    EmbeddedPicture picture{image.size(), {}, {}};
    if (encoded) {
        picture.jpeg = encoded->jpeg;
        picture.size = encoded->size;
    }
    m_embedded.push_back(std::move(picture));
    return image;
}

QImage ImagePipeline::take(const Picture *picture, QString *error)
{
    const auto known = m_keys.find(picture);
    auto it = known == m_keys.end() ? m_entries.end() : m_entries.find(known->second);
    if (it == m_entries.end()) {
        // Not announced (drawn in a footer made while painting): decode here.
        return handOut(picture->source().decode(picture->decodeSize(), error), nullptr);
    }
    if (!it->started)
        start(picture, *it);
    // Blocks until the worker is done.
    Decoded d = it->future.result();
    // Tried at the first use only; the encoded flag keeps a transparent picture from being
    // examined again at each use.
    if (m_jpegQuality > 0 && !d.image.isNull() && it->standIn.isNull() && !it->encoded) {
        // Encoded here, on the painting thread: with the JPEG encoder run on
        // worker threads, the Windows program under wine did not always end
        // after its window was closed.
        it->encoded = true;
        it->jpeg = encodeJpeg(d.image, m_jpegQuality);
    }
    if (!it->jpeg.isEmpty()) {
        d.jpeg = it->jpeg;
        d.size = d.image.size();
    }
    QImage image = d.image;
    if (!d.jpeg.isEmpty()) {
        if (it->standIn.isNull()) {
            // Small, and sized after its place in the file, so that the file's
            // streams can be checked against this list before any is replaced.
            const int n = int(m_embedded.size());
            // Picture 30 gets 6 by 4 pixels: 2 + 30 % 13 and 2 + 30 / 13 % 11. The sizes repeat
            // after 143 pictures.
            it->standIn = QImage(2 + n % 13, 2 + n / 13 % 11, QImage::Format_RGB32);
            it->standIn.fill(QColor(255, 0, 0));
        }
        image = it->standIn;
    }
    const QImage drawn = handOut(image, d.jpeg.isEmpty() ? nullptr : &d);
    // The image is held locally by now, so the entry can go; that frees a slot for topUp().
    if (--it->remainingUses == 0) {
        m_entries.erase(it);
        --m_live;
    }
    topUp();
    if (drawn.isNull() && error)
        *error = d.error;
    return drawn;
}

} // namespace pdf
