// What the WebAssembly module adds to libsegue for its JavaScript side: where the fields
// of the library's structs lie, and the numbers of its enums, each by its name in
// segue/segue.h; allocation that fails as the library expects; and how much of the heap is
// in use.

#include <emscripten/emscripten.h>
#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <new>

#include "segue/segue.h"

// The C++ runtime here aborts when `new (std::nothrow)` finds no memory, where the
// library counts on NULL to report SEGUE_ERROR_OUT_OF_MEMORY. malloc returns NULL
// (-sABORTING_MALLOC=0); these replace the runtime's forms with it.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }

extern "C" {

// A number by its name: the tables below are arrays of these, ended by {NULL, 0}.
struct segue_web_entry {
    const char* name;
    uint32_t value;
};

}  // extern "C"

namespace {

static_assert(sizeof(void*) == 4 && sizeof(segue_web_entry) == 8, "JavaScript reads an entry as two 32-bit words");

// Each name as written in segue/segue.h, so that no name is spelt twice.
// clang-format off
#define SEGUE_WEB_SIZE(type) segue_web_entry{#type ".sizeof", sizeof(type)}
#define SEGUE_WEB_OFFSET(type, field) segue_web_entry{#type "." #field, offsetof(type, field)}
#define SEGUE_WEB_ENUM(constant) segue_web_entry{#constant, static_cast<uint32_t>(constant)}
// clang-format on

constexpr segue_web_entry kLayout[] = {
    SEGUE_WEB_SIZE(segue_effect_info),
    SEGUE_WEB_OFFSET(segue_effect_info, effect),
    SEGUE_WEB_OFFSET(segue_effect_info, name),
    SEGUE_WEB_OFFSET(segue_effect_info, description),
    SEGUE_WEB_OFFSET(segue_effect_info, parameter_count),
    SEGUE_WEB_OFFSET(segue_effect_info, parameters),
    SEGUE_WEB_SIZE(segue_parameter_info),
    SEGUE_WEB_OFFSET(segue_parameter_info, name),
    SEGUE_WEB_OFFSET(segue_parameter_info, meaning),
    SEGUE_WEB_OFFSET(segue_parameter_info, unit),
    SEGUE_WEB_OFFSET(segue_parameter_info, default_value),
    SEGUE_WEB_OFFSET(segue_parameter_info, default_text),
    SEGUE_WEB_OFFSET(segue_parameter_info, min_value),
    SEGUE_WEB_OFFSET(segue_parameter_info, max_value),
    SEGUE_WEB_SIZE(segue_parameter_details),
    SEGUE_WEB_OFFSET(segue_parameter_details, name),
    SEGUE_WEB_OFFSET(segue_parameter_details, default_source),
    SEGUE_WEB_OFFSET(segue_parameter_details, editor_scale),
    SEGUE_WEB_OFFSET(segue_parameter_details, editor_default),
    SEGUE_WEB_OFFSET(segue_parameter_details, editor_meaning),
    SEGUE_WEB_OFFSET(segue_parameter_details, group),
    SEGUE_WEB_OFFSET(segue_parameter_details, group_meaning),
    SEGUE_WEB_OFFSET(segue_parameter_details, exceeds),
    SEGUE_WEB_SIZE(segue_params),
    SEGUE_WEB_SIZE(segue_format),
    SEGUE_WEB_OFFSET(segue_format, width),
    SEGUE_WEB_OFFSET(segue_format, height),
    SEGUE_WEB_OFFSET(segue_format, bits_per_pixel),
    SEGUE_WEB_OFFSET(segue_format, pitch),
    {nullptr, 0},
};

constexpr segue_web_entry kDefaultSources[] = {
    SEGUE_WEB_ENUM(SEGUE_DEFAULT_VALUE),
    SEGUE_WEB_ENUM(SEGUE_DEFAULT_PICTURE_WIDTH),
    SEGUE_WEB_ENUM(SEGUE_DEFAULT_PICTURE_HEIGHT),
    {nullptr, 0},
};

constexpr segue_web_entry kEditorScales[] = {
    SEGUE_WEB_ENUM(SEGUE_EDITOR_HIDDEN),
    SEGUE_WEB_ENUM(SEGUE_EDITOR_GEOMETRIC),
    SEGUE_WEB_ENUM(SEGUE_EDITOR_FRACTION_OF_WIDTH),
    SEGUE_WEB_ENUM(SEGUE_EDITOR_FRACTION_OF_HEIGHT),
    SEGUE_WEB_ENUM(SEGUE_EDITOR_FLAG),
    {nullptr, 0},
};

#undef SEGUE_WEB_SIZE
#undef SEGUE_WEB_OFFSET
#undef SEGUE_WEB_ENUM

// The enums number their constants 0, 1, 2, ... in turn: each table holds them in turn
// from 0 to the enum's last, none left out.
constexpr bool numberedInTurn(const segue_web_entry* entries) {
    uint32_t expected = 0;
    for (; entries->name != nullptr; ++entries, ++expected) {
        if (entries->value != expected) return false;
    }
    return true;
}
static_assert(numberedInTurn(kDefaultSources) && std::size(kDefaultSources) == SEGUE_DEFAULT_PICTURE_HEIGHT + 2);
static_assert(numberedInTurn(kEditorScales) && std::size(kEditorScales) == SEGUE_EDITOR_FLAG + 2);

}  // namespace

extern "C" {

// Sizes ("segue_format.sizeof") and offsets in bytes ("segue_format.pitch") of the
// library's structs as this build lays them out.
EMSCRIPTEN_KEEPALIVE const segue_web_entry* segue_web_layout(void) { return kLayout; }

// The constants of segue_default_source and segue_editor_scale (the statuses JavaScript
// reads from segue_status_name).
EMSCRIPTEN_KEEPALIVE const segue_web_entry* segue_web_default_sources(void) { return kDefaultSources; }
EMSCRIPTEN_KEEPALIVE const segue_web_entry* segue_web_editor_scales(void) { return kEditorScales; }

// The bytes that malloc has handed out and not had back: a caller that frees all it takes
// leaves this as it found it.
EMSCRIPTEN_KEEPALIVE uint32_t segue_web_heap_in_use(void) { return static_cast<uint32_t>(mallinfo().uordblks); }

}  // extern "C"
