// What the WebAssembly module adds to libsegue for its JavaScript side: where the fields
// of the effect table lie, a parameter read back by name, and allocation that fails as
// the library expects.

#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "segue/segue.h"

// The C++ runtime here aborts when `new (std::nothrow)` finds no memory, where the
// library counts on NULL to report SEGUE_ERROR_OUT_OF_MEMORY. malloc returns NULL
// (-sABORTING_MALLOC=0); these replace the runtime's forms with it.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }

extern "C" {

// Sizes and offsets, in bytes, in this order: segue_effect_info's size, name, description,
// parameter_count, parameters; segue_parameter_info's size, name, meaning, unit,
// default_value, default_text, min_value, max_value; segue_params' size; segue_format's size.
EMSCRIPTEN_KEEPALIVE const uint32_t* segue_web_layout(void) {
    static const uint32_t layout[] = {
        sizeof(segue_effect_info),
        offsetof(segue_effect_info, name),
        offsetof(segue_effect_info, description),
        offsetof(segue_effect_info, parameter_count),
        offsetof(segue_effect_info, parameters),
        sizeof(segue_parameter_info),
        offsetof(segue_parameter_info, name),
        offsetof(segue_parameter_info, meaning),
        offsetof(segue_parameter_info, unit),
        offsetof(segue_parameter_info, default_value),
        offsetof(segue_parameter_info, default_text),
        offsetof(segue_parameter_info, min_value),
        offsetof(segue_parameter_info, max_value),
        sizeof(segue_params),
        sizeof(segue_format),
    };
    return layout;
}

// The value of the named parameter of params->effect as params hold it (what
// segue_params_set stored, or segue_params_default), or -1 for a name it does not have.
EMSCRIPTEN_KEEPALIVE int64_t segue_web_params_get(const segue_params* params, const char* name) {
    const segue_effect_info* info = params == nullptr ? nullptr : segue_effect_describe(params->effect);
    if (info == nullptr || name == nullptr) return -1;
    bool known = false;
    for (size_t i = 0; i < info->parameter_count; ++i) known = known || std::strcmp(info->parameters[i].name, name) == 0;
    if (!known) return -1;
    if (std::strcmp(name, "duration") == 0) return params->duration_ms;
    if (std::strcmp(name, "distance") == 0) return params->distance_percent;
    if (std::strcmp(name, "left") == 0) return params->rect_left;
    if (std::strcmp(name, "top") == 0) return params->rect_top;
    if (std::strcmp(name, "right") == 0) return params->rect_right;
    if (std::strcmp(name, "bottom") == 0) return params->rect_bottom;
    if (std::strcmp(name, "keep_expanding") == 0) return params->keep_expanding;
    if (std::strcmp(name, "slope") == 0) return params->slope_percent;
    return -1;
}

}  // extern "C"
