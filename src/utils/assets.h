#pragma once

#include <QByteArray>
#include <QString>

// The pictures and fonts that ship with the application, read from the assets
// folder inside the data folder ("data/assets/images/...", "data/assets/fonts/...").
namespace assets {

// The assets folder. By default it is the folder "assets" beside the loaded
// application library; tests point it at the build tree.
QString root();
void setRoot(const QString &folder);

// Absolute path of an asset such as "images/defaultPic.png".
QString path(const QString &relative);

// Whole content of an asset; throws std::runtime_error naming the asset when it
// cannot be read.
QByteArray read(const QString &relative);

} // namespace assets
