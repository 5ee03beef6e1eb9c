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
// Parameters are doubles in [0, 1] (values outside are clamped, NaN counts as 0), mapped
// onto the library's parameters when a frame is drawn; the transition is made afresh only
// when what they map to changes.

extern "C" {
#include <frei0r.h>
}

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>

#include "segue/segue.h"

#ifndef SEGUE_FREI0R_EFFECT
#error "SEGUE_FREI0R_EFFECT names the effect this plug-in draws"
#endif
#ifndef SEGUE_FREI0R_NAME
#error "SEGUE_FREI0R_NAME is the plug-in's name"
#endif

namespace {

constexpr segue_effect kEffect = SEGUE_FREI0R_EFFECT;
constexpr bool kIsFlip = kEffect == SEGUE_EFFECT_FLIP_BLACK || kEffect == SEGUE_EFFECT_FLIP_WHITE;

// What each parameter index means; progress is always first.
enum class Meaning { kProgress, kDistance, kSlope, kLeft, kTop, kRight, kBottom, kKeepExpanding };

struct Parameter {
    Meaning meaning;
    f0r_param_info_t info;
    double defaultValue;
};

constexpr Parameter kProgress{
    Meaning::kProgress,
    {"progress", F0R_PARAM_DOUBLE, "position in the transition: 0 the outgoing picture, 1 the incoming one"},
    0.0};

constexpr auto parameters() {
    if constexpr (kIsFlip) {
        return std::array{
            kProgress,
            Parameter{Meaning::kDistance,
                      {"distance", F0R_PARAM_DOUBLE,
                       "the eye's distance from the card: 10^(4v) % of the width (0 is 1 %, 0.5 100 %, 1 10000 %)"},
                      0.5}};
    } else if constexpr (kEffect == SEGUE_EFFECT_SPLIT) {
        return std::array{
            kProgress,
            Parameter{Meaning::kSlope,
                      {"slope", F0R_PARAM_DOUBLE,
                       "how far each row trails the row above: 5 * 400^v % of a pixel (0 is 5 %, 0.5 100 %, 1 2000 %)"},
                      0.5}};
    } else if constexpr (kEffect == SEGUE_EFFECT_RIPPLE) {
        return std::array{
            kProgress,
            Parameter{Meaning::kLeft, {"left", F0R_PARAM_DOUBLE, "the waves' rectangle: its left edge, a fraction of the width"}, 0.0},
            Parameter{Meaning::kTop, {"top", F0R_PARAM_DOUBLE, "its top edge, a fraction of the height"}, 0.0},
            Parameter{Meaning::kRight, {"right", F0R_PARAM_DOUBLE, "its right edge, a fraction of the width"}, 1.0},
            Parameter{Meaning::kBottom, {"bottom", F0R_PARAM_DOUBLE, "its bottom edge, a fraction of the height"}, 1.0},
            Parameter{Meaning::kKeepExpanding,
                      {"keep_expanding", F0R_PARAM_BOOL, "the waves run on out to the rim in the second half"},
                      1.0}};
    } else {
        return std::array{kProgress};
    }
}

constexpr auto kParameters = parameters();
constexpr int kParameterCount = static_cast<int>(kParameters.size());

double clampUnit(double value) {
    if (std::isnan(value)) return 0.0;
    return std::clamp(value, 0.0, 1.0);
}

uint32_t fractionOf(double value, uint32_t size) { return static_cast<uint32_t>(std::floor(value * size)); }

struct Instance {
    uint32_t width = 0;
    uint32_t height = 0;
    std::array<double, kParameters.size()> values{};
    // The transition and the parameters it was made with.
    segue_transition* transition = nullptr;
    segue_params made{};

    ~Instance() { segue_transition_destroy(transition); }

    // The library's parameters that the values stand for.
    segue_params params() const {
        segue_params params{};
        segue_params_default(kEffect, width, height, &params);
        for (size_t i = 0; i < kParameters.size(); ++i) {
            const double v = values[i];
            switch (kParameters[i].meaning) {
                case Meaning::kProgress:
                    break;
                case Meaning::kDistance:
                    params.distance_percent = static_cast<uint32_t>(std::lround(std::pow(10.0, 4.0 * v)));
                    break;
                case Meaning::kSlope:
                    params.slope_percent = static_cast<uint32_t>(std::lround(5.0 * std::pow(400.0, v)));
                    break;
                case Meaning::kLeft:
                    params.rect_left = fractionOf(v, width);
                    break;
                case Meaning::kTop:
                    params.rect_top = fractionOf(v, height);
                    break;
                case Meaning::kRight:
                    params.rect_right = fractionOf(v, width);
                    break;
                case Meaning::kBottom:
                    params.rect_bottom = fractionOf(v, height);
                    break;
                case Meaning::kKeepExpanding:
                    params.keep_expanding = v >= 0.5 ? 1 : 0;
                    break;
            }
        }
        return params;
    }

