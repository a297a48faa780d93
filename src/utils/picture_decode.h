#pragma once

#include <QImage>
#include <QSize>

class QImageReader;

namespace pictures {

// Decodes what `reader` reads, turned as its EXIF data says and scaled down,
// proportions kept, to fit into `bounds` (a bound of 0 or less leaves that side
// free). Where the format allows it the picture is decoded at that size, so a
// large photo is never held whole. Null when the data does not decode.
QImage decodeFitted(QImageReader &reader, QSize bounds);

} // namespace pictures
