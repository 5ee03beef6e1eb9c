// One Segue effect as a frei0r mixer2 plug-in: inframe1 is the outgoing picture, inframe2
// the incoming one, and the frame drawn is libsegue's frame on its own at `progress`.
//
// Built once per effect, with SEGUE_FREI0R_EFFECT naming the effect (a segue_effect) and
// SEGUE_FREI0R_NAME the plug-in's name, which is also its file's base name: hosts name the
// effect after one or the other. The library is linked in statically; the version script
// leaves the ten f0r_* functions as the only exports.
//
// Pixels are RGBA bytes, 32 bits each, rows width * 4 bytes apart. The effects treat the
// three colour bytes alike, so the library's blue-green-red order makes no difference to
// them; byte 3 is set to 255 in every pixel drawn, since hosts composite with the
// mixer's alpha.
//
// Parameters are doubles in [0, 1] (values outside are clamped, NaN counts as 0). The first
// is progress; the others are the library's own: each parameter of the effect's table that
// editors are shown, in the table's order, named, explained and defaulted as the table
// says, and turned into the library's value by the library (segue_params_set_position)
// when a frame is drawn. The transition is made afresh only when what they map to changes.
//
// The next to last, easing, is the transition's timing curve, one of the library's named
// curves (segue_easing_name, "linear" first): a value v picks the curve at index
// round(v * (n - 1)) of n, 0 linear and 1 the last. It is a number rather than a frei0r
// string, since GStreamer hands a running element's strings over in another form. A change
// of curve is set on the transition as it stands; progress p then shows the library's
// frame at e(floor(p * D + 0.5)), e the curve's eased time in a transition of D ms.
//
// The very last, reverse, is a flag: set, the first input is the incoming picture and the
// second the outgoing one. Editors that join two clips on one track lay them on two inputs
// in turns, so every other join has its pictures the other way round; they say so by
// setting reverse on the transition, which the host hands the plug-in by that name.

extern "C" {
#include <frei0r.h>
}

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

#include "segue/segue.h"

#ifndef SEGUE_FREI0R_EFFECT
#error "SEGUE_FREI0R_EFFECT names the effect this plug-in draws"
#endif
#ifndef SEGUE_FREI0R_NAME
#error "SEGUE_FREI0R_NAME is the plug-in's name"
#endif

namespace {

constexpr segue_effect kEffect = SEGUE_FREI0R_EFFECT;

// The most parameters a plug-in shows, progress included: room for every effect's table
// and to spare. A table that outgrows it makes f0r_init fail rather than hide a parameter.
constexpr size_t kMostParameters = 16;

struct Parameter {
    f0r_param_info_t info;
    double defaultValue;
};

// What the plug-in shows a host: progress, then the table's parameters that editors see,
// then easing and reverse.
struct ParameterList {
    std::array<Parameter, kMostParameters> entries{};
    size_t count = 0;
    size_t easing = 0;     // easing's index: the table's parameters are those from 1 to it
    size_t reverse = 0;    // reverse's index, the last
    bool complete = true;  // false when the table had more than there was room for
};

// The named curves, as easing's values pick them.
size_t curveCount() { return segue_easing_count(); }

// The curve a value of easing picks: the nearest of the named curves' values i / (n - 1).
size_t curveIndexOf(double value) {
    const size_t count = curveCount();
    if (count < 2) return 0;
    const double last = static_cast<double>(count - 1);
    return static_cast<size_t>(std::min(std::floor(value * last + 0.5), last));
}

// easing's explanation, each named curve after its value, in the library's order. Made
// once and never changed, as the parameter list that points to it.
const char* easingExplanation() {
    static const std::string text = [] {
        const size_t count = curveCount();
        std::string made = "timing curve:";
        for (size_t i = 0; i < count; ++i) {
            const char* name = segue_easing_name(i);
            char value[32];
            std::snprintf(value, sizeof value, "%.4g", count < 2 ? 0.0 : static_cast<double>(i) / (count - 1));
            made.append(i == 0 ? " " : ", ").append(value).append(" ").append(name != nullptr ? name : "");
        }
        made += "; the i-th of n named curves at i / (n - 1), values between take the nearest";
        return made;
    }();
    return text.c_str();
}

ParameterList listParameters() {
    ParameterList list;
    list.entries[0] = Parameter{{"progress", F0R_PARAM_DOUBLE,
                                 "position in the transition: 0 the outgoing picture, 1 the incoming one"},
                                0.0};
    list.count = 1;
    const segue_effect_info* effect = segue_effect_describe(kEffect);
    const size_t tableCount = effect != nullptr ? effect->parameter_count : 0;
    for (size_t i = 0; i < tableCount; ++i) {
        const segue_parameter_details* details = segue_effect_parameter_details(kEffect, i);
        if (details == nullptr || details->editor_scale == SEGUE_EDITOR_HIDDEN) continue;
        if (list.count == kMostParameters) {
            list.complete = false;
            break;
        }
        const int type = details->editor_scale == SEGUE_EDITOR_FLAG ? F0R_PARAM_BOOL : F0R_PARAM_DOUBLE;
        const char* explanation = details->editor_meaning != nullptr ? details->editor_meaning : "";
        list.entries[list.count++] = Parameter{{details->name, type, explanation}, details->editor_default};
    }
    if (list.count + 2 > kMostParameters) {
        list.complete = false;
        return list;
    }
    list.easing = list.count;
    list.entries[list.count++] = Parameter{{"easing", F0R_PARAM_DOUBLE, easingExplanation()}, 0.0};
    list.reverse = list.count;
    list.entries[list.count++] =
        Parameter{{"reverse", F0R_PARAM_BOOL, "the first input is the incoming picture, the second the outgoing one"},
                  0.0};
    return list;
}

// Made once, on first use, from the library's constant table; never changed afterwards, so
// the pointers f0r_get_param_info hands out stay valid and instances share it freely.
const ParameterList& parameters() {
    static const ParameterList list = listParameters();
    return list;
}

int parameterCount() { return static_cast<int>(parameters().count); }

double clampUnit(double value) {
    if (std::isnan(value)) return 0.0;
    return std::clamp(value, 0.0, 1.0);
}

struct Instance {
    uint32_t width = 0;
    uint32_t height = 0;
    std::array<double, kMostParameters> values{};
    // The transition and the parameters it was made with.
    segue_transition* transition = nullptr;
    segue_params made{};
    size_t curve = 0;  // the index of the transition's curve; a new transition's is linear

