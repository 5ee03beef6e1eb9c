/*
 * Turns effect names and command-line options into the library's segue_params, and wraps its
 * transition handle in a class that throws. Options take one of two roads in resolveParams: packed
 * values go straight to the library, while named ones start from the defaults for the picture's
 * size and pass one by one through setNamed, which rewords a refusal in terms of the option typed.
 * Transition then takes the finished parameters together with a format. A refusal when it is made
 * is a UsageError; failures in its later calls are runtime_errors.
 */
#include "tools/segue/effects.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "tools/segue/errors.h"

namespace segue {

namespace {

const segue_effect_info& infoOf(segue_effect effect) { return *segue_effect_describe(effect); }

// The command-line option that sets a parameter of the library's table.
std::string optionOf(std::string_view parameter) {
    // The four sides are separate parameters to the library but share one option, so each is shown
    // by its place in --rect. Names not listed here become the option as they are: "slope" gives
    // --slope.
    if (parameter == "left") return "--rect L,_,_,_";
    if (parameter == "top") return "--rect _,T,_,_";
    if (parameter == "right") return "--rect _,_,R,_";
    if (parameter == "bottom") return "--rect _,_,_,B";
    if (parameter == "keep_expanding") return "--[no-]keep-expanding";
    return "--" + std::string(parameter);
}

void setNamed(segue_params& params, const std::string& option, const char* parameter, int64_t value) {
    const segue_status status = segue_params_set(&params, parameter, value);
    if (status == SEGUE_OK) return;
    const segue_effect_info& info = infoOf(params.effect);
    if (status == SEGUE_ERROR_UNKNOWN_PARAMETER) {
        throw UsageError(option + ": " + info.name + " takes no such parameter (segue effects lists each effect's)");
    }
    // The library reports only a status, so the permitted range for the message is looked up in
    // the effect's own table.
    for (size_t i = 0; i < info.parameter_count; ++i) {
        const segue_parameter_info& p = info.parameters[i];
        if (std::string_view(p.name) != parameter) continue;
        throw UsageError(option + " " + std::to_string(value) + ": " + p.name + " must be from " +
                         std::to_string(p.min_value) + " to " + std::to_string(p.max_value) +
                         (*p.unit != '\0' ? std::string(" ") + p.unit : ""));
    }
    throw UsageError(option + ": " + segue_status_message(status));
}

std::vector<int64_t> parseRect(const std::string& text) {
    std::vector<int64_t> sides;
    size_t start = 0;
    // The test is <= so that an empty text, or the nothing after a last comma, is still looked at
    // and refused: "0,0,10," ends with an empty part.
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Digits only, which shuts out signs and spaces. Ten of them can hold every unsigned
        // 32-bit value, and the largest, 9,999,999,999, is far within what stoll can return.
        if (part.empty() || part.size() > 10 || part.find_first_not_of("0123456789") != std::string::npos) {
            throw UsageError("--rect " + text + ": expected LEFT,TOP,RIGHT,BOTTOM in pixels, e.g. 0,0,1920,1080");
        }
        sides.push_back(std::stoll(part));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (sides.size() != 4) throw UsageError("--rect " + text + ": expected four numbers, LEFT,TOP,RIGHT,BOTTOM");
    // Right and bottom are exclusive: the rectangle holds a pixel only when each passes its
    // opposite side.
    if (sides[2] <= sides[0] || sides[3] <= sides[1]) {
        throw UsageError("--rect " + text + ": the rectangle is empty or inverted (RIGHT must exceed LEFT and BOTTOM "
                         "exceed TOP)");
    }
    return sides;
}

}  // namespace

std::vector<std::string> effectNames() {
    std::vector<std::string> names;
    // Counts on the effects being numbered from 0 without holes.
    for (size_t i = 0; i < segue_effect_count(); ++i) names.emplace_back(infoOf(static_cast<segue_effect>(i)).name);
    return names;
}

std::string effectList() {
    std::string list;
    for (const std::string& name : effectNames()) list += (list.empty() ? "" : ", ") + name;
    return list;
}

segue_effect effectNamed(const std::string& name) {
    segue_effect effect;
    if (segue_effect_find(name.c_str(), &effect) != SEGUE_OK) {
        throw UsageError("unknown effect '" + name + "' (the effects: " + effectList() + ")");
    }
    return effect;
}

std::string describeEffects() {
    std::string text;
    char line[512];
    for (size_t i = 0; i < segue_effect_count(); ++i) {
        const segue_effect_info& info = infoOf(static_cast<segue_effect>(i));
        text += std::string(info.name) + ": " + info.description + "\n";
        for (size_t p = 0; p < info.parameter_count; ++p) {
            const segue_parameter_info& parameter = info.parameters[p];
            const std::string unit = *parameter.unit != '\0' ? std::string(" (") + parameter.unit + ")" : "";
            std::snprintf(line, sizeof line, "    %-18s %s%s; default %s; %" PRId64 " to %" PRId64 "\n",
                          optionOf(parameter.name).c_str(), parameter.meaning, unit.c_str(), parameter.default_text,
                          parameter.min_value, parameter.max_value);
            text += line;
        }
    }
    return text;
}

void packedDefaults(segue_effect effect, uint32_t width, uint32_t height, uint32_t& param1, uint32_t& param2) {
    switch (effect) {
        case SEGUE_EFFECT_RIPPLE:
            param1 = 0;
            // Three decimal digits for each side, hence the 999: a height of 1000 or more would
            // carry into the width. 640 x 480 gives 1640480 and 1920 x 1080 gives 1999999.
            param2 = std::min<uint32_t>(width, 999) * 1000 + std::min<uint32_t>(height, 999) + 1000000;
            return;
        case SEGUE_EFFECT_CLOCK:
            param1 = 1500;
            param2 = 0;
            return;
        case SEGUE_EFFECT_SPLIT:
            param1 = 1000;
            param2 = 100;
            return;
        default:
            param1 = 1000;
            param2 = 0;
    }
}

segue_params resolveParams(segue_effect effect, uint32_t width, uint32_t height, const ParameterOptions& options) {
    // These test whether an option was given, not its value, so a param1 of 0 or a keepExpanding
    // of false counts too.
    const bool packed = options.param1 || options.param2;
    const bool named = options.duration || options.distance || options.rect || options.keepExpanding || options.slope;
    if (packed && named) {
        throw UsageError("give the effect's named options (--duration, --distance, --rect, --keep-expanding, "
                         "--slope) or --param1/--param2, not both");
    }
    segue_params params;
    if (packed) {
        uint32_t param1 = 0;
        uint32_t param2 = 0;
        // A packed value given alone is joined by the effect's default for the other one.
        packedDefaults(effect, width, height, param1, param2);
        segue_params_from_packed(effect, options.param1.value_or(param1), options.param2.value_or(param2), &params);
        return params;
    }
    segue_params_default(effect, width, height, &params);
    // An option the effect does not have ends in a UsageError here rather than being passed over.
    if (options.duration) setNamed(params, "--duration", "duration", *options.duration);
    if (options.distance) setNamed(params, "--distance", "distance", *options.distance);
    if (options.slope) setNamed(params, "--slope", "slope", *options.slope);
    if (options.keepExpanding) setNamed(params, "--keep-expanding", "keep_expanding", *options.keepExpanding ? 1 : 0);
    if (options.rect) {
        // Parsed and checked as a whole before the first side is set. The sides come back in the
        // order of the names below, which pairs them.
        const std::vector<int64_t> sides = parseRect(*options.rect);
        const char* names[] = {"left", "top", "right", "bottom"};
        for (size_t i = 0; i < 4; ++i) setNamed(params, "--rect", names[i], sides[i]);
    }
    return params;
}

uint32_t threadsPerProcessor() {
    // hardware_concurrency returns 0 when it cannot tell, which the lower bound turns into one
    // thread.
    return std::clamp<uint32_t>(std::thread::hardware_concurrency(), 1, SEGUE_MAX_THREADS);
}

Transition::Transition(const segue_params& params, const segue_format& format) {
    // The handle goes into handle_ only after success, so a refused transition throws before
    // anything is owned.
    segue_transition* made = nullptr;
    const segue_status status = segue_transition_create(&params, &format, &made);
    if (status != SEGUE_OK) {
        throw UsageError(std::string(infoOf(params.effect).name) + " at " + std::to_string(format.width) + "x" +
                         std::to_string(format.height) + ": " + segue_status_message(status));
    }
    handle_.reset(made);
}

// The three pictures must have the layout of the format the transition was made with, since only
// bare pointers are passed.
void Transition::draw(uint32_t elapsedMs, const void* from, const void* to, void* work) {
    const segue_status status = segue_transition_draw(handle_.get(), elapsedMs, from, to, work);
    if (status != SEGUE_OK) throw std::runtime_error(segue_status_message(status));
}

void Transition::drawAlone(uint32_t elapsedMs, const void* from, const void* to, void* out) {
    const segue_status status = segue_transition_draw_alone(handle_.get(), elapsedMs, from, to, out);
    if (status != SEGUE_OK) throw std::runtime_error(segue_status_message(status));
}

void Transition::setThreads(uint32_t threads) {
    const segue_status status = segue_transition_set_threads(handle_.get(), threads);
    if (status != SEGUE_OK) {
        throw std::runtime_error("--threads " + std::to_string(threads) + ": " + segue_status_message(status));
    }
}

// Takes neither a time nor the outgoing picture: the library gets the incoming one and the work
// surface alone.
void Transition::finish(const void* to, void* work) {
    const segue_status status = segue_transition_finish(handle_.get(), to, work);
    if (status != SEGUE_OK) throw std::runtime_error(segue_status_message(status));
}

}  // namespace segue
