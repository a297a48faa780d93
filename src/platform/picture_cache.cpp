#include "platform/picture_cache.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QImageReader>
#include <QPixmapCache>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace platform {
namespace {

// Cache costs are counted in KiB so that QCache's int-sized budget is enough.
constexpr qint64 kDefaultBudget = 96ll * 1024 * 1024;

QSize fitted(QSize original, QSize bounds)
{
    if (!original.isValid())
        return original;
    const int maxW = bounds.width() > 0 ? bounds.width() : original.width();
    const int maxH = bounds.height() > 0 ? bounds.height() : original.height();
    if (original.width() <= maxW && original.height() <= maxH)
        return original;
    return original.scaled(QSize(maxW, maxH), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage readScaled(QImageReader &reader, QSize bounds)
{
    reader.setAutoTransform(true);
    QSize size = reader.size();
    // EXIF rotation swaps the sides of what is shown.
    if (size.isValid() && reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
        size.transpose();
    const QSize target = fitted(size, bounds);
    if (target.isValid() && target != size) {
        QSize scaled = target;
        if (reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
            scaled.transpose();
        reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    if (!image.isNull() && !size.isValid()) {
        // The format could not tell its size beforehand: scale after decoding.
        const QSize t = fitted(image.size(), bounds);
        if (t != image.size())
            image = image.scaled(t, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

} // namespace

PictureCache::PictureCache(QObject *parent) : QObject(parent)
{
    setMaxBytes(kDefaultBudget);
}

QString PictureCache::keyOf(const QString &path, QSize bounds)
{
    return QStringLiteral("%1x%2:%3").arg(bounds.width()).arg(bounds.height()).arg(path);
}

void PictureCache::insert(const QString &key, const QImage &image)
{
    const qint64 cost = qMax<qint64>(1, image.sizeInBytes() / 1024);
    m_images.insert(key, new QImage(image), cost);
}

QImage PictureCache::decodeFile(const QString &path, QSize bounds)
{
    QImageReader reader(path);
    return readScaled(reader, bounds);
}

QImage PictureCache::decode(const QByteArray &bytes, QSize bounds)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readScaled(reader, bounds);
}

QImage PictureCache::load(const QString &path, QSize bounds)
{
    const QString key = keyOf(path, bounds);
    if (const QImage *cached = m_images.object(key))
        return *cached;
    QImage image = decodeFile(path, bounds);
    if (!image.isNull())
        insert(key, image);
    return image;
}

QCoro::Task<QImage> PictureCache::loadAsync(const QString &path, QSize bounds)
{
    const QString key = keyOf(path, bounds);
    if (const QImage *cached = m_images.object(key))
        co_return *cached;
    const quint64 generation = m_generation;
    QPointer<PictureCache> self(this);
    // Named, not a temporary inside the co_await: g++ 12 destroys such temporaries twice.
    QFuture<QImage> decoding = QtConcurrent::run([path, bounds] { return decodeFile(path, bounds); });
    QImage image = co_await decoding;
    if (self && !image.isNull() && generation == m_generation)
        insert(key, image);
    co_return image;
}

QImage PictureCache::cached(const QString &path, QSize bounds) const
{
    const QImage *image = m_images.object(keyOf(path, bounds));
    return image ? *image : QImage();
}

bool PictureCache::failed(const QString &path, QSize bounds) const
{
    return m_failed.contains(keyOf(path, bounds));
}

void PictureCache::request(const QString &path, QSize bounds)
{
    const QString key = keyOf(path, bounds);
    if (m_pending.contains(key) || m_failed.contains(key) || m_images.contains(key))
        return;
    m_pending.insert(key);
    const quint64 generation = m_generation;
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, key, path, bounds, generation] {
        watcher->deleteLater();
        const QImage image = watcher->result();
        m_pending.remove(key);
        if (generation != m_generation) {
            // Emptied meanwhile: the file may have been replaced; whoever still
            // shows it asks again.
            Q_EMIT decoded(path, bounds, false);
            return;
        }
        if (image.isNull())
            m_failed.insert(key);
        else
            insert(key, image);
        Q_EMIT decoded(path, bounds, !image.isNull());
    });
    watcher->setFuture(QtConcurrent::run([path, bounds] { return decodeFile(path, bounds); }));
}

void PictureCache::clear()
{
    m_images.clear();
    m_failed.clear();
    ++m_generation;
    QPixmapCache::clear();
    Q_EMIT cleared();
}

void PictureCache::setMaxBytes(qint64 bytes)
{
    m_images.setMaxCost(qMax<qint64>(1, bytes / 1024));
}

} // namespace platform

