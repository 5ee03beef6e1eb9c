#pragma once

#include <cstdint>
#include <map>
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

// The one of `names` a mistyped `word` most likely meant: the nearest by edit distance
// (letters inserted, deleted or changed, regardless of case), when at most 2 edits or a
// third of the name away and fewer edits than the word has letters; "" when none is that
// near. For "did you mean" in messages.
std::string nearestName(const std::string& word, const std::vector<std::string>& names);

// The effects' parameters as a person reads them, from the library's table: what
// `segue effects` prints and every subcommand's help ends with; with `packed`, each
// effect's --param1/--param2 too, for the commands that take them.
std::string describeEffects(bool packed = true);

// One command-line setting of the library's parameters, made from its table: a
// parameter that one or more effects take (--duration, --keep-expanding), or a group of
// them given as one list of values (--rect LEFT,TOP,RIGHT,BOTTOM).
struct ParameterSetting {
    std::string name;                  // the table's name, or the group's ("rect")
    std::string option;                // "--duration", "--keep-expanding", "--rect"
    bool flag = false;                 // given as --NAME / --no-NAME
    std::vector<std::string> members;  // a group's parameters, in the table's order; else the parameter alone
    std::vector<segue_effect> readers; // the effects that take it
    std::string help;                  // one line: who takes it and what it means
    // How a group's values are written: "LEFT,TOP,RIGHT,BOTTOM"; a lone parameter's "".
    std::string valueNames() const;
};

// Every setting of every effect's parameters, each once, in the table's order.
const std::vector<ParameterSetting>& parameterSettings();
// The setting of that option ("--rect") or name ("rect", "left" for its group), or nullptr.
const ParameterSetting* settingNamed(const std::string& name);
// Whether the effect takes the setting.
bool effectTakes(segue_effect effect, const ParameterSetting& setting);
// "flip_black, flip_white" or "split".
std::string readersOf(const ParameterSetting& setting);

// The parameters a person gives on the command line, each empty unless given: named
// settings (by the setting's name, as parameterSettings() lists them; a group's text as
// given, a flag as 0 or 1), or a CGEffect call's packed param1 and param2, not both.
struct ParameterOptions {
    std::map<std::string, std::string> named;
    std::optional<uint32_t> param1;
    std::optional<uint32_t> param2;

    bool anyNamed() const { return !named.empty(); }
    bool anyPacked() const { return param1.has_value() || param2.has_value(); }
    // The same options without the named settings that the effect does not take.
    ParameterOptions takenBy(segue_effect effect) const;
};

// The effect's parameters for pictures of width x height: its defaults with what was
// given in their place. Throws UsageError naming the option for an option the effect
// has no use for, a value outside its range, or named and packed options together.
segue_params resolveParams(segue_effect effect, uint32_t width, uint32_t height, const ParameterOptions& options);

// Checks each named setting against the range of every effect that takes it; throws
// UsageError naming the option for a value that none of them can take.
void checkSettingRanges(const ParameterOptions& options, uint32_t width, uint32_t height);

// What a CGEffect call of the effect's plug-in is given by default: the library's
// defaults, packed, each cut to what the packed form holds (segue_params_default_packed).
void packedDefaults(segue_effect effect, uint32_t width, uint32_t height, uint32_t& param1, uint32_t& param2);

// How long a transition of params lasts, in ms.
uint32_t durationOf(const segue_params& params);

// The effects that take no --duration, each with the length it always has:
// "the ripple always lasts 4000 ms".
std::string fixedDurations();

// Threads that draw a frame unless asked otherwise: one per processor, at most as many as
// the library takes.
uint32_t threadsPerProcessor();

// Why the library refuses a timing curve (CSS easing text), in one line, or "" when it
// takes it ("" itself is linear).
std::string easingProblem(const std::string& curve);
// Throws UsageError("--easing CURVE: why") for a curve the library refuses.
void checkEasing(const std::string& curve);
// "linear, ease, ...": the library's named curves.
std::string namedEasings();
// "Timing curves (--easing): linear, ease, ..., and cubic-bezier(x1, y1, x2, y2) or
// steps(n[, position])": the library's named curves, for `segue effects`.
std::string describeEasings();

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
