#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tools/segue/base/frame_buffer.h"
#include "tools/segue/effects/parameters.h"

namespace segue {

// What a slideshow may set of its transitions: the named settings of the command line,
// each read by the effects that take it; anything left unset is the effect's own default.
struct TransitionSettings {
    ParameterOptions parameters;  // named settings only, never packed
    uint32_t threads = 1;         // that draw each frame, the caller's among them
    std::string easing;           // every transition's timing curve; empty: linear
};

// One transition of a slideshow, drawn frame by frame into a work frame of its own:
// the only place that knows how frames are drawn. Between two still pictures the frames
// are the ones `segue render` draws: each transition starts with the work frame showing
// the outgoing picture, and every frame is drawn over the one before it. With a clip on
// either side each frame is drawn whole, on its own.
class SlideshowTransition {
public:
    // For frames of width x height at 16 (RGB565) or 32 bits a pixel. The ripple's
    // rectangle is always the whole picture.
    SlideshowTransition(const std::string& effect, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                        const TransitionSettings& settings);
    ~SlideshowTransition();
    SlideshowTransition(const SlideshowTransition&) = delete;
    SlideshowTransition& operator=(const SlideshowTransition&) = delete;

    uint32_t durationMs() const;
    // Starts the transition afresh between two frames of this transition's size and
    // depth, which are read (not copied) and must stay unchanged while its frames are drawn.
    void start(ConstFrameView from, ConstFrameView to);
    // Draws the frame at the elapsed time into the work frame and returns it. Times
    // must not decrease from one frame to the next of a start.
    const FrameBuffer& drawFrame(uint32_t elapsedMs);
    // Draws the frame at the elapsed time on its own, from two frames of this
    // transition's size and depth, into the work frame and returns it: what a moving
    // picture on either side needs, since the in-order frames build on the one before.
    const FrameBuffer& drawAlone(uint32_t elapsedMs, ConstFrameView from, ConstFrameView to);

private:
    struct State;
    std::unique_ptr<State> state_;
    uint32_t threads_;
    std::string easing_;
};

}  // namespace segue
