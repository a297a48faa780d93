#include "pages/project_detail/picture_view.h"

#include "platform/platform.h"
#include "utils/assets.h"

#include <QFileInfo>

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
    const QImage image = platform::pictureCache().load(file, QSize(m_width, 0));
    setPixmap(QPixmap::fromImage(image));
    if (!image.isNull())
        setMinimumHeight(image.height());
}
