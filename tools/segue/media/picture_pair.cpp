/*
 * Picks each side of the pair on its own, so one file can be joined with a built-in picture; both
 * results come out at width x height.
 */
#include "tools/segue/media/picture_pair.h"

#include "tools/segue/media/builtin_pictures.h"
#include "tools/segue/media/resample.h"

namespace segue {

PicturePair loadPicturePair(const std::string& fromPath, const std::string& toPath, uint32_t width, uint32_t height) {
    return {fromPath.empty() ? builtinOutgoingPicture(width, height)
                             : coverPicture(readPicture(fromPath), width, height),
            toPath.empty() ? builtinIncomingPicture(width, height) : coverPicture(readPicture(toPath), width, height)};
}

}  // namespace segue
