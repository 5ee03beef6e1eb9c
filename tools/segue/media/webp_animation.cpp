/*
 * Builds an animated WebP in memory with libwebp's animation encoder. The constructor creates the
 * encoder for one fixed canvas size, addFrame hands it pictures with their start times, and finish
 * closes the timeline and returns the file's bytes. The encoder handle is the state these calls
 * share, and the destructor frees it, so finish comes once, after the last frame.
 */
#include "tools/segue/media/webp_animation.h"

#include <stdexcept>
#include <string>

#include <webp/encode.h>
#include <webp/mux.h>

namespace segue {

namespace {

// Fast lossless: gradients and flat areas pack well, and frames stay exact.
constexpr int kLosslessLevel = 1;

}  // namespace

WebpAnimation::WebpAnimation(uint32_t width, uint32_t height, std::optional<int> lossyQuality)
    : width_(width), height_(height), lossyQuality_(lossyQuality) {
    WebPAnimEncoderOptions options;
    // Fails when the libwebp headers compiled against and the library loaded disagree on their ABI
    // version.
    if (!WebPAnimEncoderOptionsInit(&options)) throw std::runtime_error("libwebp: version mismatch");
    options.anim_params.loop_count = 0;
    encoder_ = WebPAnimEncoderNew(static_cast<int>(width), static_cast<int>(height), &options);
    if (encoder_ == nullptr) throw std::runtime_error("libwebp: cannot start an animation");
}

WebpAnimation::~WebpAnimation() { WebPAnimEncoderDelete(encoder_); }

void WebpAnimation::addFrame(const Picture& frame, int startMs) {
    WebPConfig config;
    // The optional is tested for presence, not value, so a quality of 0 still encodes lossily.
    const bool ready = lossyQuality_ ? WebPConfigPreset(&config, WEBP_PRESET_PHOTO, static_cast<float>(*lossyQuality_))
                                     : WebPConfigInit(&config) && WebPConfigLosslessPreset(&config, kLosslessLevel);
    if (!ready) throw std::runtime_error("libwebp: cannot set up the encoder");
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) throw std::runtime_error("libwebp: version mismatch");
    // Must be set before the import: it keeps the samples as ARGB instead of converting them to
    // YUV, which would cost the lossless mode its exactness.
    picture.use_argb = 1;
    picture.width = static_cast<int>(width_);
    picture.height = static_cast<int>(height_);
    // The row stride comes from the frame but the width and row count from the animation, so the
    // frame must have the constructor's size.
    const bool imported = WebPPictureImportRGB(&picture, frame.rgb.data(), static_cast<int>(frame.width * 3));
    const bool added = imported && WebPAnimEncoderAdd(encoder_, &picture, startMs, &config);
    WebPPictureFree(&picture);
    if (!added)
        throw std::runtime_error(std::string("libwebp: cannot add a frame: ") + WebPAnimEncoderGetError(encoder_));
}

std::vector<uint8_t> WebpAnimation::finish(int endMs) {
    WebPData data;
    WebPDataInit(&data);
    // The null frame only marks the end time: with a last frame at 100 ms and endMs 250, that
    // frame lasts 150 ms.
    if (!WebPAnimEncoderAdd(encoder_, nullptr, endMs, nullptr) || !WebPAnimEncoderAssemble(encoder_, &data)) {
        throw std::runtime_error(std::string("libwebp: cannot assemble the animation: ") +
                                 WebPAnimEncoderGetError(encoder_));
    }
    // The assembled bytes belong to libwebp, so they are copied out before being released.
    std::vector<uint8_t> bytes(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    return bytes;
}

}  // namespace segue
