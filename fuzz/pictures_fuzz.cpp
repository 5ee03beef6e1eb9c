// A picture file's bytes (PNG, JPEG with its Exif orientation, CMYK JPEG, WebP, TIFF,
// with or without transparency) read as segue reads a picture and fitted into a small
// frame both ways, covered and contained. The reader takes pictures of at most 2^22
// pixels here, so that a header that asks for more is refused before any memory is
// taken and every decoded picture stays within the fuzzer's memory. Either the picture
// comes out whole, its header check agreeing with it, or it is refused once, naming the
// file; any other outcome stops the fuzzer.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tools/segue/base/errors.h"
#include "tools/segue/media/picture.h"
#include "tools/segue/media/resample.h"

namespace {

const std::string kName = "picture";
constexpr uint64_t kMaxPixels = uint64_t{1} << 22;
constexpr uint32_t kFrameWidth = 64;
constexpr uint32_t kFrameHeight = 48;
constexpr segue::Colour kBackground{0x20, 0x80, 0xE0};

[[noreturn]] void failWith(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz: %s: %s\n", what, detail.c_str());
    __builtin_trap();
}

void checkRefusal(const segue::UsageError& error) {
    const std::string message = error.what();
    if (message.compare(0, kName.size() + 2, kName + ": ") != 0) failWith("a refusal names not the picture", message);
}

void checkFitted(const segue::Picture& fitted, const char* how) {
    if (fitted.width != kFrameWidth || fitted.height != kFrameHeight ||
        fitted.rgb.size() != size_t{kFrameWidth} * kFrameHeight * 3) {
        failWith("a fitted picture is not of the frame's size", how);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    segue::Picture picture;
    try {
        picture = segue::decodePicture(kName, bytes, kBackground, kMaxPixels);
    } catch (const segue::UsageError& error) {
        checkRefusal(error);
        return 0;
    } catch (const std::exception& error) {
        failWith("reading a picture threw something other than a usage error", error.what());
    }
    if (picture.width == 0 || picture.height == 0 || uint64_t{picture.width} * picture.height > kMaxPixels ||
        picture.rgb.size() != size_t{picture.width} * picture.height * 3) {
        failWith("a decoded picture's size does not hold",
                 std::to_string(picture.width) + "x" + std::to_string(picture.height));
    }
    // What decodes passes the header check, at the size it decodes to.
    try {
        const segue::PictureSize checked = segue::checkPictureBytes(kName, bytes, kMaxPixels);
        if (checked.width != picture.width || checked.height != picture.height) {
            failWith("the header check gives another size than the picture decoded",
                     std::to_string(checked.width) + "x" + std::to_string(checked.height) + " against " +
                         std::to_string(picture.width) + "x" + std::to_string(picture.height));
        }
    } catch (const std::exception& error) {
        failWith("a picture that decodes fails its header check", error.what());
    }
    checkFitted(segue::coverPicture(picture, kFrameWidth, kFrameHeight), "cover");
    checkFitted(segue::containPicture(picture, kFrameWidth, kFrameHeight, kBackground), "contain");
    return 0;
}
