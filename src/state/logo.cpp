#include "state/logo.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QFile>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

namespace logo {
namespace {

QSize fitted(QSize size, QSize bounds)
{
    const int maxWidth = bounds.width() > 0 ? bounds.width() : size.width();
    const int maxHeight = bounds.height() > 0 ? bounds.height() : size.height();
    if (size.width() <= maxWidth && size.height() <= maxHeight)
        return size;
    return size.scaled(QSize(maxWidth, maxHeight), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// Decodes at the fitted size where the format allows it, so that a large
// picture is never held at full size. Null when the bytes do not decode.
QImage decodeFitted(QImageReader &reader, QSize bounds)
{
    reader.setAutoTransform(true);
    // The bounds hold for the picture as shown, which an EXIF rotation turns.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    QSize size = reader.size();
    if (size.isValid()) {
        if (turned)
            size.transpose();
        QSize target = fitted(size, bounds);
        if (target != size) {
            if (turned)
                target.transpose();
            reader.setScaledSize(target);
        }
    }
    QImage image = reader.read();
    if (!image.isNull() && !size.isValid()) {
        // The format could not tell its size beforehand: scale after decoding.
        const QSize target = fitted(image.size(), bounds);
        if (target != image.size())
            image = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

} // namespace

LogoRead readLogoFile(const QString &path, QSize bounds)
{
    LogoRead result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    // One byte more than allowed tells a file that grew since it was chosen.
    const QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        return result;
    }
    if (bytes.size() > maxBytes) {
        result.outcome = LogoRead::Outcome::TooLarge;
        return result;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead()) {
        result.outcome = LogoRead::Outcome::NotPicture;
        return result;
    }
    // A picture whose header reads but whose pixels do not is no picture either.
    result.preview = decodeFitted(reader, bounds);
    result.outcome = result.preview.isNull() ? LogoRead::Outcome::NotPicture : LogoRead::Outcome::Picture;
    result.bytes = bytes;
    return result;
}

QCoro::Task<LogoRead> readLogoFileAsync(QString path, QSize bounds)
{
    QFuture<LogoRead> reading = QtConcurrent::run(readLogoFile, path, bounds);
    co_return co_await reading;
}

} // namespace logo
