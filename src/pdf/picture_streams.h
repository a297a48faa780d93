#pragma once

#include "pdf/image_pipeline.h"

#include <QByteArray>

#include <optional>
#include <vector>

namespace pdf {

// Puts the JPEGs of `pictures` (ImagePipeline::embedded() of the painting that
// wrote `pdf` with Qt's writer) in place of their stand-ins: each stand-in's
// dictionary and stream replaced, its length object updated, every other
// object byte for byte, and a new cross-reference table. Nothing when the file
// does not hold exactly those pictures in that order and at those sizes, or is
// not laid out as Qt's writer lays it out (one cross-reference section, each
// stream's length in an object of its own).
std::optional<QByteArray> embedPictures(const QByteArray &pdf, const std::vector<EmbeddedPicture> &pictures);

} // namespace pdf
