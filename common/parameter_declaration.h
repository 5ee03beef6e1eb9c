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

// Where a parameter's value lives in segue_params, read and written as a 64-bit number,
// and the member of the effect's own Params that holds it too: an effect's Params is made
// from segue_params, and stored back, through its declarations alone (paramsOf, storeParams).
struct ParameterField {
    int64_t (*read)(const segue_params&);
    void (*write)(segue_params&, int64_t);
    void (*load)(const segue_params&, void* effectParams);
    void (*store)(const void* effectParams, segue_params&);
};

template <typename Class, typename Value>
Class classOf(Value Class::*);

// Binds a segue_params field to the member of an effect's Params that takes it.
template <auto SegueMember, auto ParamsMember>
constexpr ParameterField member() {
    using Value = std::remove_cvref_t<decltype(std::declval<segue_params&>().*SegueMember)>;
    using Params = decltype(classOf(ParamsMember));
    using ParamsValue = std::remove_cvref_t<decltype(std::declval<Params&>().*ParamsMember)>;
    return ParameterField{
        [](const segue_params& params) -> int64_t { return params.*SegueMember; },
        [](segue_params& params, int64_t value) { params.*SegueMember = static_cast<Value>(value); },
        [](const segue_params& params, void* effectParams) {
            static_cast<Params*>(effectParams)->*ParamsMember = static_cast<ParamsValue>(params.*SegueMember);
        },
        [](const void* effectParams, segue_params& params) {
            params.*SegueMember = static_cast<Value>(static_cast<const Params*>(effectParams)->*ParamsMember);
        },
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
    const char* name = nullptr;     // nullptr: a parameter given alone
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
template <auto ParamsMember>
constexpr ParameterDeclaration durationDeclaration(uint32_t defaultMs, const char* meaning) {
    return ParameterDeclaration{.name = "duration",
                                .field = member<&segue_params::duration_ms, ParamsMember>(),
                                .unit = "ms",
                                .defaultValue = defaultMs,
                                .defaultSource = SEGUE_DEFAULT_VALUE,
                                .minValue = 1,
                                .maxValue = kLongestDurationMs,
                                .meaning = meaning,
                                .editor = {}};
}

// An effect's Params as segue_params holds them, member by member as its declarations bind them.
template <typename Params, const auto& Declarations>
Params paramsOf(const segue_params& params) {
    Params made{};
    for (const ParameterDeclaration& declaration : Declarations) declaration.field.load(params, &made);
    return made;
}

template <const auto& Declarations, typename Params>
void storeParams(const Params& effectParams, segue_params& params) {
    for (const ParameterDeclaration& declaration : Declarations) declaration.field.store(&effectParams, params);
}

}  // namespace segue