    ~Instance() { segue_transition_destroy(transition); }

    // The library's parameters that the values stand for: the defaults, then each shown
    // parameter at its position (progress, the first, is no parameter of the library's).
    segue_params params() const {
        segue_params params{};
        segue_params_default(kEffect, width, height, &params);
        const ParameterList& list = parameters();
        for (size_t i = 1; i < list.easing; ++i) {
            segue_params_set_position(&params, list.entries[i].info.name, values[i], width, height);
        }
        return params;
    }

    // Makes the transition for the current values unless it stands already, and gives it
    // the curve easing picks. False when the library refuses (a size it cannot draw, no
    // memory, or the curve); the old transition, or the old curve, stays then.
    bool prepare() {
        const segue_params wanted = params();
        if (transition == nullptr || !sameParams(wanted, made)) {
            const segue_format format{width, height, 32, width * 4};
            segue_transition* fresh = nullptr;
            if (segue_transition_create(&wanted, &format, &fresh) != SEGUE_OK) return false;
            segue_transition_destroy(transition);
            transition = fresh;
            made = wanted;
            curve = 0;
        }
        if (parameters().easing == 0) return true;  // no room for easing: f0r_init refused
        const size_t wantedCurve = curveIndexOf(values[parameters().easing]);
        if (wantedCurve == curve) return true;
        if (segue_transition_set_easing(transition, segue_easing_name(wantedCurve)) != SEGUE_OK) return false;
        curve = wantedCurve;
        return true;
    }

    // Alike in every parameter of the effect's table, the hidden ones included.
    static bool sameParams(const segue_params& a, const segue_params& b) {
        if (a.effect != b.effect) return false;
        const segue_effect_info* effect = segue_effect_describe(kEffect);
        if (effect == nullptr) return false;
        for (size_t i = 0; i < effect->parameter_count; ++i) {
            const char* name = effect->parameters[i].name;
            int64_t first = 0;
            int64_t second = 0;
            if (segue_params_get(&a, name, &first) != SEGUE_OK || segue_params_get(&b, name, &second) != SEGUE_OK ||
                first != second) {
                return false;
            }
        }
        return true;
    }
};

// Every pixel's byte 3 to 255, the colour bytes untouched.
void makeOpaque(uint32_t* pixels, size_t count) {
    constexpr uint32_t kAlpha = std::endian::native == std::endian::little ? 0xFF000000u : 0x000000FFu;
    for (size_t i = 0; i < count; ++i) pixels[i] |= kAlpha;
}

}  // namespace

// The functions a host looks up; the version script hides everything else.
#define SEGUE_FREI0R_EXPORT __attribute__((visibility("default")))

