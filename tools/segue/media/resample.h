#pragma once

#include <cstdint>

#include "tools/segue/media/picture.h"

namespace segue {

// A rectangle of a picture in picture pixels; edges may fall between pixels.
struct Region {
    double left;
    double top;
    double width;
    double height;
};

// The region drawn at outWidth x outHeight: each output pixel averages the area of the
// source it covers when shrinking, and interpolates between its nearest four source
// pixels when enlarging.
Picture resampleRegion(const Picture& source, const Region& region, uint32_t outWidth, uint32_t outHeight);

// The picture scaled to cover width x height and centred; what overhangs is cut off
// evenly on both sides.
Picture coverPicture(const Picture& source, uint32_t width, uint32_t height);

// The whole picture scaled to fit inside width x height and centred on the background:
// bars above and below a wide picture, beside a tall one.
Picture containPicture(const Picture& source, uint32_t width, uint32_t height, Colour background);

}  // namespace segue
