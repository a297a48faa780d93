#include "pages/project_detail/picture_view.h"

#include "platform/detach.h"
#include "platform/platform.h"
#include "utils/assets.h"

#include <QFileInfo>
#include <QPointer>

PictureView::PictureView(int width, QWidget *parent) : QLabel(parent), m_width(width)
{
    setAlignment(Qt::AlignCenter);
    setFixedWidth(width);
    setMinimumHeight(width * 3 / 4);
    connect(&platform::pictureCache(), &platform::PictureCache::cleared, this, &PictureView::reload);
}

void PictureView::setPath(const QString &path)
{
    if (path == m_path && !pixmap().isNull())
        return;
    m_path = path;
    reload();
}

void PictureView::reload()
{
    const bool exists = QFileInfo(m_path).isFile();
    m_default = !exists;
    const QString file = exists ? m_path : assets::path(QStringLiteral("images/defaultPic.png"));
    const quint64 request = ++m_request;
    platform::detach(load(QPointer<PictureView>(this), request, file, m_width));
}

QCoro::Task<> PictureView::load(QPointer<PictureView> self, quint64 request, QString file, int width)
{
    const QImage image = co_await platform::pictureCache().loadAsync(file, QSize(width, 0));
    if (!self || self->m_request != request)
        co_return;
    self->setPixmap(QPixmap::fromImage(image));
    if (!image.isNull())
        self->setMinimumHeight(image.height());
}
