#pragma once

#include <QChar>
#include <QString>

// What Windows allows in the name of a file or folder, in one place: the
// program's users are on Windows, so names made here (storage folders,
// reports, work lists) follow these rules on every platform.
namespace windows_names {

// A character no file or folder name may hold: the control characters and
// < > : " / \ | ? *.
bool isForbidden(QChar c);

// Whether the name ends with a dot or a space, which Windows drops.
bool hasForbiddenEnd(const QString &name);

// Whether the name is one Windows keeps for a device, with or without an
// extension: "CON", "nul.txt" and "LPT1.tar.gz" all name the device.
bool isDeviceName(const QString &name);

} // namespace windows_names
