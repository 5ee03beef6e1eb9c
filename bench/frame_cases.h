#pragma once

// The timed cases of the transitions: one frame of each (the clock: the mean frame of a
// sequence) on surfaces of a host's size, beside a memcpy of one whole frame of the same
// surfaces. Shared by the benchmark program and `segue bench`.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "bench/bench_timing.h"
#include "clock/clock.h"
#include "common/frame.h"
#include "common/surfaces.h"
#include "flip/flip.h"
#include "platform/memory_surface.h"
#include "ripple/ripple.h"
#include "split/split.h"

namespace segue::bench {

enum class TransitionKind { Flip, Ripple, Clock, Split };

inline const char* transitionName(TransitionKind kind) {
    switch (kind) {
        case TransitionKind::Flip: return "flip";
        case TransitionKind::Ripple: return "ripple";
        case TransitionKind::Clock: return "clock";
        case TransitionKind::Split: return "split";
    }
    return "?";
}

struct FrameCase {
    TransitionKind transition;
    uint32_t width;
    uint32_t height;
    uint32_t bitsPerPixel;
    uint32_t pitch;  // 0: the row's bytes rounded up to a multiple of 4
    uint32_t param1;
    uint32_t param2;
    // The elapsed times of the frames drawn after one prepare; the figures are per frame.
    std::vector<uint32_t> frameTimes;
    // Pixels one frame is about: the whole surface, or the ripple's rectangle.
    uint64_t pixels;
    // The ripple's rectangle handed over unpacked, corners beyond what param1 and param2
    // can pack; when absent, the ripple unpacks param1 and param2.
    std::optional<RippleParams> rippleRectangle{};
    // The ripple drawn row by row over the whole disc instead of wedge by wedge: how
    // much the wedges save, measured beside them.
    bool rippleInRows = false;
    // The ripple drawn wedge by wedge straight from the pictures, without a copy of each
    // wedge: how much the copies save.
    bool rippleFromPictures = false;
};

constexpr uint32_t kDurationMs = 1000;
constexpr uint32_t kClockSequenceFrames = 60;
// The ripple's largest rectangle: its corners are packed in three decimal digits.
constexpr uint32_t kRippleMaxSide = 999;
constexpr uint32_t kRippleFrameMs = 2500;

// The case each transition is measured by: the flip at phase 0.3, the ripple at 2500 ms
// over the largest rectangle from the top-left corner, the clock's mean frame over 60
// frames evenly spread over its duration, the split in mid-effect.
inline FrameCase standardCase(TransitionKind kind, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                              uint32_t pitch = 0) {
    FrameCase c{kind, width, height, bitsPerPixel, pitch, kDurationMs, 0, {}, uint64_t{width} * height};
    switch (kind) {
        case TransitionKind::Flip: c.frameTimes = {kDurationMs * 3 / 10}; break;
        case TransitionKind::Ripple: {
            const uint32_t right = std::min(width, kRippleMaxSide);
            const uint32_t bottom = std::min(height, kRippleMaxSide);
            c.param1 = 0;  // left 0, top 0
            c.param2 = right * 1000 + bottom;
            c.frameTimes = {kRippleFrameMs};
            c.pixels = uint64_t{right} * bottom;
            break;
        }
        case TransitionKind::Clock:
            for (uint32_t k = 0; k < kClockSequenceFrames; ++k)
                c.frameTimes.push_back(k * kDurationMs / kClockSequenceFrames);
            break;
        case TransitionKind::Split:
            c.param2 = 100;
            c.frameTimes = {kDurationMs / 2};
            break;
    }
    return c;
}

// The ripple over the whole surface, its rectangle handed over unpacked, at 2500 ms.
inline FrameCase wholePictureRippleCase(uint32_t width, uint32_t height, uint32_t bitsPerPixel) {
    FrameCase c = standardCase(TransitionKind::Ripple, width, height, bitsPerPixel);
    c.param1 = 0;
    c.param2 = 0;
    c.pixels = uint64_t{width} * height;
    c.rippleRectangle = RippleParams{0, 0, width, height, false};
    return c;
}

// The surfaces of one case with pictures of noise, the context the frame builds for
// them, and the transition, prepared as the frame prepares it.

class FrameScene {
public:
    explicit FrameScene(const FrameCase& frameCase)
        : case_(frameCase),
          work_(frameCase.width, frameCase.height, frameCase.bitsPerPixel, frameCase.pitch),
          from_(frameCase.width, frameCase.height, frameCase.bitsPerPixel, frameCase.pitch),
          to_(frameCase.width, frameCase.height, frameCase.bitsPerPixel, frameCase.pitch),
          transition_(makeTransition(frameCase.transition)),
          surfaces_(&work_, &from_, &to_, frameCase.param1, frameCase.param2, usesRowTables()) {
        paintNoise(from_, 1);
        paintNoise(to_, 2);
        work_.memory() = from_.memory();
        surfaces_.fillRowTables();
    }