    // Makes the transition for the current values unless it stands already. False when
    // the library refuses (a size it cannot draw, or no memory); the old one stays then.
    bool prepare() {
        const segue_params wanted = params();
        if (transition != nullptr && sameParams(wanted, made)) return true;
        const segue_format format{width, height, 32, width * 4};
        segue_transition* fresh = nullptr;
        if (segue_transition_create(&wanted, &format, &fresh) != SEGUE_OK) return false;
        segue_transition_destroy(transition);
        transition = fresh;
        made = wanted;
        return true;
    }

    static bool sameParams(const segue_params& a, const segue_params& b) {
        return a.effect == b.effect && a.duration_ms == b.duration_ms && a.distance_percent == b.distance_percent &&
               a.rect_left == b.rect_left && a.rect_top == b.rect_top && a.rect_right == b.rect_right &&
               a.rect_bottom == b.rect_bottom && a.keep_expanding == b.keep_expanding &&
               a.slope_percent == b.slope_percent;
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

// Plug-in wide state there is none: hosts call f0r_deinit while other instances live.
SEGUE_FREI0R_EXPORT int f0r_init(void) { return 1; }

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
    info->num_params = kParameterCount;
    info->explanation = effect != nullptr ? effect->description : "";
}

SEGUE_FREI0R_EXPORT void f0r_get_param_info(f0r_param_info_t* info, int param_index) {
    if (info == nullptr || param_index < 0 || param_index >= kParameterCount) return;
    *info = kParameters[static_cast<size_t>(param_index)].info;
}

SEGUE_FREI0R_EXPORT f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
    // Rows are width * 4 bytes apart; the library takes a pitch up to 2^31 - 1.
    if (width == 0 || height == 0 || width > static_cast<uint32_t>(INT32_MAX) / 4) return nullptr;
    if (static_cast<uint64_t>(width) * height > SIZE_MAX / 4) return nullptr;
    auto* instance = new (std::nothrow) Instance;
    if (instance == nullptr) return nullptr;
    instance->width = width;
    instance->height = height;
    for (size_t i = 0; i < kParameters.size(); ++i) instance->values[i] = kParameters[i].defaultValue;
    // Made now, so that a size the effect cannot draw makes no instance.
    if (!instance->prepare()) {
        delete instance;
        return nullptr;
    }
    return instance;
}

SEGUE_FREI0R_EXPORT void f0r_destruct(f0r_instance_t instance) { delete static_cast<Instance*>(instance); }

SEGUE_FREI0R_EXPORT void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int param_index) {
    if (instance == nullptr || param == nullptr || param_index < 0 || param_index >= kParameterCount) return;
    const auto index = static_cast<size_t>(param_index);
    double value = clampUnit(*static_cast<const double*>(param));
    if (kParameters[index].info.type == F0R_PARAM_BOOL) value = value >= 0.5 ? 1.0 : 0.0;
    static_cast<Instance*>(instance)->values[index] = value;
}

SEGUE_FREI0R_EXPORT void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int param_index) {
    if (instance == nullptr || param == nullptr || param_index < 0 || param_index >= kParameterCount) return;
    *static_cast<double*>(param) = static_cast<const Instance*>(instance)->values[static_cast<size_t>(param_index)];
}

SEGUE_FREI0R_EXPORT void f0r_update2(f0r_instance_t instance, double /*time*/, const uint32_t* inframe1, const uint32_t* inframe2,
                 const uint32_t* /*inframe3*/, uint32_t* outframe) {
    if (instance == nullptr || inframe1 == nullptr || inframe2 == nullptr || outframe == nullptr) return;
    auto& self = *static_cast<Instance*>(instance);
    if (!self.prepare()) return;
    const double duration = segue_transition_duration_ms(self.transition);
    const auto elapsedMs = static_cast<uint32_t>(std::floor(self.values[0] * duration + 0.5));
    if (segue_transition_draw_alone(self.transition, elapsedMs, inframe1, inframe2, outframe) != SEGUE_OK) return;
    makeOpaque(outframe, static_cast<size_t>(self.width) * self.height);
}

// A mixer has two inputs; hosts call f0r_update2. With one input there is nothing to draw.
SEGUE_FREI0R_EXPORT void f0r_update(f0r_instance_t instance, double time, const uint32_t* inframe, uint32_t* outframe) {
    f0r_update2(instance, time, inframe, nullptr, nullptr, outframe);
}

}  // extern "C"
