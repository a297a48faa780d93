/*
 * Works out the target size from the picture's header before decoding, so that the reader can
 * scale while it reads. Only a format that gives no size up front is decoded first and scaled
 * afterwards.
 */
#include "utils/picture_decode.h"

#include <QImageReader>

namespace pictures {
namespace {

QSize fitted(QSize original, QSize bounds)
{
    if (!original.isValid())
        return original;
    const int maxW = bounds.width() > 0 ? bounds.width() : original.width();
    const int maxH = bounds.height() > 0 ? bounds.height() : original.height();
    if (original.width() <= maxW && original.height() <= maxH)
        return original;
    // A very narrow picture would lose a side to integer division: 4000x10 fitted into 100x100
    // gives 100x0, which is raised to 100x1.
    return original.scaled(QSize(maxW, maxH), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

} // namespace

QImage decodeFitted(QImageReader &reader, QSize bounds)
{
    reader.setAutoTransform(true);
    QSize size = reader.size();
    // EXIF rotation swaps the sides of what is shown.
    if (size.isValid() && reader.transformation().testFlag(QImageIOHandler::TransformationRotate90))
        size.transpose();
    const QSize target = fitted(size, bounds);
    if (target.isValid() && target != size) {
        QSize scaled = target;
        // The reader scales before it rotates, so the sides are swapped back: a target shown as
        // 300x400 is requested as 400x300.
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

} // namespace pictures
