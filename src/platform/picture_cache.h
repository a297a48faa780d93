#pragma once

#include <QByteArray>
#include <QCache>
#include <QSet>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <QCoro/QCoroTask>

namespace platform {

// Decoded pictures, keyed by file path and display size, shared by every page.
// Pictures are decoded at the size they are shown at, never larger than the file.
// clear() empties the cache and tells the widgets that show pictures to read
// their files again (an import or an upload may have replaced them).
class PictureCache : public QObject
{
    Q_OBJECT

public:
    explicit PictureCache(QObject *parent = nullptr);

    // The picture of the file at `path`, scaled down to fit into `bounds` with its
    // proportions kept; a bound of 0 or less leaves that direction free. A null
    // image when the file is missing or no picture.
    virtual QImage load(const QString &path, QSize bounds = {});

    // The same, decoded on a worker thread; completes on the UI thread.
    virtual QCoro::Task<QImage> loadAsync(const QString &path, QSize bounds = {});

    // The cached picture, or a null image when it is not decoded (yet).
    QImage cached(const QString &path, QSize bounds = {}) const;
    // Starts decoding the picture on a worker thread unless it is cached, being
    // decoded or known to fail; decoded() tells when it is done.
    void request(const QString &path, QSize bounds = {});
    // True when the file could not be decoded (missing, or not a picture).
    bool failed(const QString &path, QSize bounds = {}) const;
    int pendingDecodes() const { return int(m_pending.size()); }

    // Decodes picture bytes (not cached: they have no path).
    static QImage decode(const QByteArray &bytes, QSize bounds = {});

    virtual void clear();

    // Cache budget in bytes of decoded pixels.
    void setMaxBytes(qint64 bytes);

Q_SIGNALS:
    void cleared();
    // A requested decode ended; the picture is cached unless `ok` is false.
    void decoded(const QString &path, QSize bounds, bool ok);

protected:
    static QImage decodeFile(const QString &path, QSize bounds);

private:
    static QString keyOf(const QString &path, QSize bounds);
    void insert(const QString &key, const QImage &image);

    QCache<QString, QImage> m_images;
    QSet<QString> m_pending; // keys being decoded by request()
    QSet<QString> m_failed;  // keys whose decode failed
    quint64 m_generation = 0; // counts clear(), so a decode that straddles one is not cached
};

} // namespace platform
