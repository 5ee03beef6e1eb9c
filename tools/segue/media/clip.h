#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tools/segue/base/frame_buffer.h"
#include "tools/segue/media/picture.h"

struct AVFrame;

namespace segue {

// A video clip as a slideshow sees it, found before the first frame is drawn.
struct ClipInfo {
    double durationSeconds = 0;  // from its first frame's start to its last frame's end
    double frameRate = 0;        // frames a second as the stream says, 0 when it does not
    uint32_t width = 0;          // as shown: turned by its rotation, stretched by its pixels' shape
    uint32_t height = 0;
    int rotation = 0;             // degrees clockwise that its frames are turned to be shown: 0, 90, 180 or 270
    bool hasSound = false;        // an audio stream this FFmpeg decodes
    double soundLeadSeconds = 0;  // how long after its first frame its sound starts (negative: before)
};

// Opens the clip and checks that it has a video stream that this FFmpeg decodes, a size
// and a length, measured from its packets where the container does not give it. Throws
// UsageError naming the file and the problem.
ClipInfo probeClip(const std::string& path);

// Whether a file of a folder is a video clip by what it holds, whatever its name: a
// container FFmpeg finds from its first bytes alone, not one of pictures (GIF
// included), that opens and has a video stream other than a cover picture. Sound, text
// and other files are not.
bool holdsVideoClip(const std::string& path);

// How a clip's frames are fitted into the slideshow's frames, as pictures are.
struct FrameFit {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerPixel = 32;
    bool contain = false;  // the whole frame on the background; else cover, cropped
    Colour background;
};

// A clip's frames in the order they are shown, each fitted into a surface of the
// slideshow's frames: only the frame shown and the one decoded after it are held.
class ClipFrames {
public:
    // Opens the clip that probeClip found to be `info`, to play from `inSeconds` of it
    // on (its frame at or before that time first); throws UsageError as probeClip does.
    ClipFrames(const std::string& path, const ClipInfo& info, const FrameFit& fit, double inSeconds = 0);
    ~ClipFrames();
    ClipFrames(const ClipFrames&) = delete;
    ClipFrames& operator=(const ClipFrames&) = delete;

    // Moves on to the frame shown at output frame `index` of `fps` from where the clip
    // starts playing: the last frame whose presentation time is at or before index / fps, the
    // first before any. Indexes must not decrease. Throws UsageError naming the clip when
    // it cannot be decoded or ends well before its length.
    void advance(uint64_t index, uint32_t fps);
    // Whether the last advance showed another of the clip's frames than the one before.
    bool changed() const { return changed_; }
    // The frame shown, fitted into a surface of the slideshow's frames.
    const FrameBuffer& frame();
    // The frame shown as it was decoded, when that is already how it is shown: of the
    // slideshow's size, square pixels, no turning; else nullptr.
    const AVFrame* decodedAsShown() const;
    // advance, then frame.
    const FrameBuffer& frameAt(uint64_t index, uint32_t fps) {
        advance(index, fps);
        return frame();
    }

private:
    struct Decoder;
    std::unique_ptr<Decoder> decoder_;
    FrameBuffer shown_;
    bool changed_ = false;
    bool fitted_ = false;  // whether shown_ holds the frame shown
};

}  // namespace segue
