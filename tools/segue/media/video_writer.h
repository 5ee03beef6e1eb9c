#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tools/segue/base/frame_buffer.h"
#include "tools/segue/media/ffmpeg.h"

namespace segue {

class SoundSource;

enum class VideoFormat {
    Mp4,   // H.264, yuv420p, limited range, BT.709, index at the front; AAC sound
    Mov,   // the same in a QuickTime file
    Mkv,   // H.264 in Matroska; Opus sound
    Webm,  // VP9, yuv420p, limited range, BT.709; Opus sound
    Webp,  // animated WebP, lossless as `segue preview` writes it unless a quality is asked for; no sound
};

// How long the encoders may take over each frame, for how small a file.
enum class EncoderPreset { Fast, Medium, Slow };

// fast, medium or slow; throws UsageError naming --preset for any other.
EncoderPreset encoderPresetNamed(const std::string& name);

// The format a file name asks for by its extension; throws UsageError naming --out
// for any other, .gif included.
VideoFormat videoFormatFor(const std::string& path);

// Whether the format's frames are yuv420p, which takes even sides only.
bool needsEvenSides(VideoFormat format);

// Whether the format carries sound.
bool takesAudio(VideoFormat format);

// The threads the format's video encoder is given: one a core, at most 4 for x264
// (each of its frame threads holds frames of its own) and 16 for libvpx.
int encoderThreads(VideoFormat format);

// The quality the encoders are given when none is asked for, on the 0 to 100 scale of
// --quality.
constexpr int kDefaultQuality = 65;

struct VideoSettings {
    VideoFormat format = VideoFormat::Mp4;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerPixel = 32;  // of the frames handed in: 16 (RGB565) or 32
    uint32_t fps = 30;
    // 0 (smallest) to 100 (best); empty: kDefaultQuality, and a lossless .webp.
    std::optional<int> quality;
    EncoderPreset preset = EncoderPreset::Medium;
    // Mkv only: FFV1 in bgr0, which keeps every byte drawn, with FLAC sound.
    bool lossless = false;
    // The soundtrack, read as the frames go, cut to `frames` frames and faded out over
    // the last `fadeSeconds` (none: no sound).
    std::shared_ptr<SoundSource> sound;
    uint64_t frames = 0;
    double fadeSeconds = 1;
};

// Converts frames of segue's surfaces (RGB565, or 32-bit with byte 0 blue, 1 green,
// 2 red) to yuv420p, limited range, BT.709, as the video encoders take them; or, for a
// lossless encoder, to bgr0 (a copy of 32-bit frames).
class FrameConverter {
public:
    FrameConverter(uint32_t width, uint32_t height, uint32_t bitsPerPixel, bool toBgr0 = false);
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // A fresh frame of the converted pixels.
    FramePtr convert(ConstFrameView frame);

private:
    ScalerPtr context_;
    uint32_t width_;
    uint32_t height_;
    int source_;  // the surfaces' AVPixelFormat
    int target_;  // the encoder's
};

// Writes a video file frame by frame: each frame is converted and encoded as it comes,
// and only what the encoder itself keeps stays in memory. The file at `path` is
// written over; it is complete only after finish().
class VideoWriter {
public:
    VideoWriter(const std::string& path, const VideoSettings& settings);
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Shows the frame (of the settings' size and depth) for one frame time.
    void addFrame(ConstFrameView frame);
    // Shows the last frame added for one more frame time, without converting it again.
    void repeatFrame();
    // Whether a decoded frame can go to the encoder as it is: yuv420p of the settings'
    // size, limited range, BT.709 (or untagged at 720 rows or more), as the encoder's
    // frames are. A clip's frame shown whole is then not converted to RGB and back.
    bool takesDecoded(const AVFrame& frame) const;
    // Shows a frame that takesDecoded took for one frame time.
    void addDecodedFrame(const AVFrame& frame);
    // Flushes the encoder and ends the file.
    void finish();

    class Backend;

private:
    std::unique_ptr<Backend> backend_;
};

}  // namespace segue
