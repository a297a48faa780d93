/*
 * Fits the kept picture to the width the layout gives and sets the label's height to match. A new
 * picture and a change of width both lead to fit(), which scales from the unscaled picture, so
 * repeated resizing loses no detail.
 */
#include "pages/service_company/logo_preview.h"

#include <QResizeEvent>

LogoPreview::LogoPreview(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The width comes from the layout; the height follows the picture.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFixedHeight(0);
}

void LogoPreview::setPicture(const QImage &picture)
{
    m_picture = picture;
    m_fittedWidth = -1;
    fit();
}

void LogoPreview::clearPicture()
{
    setPicture(QImage());
}

void LogoPreview::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // fit() changes the height, which brings another resize event; comparing widths keeps that one
    // from scaling again.
    if (event->size().width() != m_fittedWidth)
        fit();
}

void LogoPreview::fit()
{
    const int width = this->width();
    m_fittedWidth = width;
    if (m_picture.isNull() || width <= 0) {
        QLabel::clear();
        setFixedHeight(m_picture.isNull() ? 0 : maxHeight);
        return;
    }
    // At width 300 a 1200x600 picture becomes 300x150, while a 600x1200 one is held by maxHeight
    // and becomes 120x240.
    const QSize target = m_picture.size().scaled(QSize(width, maxHeight), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    const qreal ratio = devicePixelRatioF();
    QImage scaled = m_picture.scaled(target * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    setPixmap(QPixmap::fromImage(scaled));
    setFixedHeight(target.height());
}