extern "C" {

// Plug-in wide state there is none but the constant parameter list, so f0r_deinit has
// nothing to undo: hosts call it while other instances live.
SEGUE_FREI0R_EXPORT int f0r_init(void) { return parameters().complete ? 1 : 0; }

SEGUE_FREI0R_EXPORT void f0r_deinit(void) {}

SEGUE_FREI0R_EXPORT void f0r_get_plugin_info(f0r_plugin_info_t* info) {
    if (info == nullptr) return;
    const segue_effect_info* effect = segue_effect_describe(kEffect);
    info->name = SEGUE_FREI0R_NAME;
    info->author = "The Segue developers";
    info->plugin_type = F0R_PLUGIN_TYPE_MIXER2;
    info->color_model = F0R_COLOR_MODEL_RGBA8888;
    info->frei0r_version = FREI0R_MAJOR_VERSION;
    info->major_version = SEGUE_VERSION_MAJOR;
    info->minor_version = SEGUE_VERSION_MINOR;
    info->num_params = parameterCount();
    info->explanation = effect != nullptr ? effect->description : "";
}

SEGUE_FREI0R_EXPORT void f0r_get_param_info(f0r_param_info_t* info, int param_index) {
    if (info == nullptr || param_index < 0 || param_index >= parameterCount()) return;
    *info = parameters().entries[static_cast<size_t>(param_index)].info;
}

SEGUE_FREI0R_EXPORT f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
    // Rows are width * 4 bytes apart; the library takes a pitch up to 2^31 - 1.
    if (width == 0 || height == 0 || width > static_cast<uint32_t>(INT32_MAX) / 4) return nullptr;
    if (static_cast<uint64_t>(width) * height > SIZE_MAX / 4) return nullptr;
    auto* instance = new (std::nothrow) Instance;
    if (instance == nullptr) return nullptr;
    instance->width = width;
    instance->height = height;
    const ParameterList& list = parameters();
    for (size_t i = 0; i < list.count; ++i) instance->values[i] = list.entries[i].defaultValue;
    // Made now, so that a size the effect cannot draw makes no instance.
    if (!instance->prepare()) {
        delete instance;
        return nullptr;
    }
    return instance;
}

SEGUE_FREI0R_EXPORT void f0r_destruct(f0r_instance_t instance) { delete static_cast<Instance*>(instance); }

SEGUE_FREI0R_EXPORT void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int param_index) {
    if (instance == nullptr || param == nullptr || param_index < 0 || param_index >= parameterCount()) return;
    const auto index = static_cast<size_t>(param_index);
    double value = clampUnit(*static_cast<const double*>(param));
    if (parameters().entries[index].info.type == F0R_PARAM_BOOL) value = value >= 0.5 ? 1.0 : 0.0;
    static_cast<Instance*>(instance)->values[index] = value;
}

SEGUE_FREI0R_EXPORT void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int param_index) {
    if (instance == nullptr || param == nullptr || param_index < 0 || param_index >= parameterCount()) return;
    *static_cast<double*>(param) = static_cast<const Instance*>(instance)->values[static_cast<size_t>(param_index)];
}

SEGUE_FREI0R_EXPORT void f0r_update2(f0r_instance_t instance, double /*time*/, const uint32_t* inframe1,
                                     const uint32_t* inframe2, const uint32_t* /*inframe3*/, uint32_t* outframe) {
    if (instance == nullptr || inframe1 == nullptr || inframe2 == nullptr || outframe == nullptr) return;
    auto& self = *static_cast<Instance*>(instance);
    if (!self.prepare()) return;
    const double duration = segue_transition_duration_ms(self.transition);
    const auto elapsedMs = static_cast<uint32_t>(std::floor(self.values[0] * duration + 0.5));
    const bool reversed = self.values[parameters().reverse] >= 0.5;
    const uint32_t* outgoing = reversed ? inframe2 : inframe1;
    const uint32_t* incoming = reversed ? inframe1 : inframe2;
    if (segue_transition_draw_alone(self.transition, elapsedMs, outgoing, incoming, outframe) != SEGUE_OK) return;
    makeOpaque(outframe, static_cast<size_t>(self.width) * self.height);
}

// A mixer has two inputs; hosts call f0r_update2. With one input there is nothing to draw.
SEGUE_FREI0R_EXPORT void f0r_update(f0r_instance_t instance, double time, const uint32_t* inframe, uint32_t* outframe) {
    f0r_update2(instance, time, inframe, nullptr, nullptr, outframe);
}

}  // extern "C"
