/*
 * Decodes pictures on the calling thread or on a worker and keeps the results in a cost-limited
 * cache. load() and loadAsync() hand the image back directly, while request() reports through
 * decoded() and remembers pending and failed keys. Workers only decode; the cache and both key
 * sets are changed back on the cache's side. A generation number, raised by clear(), keeps results
 * begun before it out of the cache.
 */
#include "platform/picture_cache.h"

#include "utils/picture_decode.h"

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

} // namespace

PictureCache::PictureCache(QObject *parent) : QObject(parent)
{
    setMaxBytes(kDefaultBudget);
}

QString PictureCache::keyOf(const QString &path, QSize bounds)
{
    // The size is part of the key, so one file shown at two sizes has two entries; "/a.png" within
    // 200 by 0 becomes "200x0:/a.png".
    return QStringLiteral("%1x%2:%3").arg(bounds.width()).arg(bounds.height()).arg(path);
}

void PictureCache::insert(const QString &key, const QImage &image)
{
    // An 800 by 600 image at 4 bytes a pixel costs 1,920,000 / 1024 = 1875; the minimum of 1 keeps
    // tiny images from counting as free.
    const qint64 cost = qMax<qint64>(1, image.sizeInBytes() / 1024);
    // QCache takes ownership of the copy and may delete it at any later insert, so its pointers
    // are never kept; readers copy the image out at once.
    m_images.insert(key, new QImage(image), cost);
}

QImage PictureCache::decodeFile(const QString &path, QSize bounds)
{
    QImageReader reader(path);
    return pictures::decodeFitted(reader, bounds);
}

QImage PictureCache::decode(const QByteArray &bytes, QSize bounds)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return pictures::decodeFitted(reader, bounds);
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
    QFuture<QImage> decoding = QtConcurrent::run([path, bounds] { return decodeFile(path, bounds); });
    QImage image = co_await decoding;
    // The cache may be destroyed during the await, so `self` is tested before any member is read.
    // From here on only locals are used, not the `path` reference.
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
        // Removed before decoded() is emitted, so that a slot can request the same picture again
        // straight away.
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
    // Set after the connection is made, so that finished() cannot be missed.
    watcher->setFuture(QtConcurrent::run([path, bounds] { return decodeFile(path, bounds); }));
}

void PictureCache::clear()
{
    m_images.clear();
    m_failed.clear();
    // Raised before cleared() is emitted, so that requests made by its listeners already belong to
    // the new generation.
    ++m_generation;
    QPixmapCache::clear();
    Q_EMIT cleared();
}

void PictureCache::setMaxBytes(qint64 bytes)
{
    m_images.setMaxCost(qMax<qint64>(1, bytes / 1024));
}

} // namespace platform

