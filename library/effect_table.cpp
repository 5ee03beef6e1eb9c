// The effects as data: names, descriptions and parameters, with their defaults and valid
// ranges; and the turning of parameters into what each transition is asked for.

#include "library/effect_table.h"

#include <cstring>
#include <iterator>

namespace segue::library {

namespace {

// Keeps one table of effects, each entry pointing to its own table of parameters, and lets the
// other functions read names, defaults and ranges from there. A segue_params is filled in one of
// two ways, from the defaults in the tables or from a plug-in's two packed words, and setParameter
// can then change single values by name. The small functions named after a transition's parameters
// finally pick out of it the fields that transition takes. Nothing here keeps state: the tables
// are constant and the caller owns the segue_params.
constexpr int64_t kLongestDurationMs = INT32_MAX;  // the flips divide by the duration as a signed number
constexpr int64_t kFarthestCoordinate = INT32_MAX;  // rows and columns are counted as signed numbers

// Shared by both flips. The number and the text of a default are written separately and must be
// changed together, since defaultParams stores the number alone. The lowest duration of 1 keeps
// the flips from dividing by zero.
const segue_parameter_info kFlipParameters[] = {
    {"duration", "how long the turn lasts", "ms", 1000, "1000", 1, kLongestDurationMs},
    {"distance", "how far the eye stands from the card, in widths of the picture", "%", 100, "100", 1, 10000},
};

// The 0 given as default for right and bottom does not last: defaultParams puts the picture's own
// width and height in its place, which is what the default text says.
const segue_parameter_info kRippleParameters[] = {
    {"left", "first column of the rectangle the waves stay in", "px", 0, "0", 0, kFarthestCoordinate},
    {"top", "first row of the rectangle", "px", 0, "0", 0, kFarthestCoordinate},
    {"right", "column after the rectangle's last (cut to the picture)", "px", 0, "the picture's width", 0,
     kFarthestCoordinate},
    {"bottom", "row after the rectangle's last (cut to the picture)", "px", 0, "the picture's height", 0,
     kFarthestCoordinate},
    {"keep_expanding", "1: the waves run on out to the rim in the second half; 0: they stand", "", 1, "1", 0, 1},
};

const segue_parameter_info kClockParameters[] = {
    {"duration", "how long the hand takes for its turn", "ms", 1500, "1500", 1, kLongestDurationMs},
};

const segue_parameter_info kSplitParameters[] = {
    {"duration", "how long the split lasts", "ms", 1000, "1000", 1, kLongestDurationMs},
    {"slope", "how far each row trails the row above, in pixels of travel", "%", 100, "100", 5, 2000},
};

// An entry's position must equal its effect's number, because describeEffect uses the number as
// the index. A new effect therefore goes in at the place its enum value gives it.
const segue_effect_info kEffects[] = {
    {SEGUE_EFFECT_FLIP_BLACK, "flip_black",
     "the picture turns like a card about its vertical centre line, in perspective, over black",
     std::size(kFlipParameters), kFlipParameters},
    {SEGUE_EFFECT_FLIP_WHITE, "flip_white",
     "the picture turns like a card about its vertical centre line, in perspective, over white",
     std::size(kFlipParameters), kFlipParameters},
    {SEGUE_EFFECT_RIPPLE, "ripple",
     "waves spread from the centre of a rectangle while the outgoing picture fades into the incoming one (4000 ms)",
     std::size(kRippleParameters), kRippleParameters},
    {SEGUE_EFFECT_CLOCK, "clock", "a hand sweeps once round from 12 o'clock, uncovering the incoming picture",
     std::size(kClockParameters), kClockParameters},
    {SEGUE_EFFECT_SPLIT, "split",
     "the outgoing picture parts along its centre line over the incoming one, rows nearer the top first",
     std::size(kSplitParameters), kSplitParameters},
};

// Where each named parameter lives in segue_params.
void storeParameter(segue_params& params, const char* name, int64_t value) {
    // The narrowing loses nothing as long as the value lies within the table's ranges, all of
    // which lie between 0 and INT32_MAX. A name that matches no line below is silently ignored, so
    // a new parameter in a table needs its line here too.
    const auto asUnsigned = static_cast<uint32_t>(value);
    if (std::strcmp(name, "duration") == 0) params.duration_ms = asUnsigned;
    if (std::strcmp(name, "distance") == 0) params.distance_percent = asUnsigned;
    if (std::strcmp(name, "left") == 0) params.rect_left = asUnsigned;
    if (std::strcmp(name, "top") == 0) params.rect_top = asUnsigned;
    if (std::strcmp(name, "right") == 0) params.rect_right = asUnsigned;
    if (std::strcmp(name, "bottom") == 0) params.rect_bottom = asUnsigned;
    if (std::strcmp(name, "keep_expanding") == 0) params.keep_expanding = static_cast<int32_t>(value);
    if (std::strcmp(name, "slope") == 0) params.slope_percent = asUnsigned;
}

// Every field starts at zero, so those the effect has no use for stay 0.
segue_params paramsFor(segue_effect effect) {
    segue_params params{};
    params.effect = effect;
    return params;
}

}  // namespace

const segue_effect_info* describeEffect(segue_effect effect) {
    // A negative number becomes a huge index here, so the one comparison below refuses it as well.
    const auto index = static_cast<size_t>(effect);
    return index < std::size(kEffects) ? &kEffects[index] : nullptr;
}

size_t effectCount() { return std::size(kEffects); }

FlipParams flipParams(const segue_params& params) { return FlipParams{params.duration_ms, params.distance_percent}; }

// Any value of keep_expanding other than 0 counts as true.
RippleParams rippleParams(const segue_params& params) {
    return RippleParams{params.rect_left, params.rect_top, params.rect_right, params.rect_bottom,
                        params.keep_expanding != 0};
}

ClockParams clockParams(const segue_params& params) { return ClockParams{params.duration_ms}; }

SplitParams splitParams(const segue_params& params) { return SplitParams{params.duration_ms, params.slope_percent}; }

segue_status defaultParams(segue_effect effect, uint32_t width, uint32_t height, segue_params& params) {
    const segue_effect_info* info = describeEffect(effect);
    // An unknown effect leaves the caller's params as they were.
    if (info == nullptr) return SEGUE_ERROR_UNKNOWN_EFFECT;
    params = paramsFor(effect);
    for (size_t i = 0; i < info->parameter_count; ++i) {
        storeParameter(params, info->parameters[i].name, info->parameters[i].default_value);
    }
    // Must follow the loop, which has just stored the table's 0 in both. For a 640 by 480 picture
    // the rectangle becomes 0, 0, 640, 480.
    if (effect == SEGUE_EFFECT_RIPPLE) {
        params.rect_right = width;
        params.rect_bottom = height;
    }
    return SEGUE_OK;
}

segue_status paramsFromPacked(segue_effect effect, uint32_t param1, uint32_t param2, segue_params& params) {
    // Overwrites params before the effect is known to be valid, unlike defaultParams. The unpacked
    // values are then stored without the range check that setParameter makes.
    params = paramsFor(effect);
    switch (effect) {
        case SEGUE_EFFECT_FLIP_BLACK:
        case SEGUE_EFFECT_FLIP_WHITE: {
            const FlipParams flip = FlipParams::unpack(param1, param2);
            params.duration_ms = flip.durationMs;
            params.distance_percent = flip.distancePercent;
            return SEGUE_OK;
        }
        case SEGUE_EFFECT_RIPPLE: {
            const RippleParams ripple = RippleParams::unpack(param1, param2);
            params.rect_left = ripple.left;
            params.rect_top = ripple.top;
            params.rect_right = ripple.right;
            params.rect_bottom = ripple.bottom;
            params.keep_expanding = ripple.keepExpanding ? 1 : 0;
            return SEGUE_OK;
        }
        case SEGUE_EFFECT_CLOCK:
            params.duration_ms = ClockParams::unpack(param1, param2).durationMs;
            return SEGUE_OK;
        case SEGUE_EFFECT_SPLIT: {
            const SplitParams split = SplitParams::unpack(param1, param2);
            params.duration_ms = split.durationMs;
            params.slope_percent = split.slopePercent;
            return SEGUE_OK;
        }
        // With no default case, a compiler that warns about unhandled enum values can point out a
        // new effect missing here. Numbers outside the enum also end at the error below.
        case SEGUE_EFFECT_MAX_ENUM:
            break;
    }
    return SEGUE_ERROR_UNKNOWN_EFFECT;
}

// Only names in the table of the effect held in params are accepted: "slope" is unknown to a
// clock. Every error return leaves params unchanged.
segue_status setParameter(segue_params& params, const char* name, int64_t value) {
    const segue_effect_info* info = describeEffect(params.effect);
    if (info == nullptr) return SEGUE_ERROR_UNKNOWN_EFFECT;
    for (size_t i = 0; i < info->parameter_count; ++i) {
        const segue_parameter_info& parameter = info->parameters[i];
        if (std::strcmp(parameter.name, name) != 0) continue;
        // Both ends are allowed. The check has to come before the value is narrowed to 32 bits: a
        // duration of 4294967297 would otherwise be stored as 1.
        if (value < parameter.min_value || value > parameter.max_value) return SEGUE_ERROR_PARAMETER_RANGE;
        storeParameter(params, name, value);
        return SEGUE_OK;
    }
    return SEGUE_ERROR_UNKNOWN_PARAMETER;
}

}  // namespace segue::library
