#include "state/logo.h"

#include "utils/picture_decode.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QFile>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

namespace logo {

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
    result.preview = pictures::decodeFitted(reader, bounds);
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