    bool drawable() const { return surfaces_.drawable(); }
    const FrameCase& frameCase() const { return case_; }

    void prepare() {
        std::visit(
            [this](auto& t) {
                if constexpr (std::is_same_v<std::decay_t<decltype(t)>, RippleTransition>) {
                    if (case_.rippleInRows) t.wedgeBytes = UINT64_MAX;
                    if (case_.rippleFromPictures) t.copiesWedges = false;
                    if (case_.rippleRectangle) {
                        t.prepare(surfaces_.context(), *case_.rippleRectangle);
                        return;
                    }
                }
                t.prepare(surfaces_.context());
            },
            transition_);
        prepared_ = true;
    }
    bool prepared() const { return prepared_; }

    // Draws the case's frames, in order.
    void renderFrames() {
        std::visit(
            [this](auto& t) {
                for (const uint32_t ms : case_.frameTimes) renderFrameAtDepth(t, surfaces_.context(), ms);
            },
            transition_);
    }

    // One whole frame's memory, as the final copy moves it.
    void copyFrame() { std::memcpy(work_.pixels(), to_.pixels(), work_.memory().size()); }

private:
    using AnyTransition = std::variant<FlipTransition, RippleTransition, ClockTransition, SplitTransition>;

    static AnyTransition makeTransition(TransitionKind kind) {
        switch (kind) {
            case TransitionKind::Flip: return FlipTransition{};
            case TransitionKind::Ripple: return RippleTransition{};
            case TransitionKind::Clock: return ClockTransition{};
            case TransitionKind::Split: return SplitTransition{};
        }
        return FlipTransition{};
    }

    bool usesRowTables() const {
        return std::visit([](const auto& t) { return std::decay_t<decltype(t)>::kUsesRowTables; }, transition_);
    }

    FrameCase case_;
    MemorySurface work_;
    MemorySurface from_;
    MemorySurface to_;
    AnyTransition transition_;
    EffectSurfaces surfaces_;
    bool prepared_ = false;
};

// Whole-frame memcpys between the scene's surfaces, each timed, appended to `times`.
inline void appendMemcpyTimes(FrameScene& scene, int copies, std::vector<double>& times) {
    for (int i = 0; i < copies; ++i) {
        const auto start = BenchClock::now();
        scene.copyFrame();
        times.push_back(nanosecondsSince(start));
    }
}

// Frames and the memcpy they are compared with are timed in turns, a block of each, so
// that both meet the same machine: on a shared machine the speed of memory changes from
// one second to the next. A block is long enough that the caches settle within it.
struct AlternatingBlocks {
    static constexpr int kFramesPerBlock = 16;
    static constexpr int kCopiesPerBlock = 8;

    std::vector<double> memcpyTimes;
    int framesSinceCopies = 0;

    // Call after every timed frame.
    void frameDone(FrameScene& scene) {
        if (++framesSinceCopies < kFramesPerBlock) return;
        framesSinceCopies = 0;
        appendMemcpyTimes(scene, kCopiesPerBlock, memcpyTimes);
    }

    double memcpyNanoseconds(FrameScene& scene) {
        if (memcpyTimes.empty()) appendMemcpyTimes(scene, kCopiesPerBlock, memcpyTimes);
        return median(memcpyTimes);
    }
};

// The time of one run of the case's frames, per frame. A single frame is drawn again and
// again after one prepare, as a call draws its frames; a sequence of frames carries state
// from frame to frame and is prepared afresh before every run.
inline double timedFrameNanoseconds(FrameScene& scene) {
    if (scene.frameCase().frameTimes.size() > 1 || !scene.prepared()) scene.prepare();
    const auto start = BenchClock::now();
    scene.renderFrames();
    return nanosecondsSince(start) / static_cast<double>(scene.frameCase().frameTimes.size());
}

inline std::string sizeLabel(const FrameCase& c) {
    std::string label = std::to_string(c.width) + "x" + std::to_string(c.height) + "@" + std::to_string(c.bitsPerPixel);
    if (c.pitch != 0) label += "/pitch" + std::to_string(c.pitch);
    if (c.rippleInRows) label += "/in-rows";
    if (c.rippleFromPictures) label += "/from-pictures";
    return label;
}

}  // namespace segue::bench
