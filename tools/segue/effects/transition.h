#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "segue/segue.h"

namespace segue {

// Threads that draw a frame unless asked otherwise: one per processor, at most as many as
// the library takes.
uint32_t threadsPerProcessor();

// A library transition that throws instead of returning a status.
class Transition {
public:
    Transition(const segue_params& params, const segue_format& format);
    uint32_t durationMs() const { return segue_transition_duration_ms(handle_.get()); }
    void draw(uint32_t elapsedMs, const void* from, const void* to, void* work);
    void finish(const void* to, void* work);
    // The frame at elapsedMs on its own: what every millisecond's frame up to it leaves.
    void drawAlone(uint32_t elapsedMs, const void* from, const void* to, void* out);
    // Draws each frame on `threads` threads (1 to SEGUE_MAX_THREADS), the caller's among them.
    void setThreads(uint32_t threads);
    // Shows the frame at e(t) of the timing curve from now on, in order and on its own
    // ("" is linear); throws UsageError naming --easing and the problem for a curve the
    // library refuses.
    void setEasing(const std::string& curve);

private:
    struct Destroy {
        void operator()(segue_transition* transition) const { segue_transition_destroy(transition); }
    };
    std::unique_ptr<segue_transition, Destroy> handle_;
};

}  // namespace segue
