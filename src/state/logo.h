#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QSize>
#include <QString>

// The company logo's file work below the pages: a chosen picture is read once,
// checked and decoded here, and the bytes that were checked are the ones the
// storage service writes as the logo file (storage::saveLogo).
namespace logo {

// The largest logo file taken, in bytes.
inline constexpr qint64 maxBytes = 5'000'000;

// What reading a chosen logo file found out.
struct LogoRead
{
    enum class Outcome { Picture, TooLarge, NotPicture, Unreadable };
    Outcome outcome = Outcome::Unreadable;
    QString error;    // why the file could not be read
    QByteArray bytes; // what was read, checked and decoded
    QImage preview;   // decoded to fit into the bounds asked for
};

// Reads the file at `path` and decodes it by its content, as the logo file
// (which has no extension) is read later. The picture is decoded scaled down
// to fit into `bounds`, proportions kept; a bound of 0 or less leaves that side
// free. Blocks: readLogoFileAsync runs it on a worker thread.
LogoRead readLogoFile(const QString &path, QSize bounds);
QCoro::Task<LogoRead> readLogoFileAsync(QString path, QSize bounds);

} // namespace logo
