#pragma once

#include <QByteArray>

namespace pdf {

// Qt's PDF writer embeds every opaque picture as a JPEG of quality 94 and has
// no setting for it. This re-encodes those pictures of a file it wrote at
// `quality` (0-100), keeping a picture whose new bytes would not be smaller,
// leaving every other object byte for byte, and writes a new cross-reference
// table. A file not laid out as Qt's writer lays it out (one cross-reference
// section, each picture's length in an object of its own) comes back unchanged.
QByteArray reencodeJpegs(const QByteArray &pdf, int quality);

} // namespace pdf
