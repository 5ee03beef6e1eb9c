#pragma once

// A frei0r plug-in loaded by path as a host loads it, with its ten functions looked up by
// name; and the frame libsegue draws on its own, as the plug-ins must draw it.

#include <dlfcn.h>

extern "C" {
#include <frei0r.h>
}

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "segue/segue.h"

namespace segue::testing {

class Frei0rMixer {
public:
    explicit Frei0rMixer(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (handle_ == nullptr) return;
        lookUp(init, "f0r_init");
        lookUp(deinit, "f0r_deinit");
        lookUp(getPluginInfo, "f0r_get_plugin_info");
        lookUp(getParamInfo, "f0r_get_param_info");
        lookUp(construct, "f0r_construct");
        lookUp(destruct, "f0r_destruct");
        lookUp(setParamValue, "f0r_set_param_value");
        lookUp(getParamValue, "f0r_get_param_value");
        lookUp(update, "f0r_update");
        lookUp(update2, "f0r_update2");
    }
    ~Frei0rMixer() {
        if (handle_ != nullptr) dlclose(handle_);
    }
    Frei0rMixer(const Frei0rMixer&) = delete;
    Frei0rMixer& operator=(const Frei0rMixer&) = delete;

    // Loaded, with every function found.
    bool complete() const {
        return handle_ != nullptr && init && deinit && getPluginInfo && getParamInfo && construct && destruct &&
               setParamValue && getParamValue && update && update2;
    }

    void set(f0r_instance_t instance, int index, double value) const { setParamValue(instance, &value, index); }
    double get(f0r_instance_t instance, int index) const {
        double value = -12345.0;
        getParamValue(instance, &value, index);
        return value;
    }

    decltype(&f0r_init) init = nullptr;
    decltype(&f0r_deinit) deinit = nullptr;
    decltype(&f0r_get_plugin_info) getPluginInfo = nullptr;
    decltype(&f0r_get_param_info) getParamInfo = nullptr;
    decltype(&f0r_construct) construct = nullptr;
    decltype(&f0r_destruct) destruct = nullptr;
    decltype(&f0r_set_param_value) setParamValue = nullptr;
    decltype(&f0r_get_param_value) getParamValue = nullptr;
    decltype(&f0r_update) update = nullptr;
    decltype(&f0r_update2) update2 = nullptr;

private:
    template <class F>
    void lookUp(F& function, const char* name) {
        function = reinterpret_cast<F>(dlsym(handle_, name));
    }

    void* handle_;
};

// The time a plug-in draws for progress p of a transition lasting durationMs.
inline uint32_t elapsedForProgress(double progress, uint32_t durationMs) {
    if (std::isnan(progress)) progress = 0.0;
    progress = progress < 0.0 ? 0.0 : progress > 1.0 ? 1.0 : progress;
    return static_cast<uint32_t>(std::floor(progress * durationMs + 0.5));
}

// libsegue's frame on its own for RGBA pictures of width x height at progress, every
// alpha byte 255: what a plug-in of params.effect must draw. Empty if the library refuses.
inline std::vector<uint8_t> expectedFrame(const segue_params& params, uint32_t width, uint32_t height, double progress,
                                          const std::vector<uint8_t>& from, const std::vector<uint8_t>& to) {
    const segue_format format{width, height, 32, width * 4};
    segue_transition* transition = nullptr;
    if (segue_transition_create(&params, &format, &transition) != SEGUE_OK) return {};
    std::vector<uint8_t> out(from.size());
    const uint32_t elapsed = elapsedForProgress(progress, segue_transition_duration_ms(transition));
    const segue_status status = segue_transition_draw_alone(transition, elapsed, from.data(), to.data(), out.data());
    segue_transition_destroy(transition);
    if (status != SEGUE_OK) return {};
    for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    return out;
}

// The value of a plug-in's easing parameter that picks the named curve: i / (n - 1) for the
// library's i-th of n; -1 when the library names no such curve.
inline double easingValue(const std::string& curve) {
    const size_t count = segue_easing_count();
    for (size_t i = 0; i < count; ++i) {
        if (segue_easing_name(i) != nullptr && curve == segue_easing_name(i)) {
            return count < 2 ? 0.0 : static_cast<double>(i) / static_cast<double>(count - 1);
        }
    }
    return -1.0;
}

// What a plug-in of params.effect must draw at progress with the named curve: the library's
// frame on its own, on a linear transition, at segue_easing_time(curve, D, elapsed), where
// elapsed is progress's time. Empty if the library refuses.
inline std::vector<uint8_t> expectedEasedFrame(const segue_params& params, uint32_t width, uint32_t height,
                                               double progress, const char* curve, const std::vector<uint8_t>& from,
                                               const std::vector<uint8_t>& to) {
    const segue_format format{width, height, 32, width * 4};
    segue_transition* transition = nullptr;
    if (segue_transition_create(&params, &format, &transition) != SEGUE_OK) return {};
    const uint32_t duration = segue_transition_duration_ms(transition);
    uint32_t eased = 0;
    std::vector<uint8_t> out(from.size());
    segue_status status = segue_easing_time(curve, duration, elapsedForProgress(progress, duration), &eased);
    if (status == SEGUE_OK) status = segue_transition_draw_alone(transition, eased, from.data(), to.data(), out.data());
    segue_transition_destroy(transition);
    if (status != SEGUE_OK) return {};
    for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    return out;
}

}  // namespace segue::testing
