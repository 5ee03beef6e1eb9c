#pragma once

// What an effect's parameter is, said once beside its transition: the library's table,
// and every adapter that asks it (the command line, frei0r, the web module), are made
// from these declarations.

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "segue/segue.h"

namespace segue {

// Where a parameter's value lives in segue_params, read and written as a 64-bit number.
struct ParameterField {
    int64_t (*read)(const segue_params&);
    void (*write)(segue_params&, int64_t);
};

template <auto Member>
constexpr ParameterField fieldAt() {
    using Value = std::remove_cvref_t<decltype(std::declval<segue_params&>().*Member)>;
    return ParameterField{
        [](const segue_params& params) -> int64_t { return params.*Member; },
        [](segue_params& params, int64_t value) { params.*Member = static_cast<Value>(value); },
    };
}

inline constexpr size_t kMostEditorChoices = 12;

// Values in the parameter's own unit that an editor offers as a list, smallest first, the
// default among them: where positions reach the value along a curve, a person reads a list
// of real values better than a slider.
struct EditorChoices {
    std::array<int64_t, kMostEditorChoices> values{};
    size_t count = 0;
};

template <size_t N>
constexpr EditorChoices editorChoices(const int64_t (&values)[N]) {
    static_assert(N <= kMostEditorChoices, "more choices than an editor's list holds");
    EditorChoices choices;
    for (size_t i = 0; i < N; ++i) choices.values[i] = values[i];
    choices.count = N;
    return choices;
}

// How an editor's position from 0 to 1 reaches the value (segue_editor_scale).
struct EditorMapping {
    segue_editor_scale scale = SEGUE_EDITOR_HIDDEN;
    double defaultPosition = 0.0;  // the position that gives the default
    const char* meaning = "";
    EditorChoices choices = {};  // none: a slider alone
};

// Parameters that a person gives together, as one setting of several values.
struct ParameterGroup {
    const char* name = nullptr;  // nullptr: a parameter given alone
    const char* meaning = nullptr;  // starts with what the group is, up to a comma: "the rectangle, ..."
};

struct ParameterDeclaration {
    const char* name;
    ParameterField field;
    const char* unit;  // "ms", "%", "px", or "" for a flag
    int64_t defaultValue;
    segue_default_source defaultSource;
    int64_t minValue;  // valid range, inclusive
    int64_t maxValue;
    const char* meaning;
    EditorMapping editor;
    // Held by value: a pointer's comparison with nullptr is no constant expression under
    // the undefined-behaviour sanitizer.
    ParameterGroup group = {};
    const char* exceeds = nullptr;  // in a group: the member whose value this one must pass
};

// A CGEffect call's param1 and param2, or why they cannot carry what was asked: a line
// that starts with the parameter's name.
struct PackedParams {
    uint32_t param1 = 0;
    uint32_t param2 = 0;
    const char* refusal = nullptr;
};

// Durations are counted as signed numbers (the flips divide by them), rows and columns too.
inline constexpr int64_t kLongestDurationMs = INT32_MAX;
inline constexpr int64_t kFarthestCoordinate = INT32_MAX;

// How long an effect lasts, where it is asked: every effect's duration is one of these,
// hidden from editors, whose timelines say how long a transition lasts.
constexpr ParameterDeclaration durationDeclaration(uint32_t defaultMs, const char* meaning) {
    return ParameterDeclaration{.name = "duration",
                                .field = fieldAt<&segue_params::duration_ms>(),
                                .unit = "ms",
                                .defaultValue = defaultMs,
                                .defaultSource = SEGUE_DEFAULT_VALUE,
                                .minValue = 1,
                                .maxValue = kLongestDurationMs,
                                .meaning = meaning,
                                .editor = {}};
}

}  // namespace segue
