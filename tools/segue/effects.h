#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "segue/segue.h"

namespace segue {

// Every effect's name, in the library's order.
std::vector<std::string> effectNames();
// "flip_black, flip_white, ripple, clock, split".
std::string effectList();
// The effect of that name; throws UsageError for any other.
segue_effect effectNamed(const std::string& name);

// The effects' parameters as a person reads them, from the library's table: what
// `segue effects` prints and every subcommand's help ends with.
std::string describeEffects();

// The parameters a person may give on the command line, each empty unless given: the
// named ones, or a CGEffect call's packed param1 and param2, not both.
struct ParameterOptions {
    std::optional<uint32_t> duration;
    std::optional<uint32_t> distance;
    std::optional<std::string> rect;  // "LEFT,TOP,RIGHT,BOTTOM"
    std::optional<bool> keepExpanding;
    std::optional<uint32_t> slope;
    std::optional<uint32_t> param1;
    std::optional<uint32_t> param2;
};

// The effect's parameters for pictures of width x height: its defaults with what was
// given in their place. Throws UsageError naming the option for an option the effect
// has no use for, a value outside its range, or named and packed options together.
segue_params resolveParams(segue_effect effect, uint32_t width, uint32_t height, const ParameterOptions& options);

// What a CGEffect call of the effect's plug-in is given by default: the library's
// defaults, packed. The ripple's rectangle packs no further than column and row 999.
void packedDefaults(segue_effect effect, uint32_t width, uint32_t height, uint32_t& param1, uint32_t& param2);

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

private:
    struct Destroy {
        void operator()(segue_transition* transition) const { segue_transition_destroy(transition); }
    };
    std::unique_ptr<segue_transition, Destroy> handle_;
};

}  // namespace segue
