/*
 * Paints a picture from the shared cache, centred in its box. A paint that finds no decoded image
 * fills the box with a plain colour and requests the decode; the cache's decoded signal then
 * causes the next paint. m_default and the path choose the file to ask for.
 */
#include "pages/project_detail/picture_view.h"

#include "platform/picture_cache.h"
#include "platform/platform.h"
#include "state/storage.h"
#include "utils/assets.h"

#include <QPainter>

PictureView::PictureView(int width, QWidget *parent) : QWidget(parent)
{
    // Integer division rounds down: a width of 250 gives a height of 187.
    setFixedSize(width, width * 3 / 4);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    platform::PictureCache *cache = &platform::pictureCache();
    connect(cache, &platform::PictureCache::cleared, this, [this] {
        m_default = !storage::isFile(m_path);
        update();
    });
    // The default picture counts too, since it may stand in for a file that failed. The bounds
    // must match because a decode at another size is of no use here.
    connect(cache, &platform::PictureCache::decoded, this, [this](const QString &file, QSize bounds, bool) {
        if ((file == shownFile() || file == assets::path(QStringLiteral("images/defaultPic.png")))
            && bounds == decodeBounds())
            update();
    });
}

void PictureView::setPath(const QString &path)
{
    const bool missing = !storage::isFile(path);
    // The same path goes through again when its file has appeared or vanished since the last call.
    if (path == m_path && missing == m_default)
        return;
    m_path = path;
    m_default = missing;
    m_drawn = false;
    update();
}

QString PictureView::shownFile() const
{
    return m_default ? assets::path(QStringLiteral("images/defaultPic.png")) : m_path;
}

QSize PictureView::decodeBounds() const
{
    // Sharp on high-density screens: decode at device pixels.
    return size() * devicePixelRatioF();
}

void PictureView::paintEvent(QPaintEvent *)
{
    platform::PictureCache &cache = platform::pictureCache();
    const QSize bounds = decodeBounds();
    QString file = shownFile();
    QImage image = cache.cached(file, bounds);
    if (image.isNull() && !m_default && cache.failed(file, bounds)) {
        // Not a picture after all: the default picture stands in.
        file = assets::path(QStringLiteral("images/defaultPic.png"));
        image = cache.cached(file, bounds);
    }
    QPainter painter(this);
    if (image.isNull()) {
        m_drawn = false;
        painter.fillRect(rect(), palette().color(QPalette::Window).darker(106));
        // Without this test a file that failed would be requested again at every paint.
        if (!cache.failed(file, bounds))
            cache.request(file, bounds);
        return;
    }
    image.setDevicePixelRatio(devicePixelRatioF());
    const QSizeF shown = image.deviceIndependentSize();
    const QPointF topLeft((width() - shown.width()) / 2, (height() - shown.height()) / 2);
    painter.drawImage(topLeft, image);
    m_drawn = true;
}

