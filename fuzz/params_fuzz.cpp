// The parameters of any effect number, picture size and value, through the calls an
// editor and a plug-in make: an editor's position, a value read back, the packed form
// and the packed defaults. A call answers as the effect's table says it should, a
// refusal writes nothing, a value set lies in its range, and what packs unpacks to the
// same parameters.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "fuzz/fuzz_host.h"
#include "segue/segue.h"

namespace {

using segue::fuzz::fail;
using segue::fuzz::FuzzReader;

// A number for every effect, a few past the last, or any.
segue_effect readEffect(FuzzReader& in) {
    const auto count = static_cast<uint32_t>(segue_effect_count());
    switch (in.below(8)) {
        case 0: return static_cast<segue_effect>(count + in.below(3));
        case 1: return static_cast<segue_effect>(in.u32() & 0x7FFFFFFFu);  // the type holds up to 2^31 - 1
        // Six of the eight choices land here, so most cases reach past the check for an unknown
        // effect.
        default: return static_cast<segue_effect>(in.below(count));
    }
}

uint32_t readSize(FuzzReader& in) {
    static constexpr uint32_t kEdges[] = {0,    1,    2,       7,       999,         1000,
                                          1001, 1920, 4294967, 4294968, 0x7FFFFFFFu, 0xFFFFFFFFu};
    switch (in.below(4)) {
        case 0: return in.below(2001);
        case 1: return in.u32();
        default: return in.pick(kEdges);
    }
}

// A name of the effect's table, of any effect's, or no parameter's.
std::string readName(FuzzReader& in, segue_effect effect) {
    static constexpr const char* kNoParameters[] = {"", "rect", "Duration", "duration ", "left\n", "easing"};
    const auto count = static_cast<uint32_t>(segue_effect_count());
    // A quarter of the draws look in a randomly chosen effect's table, giving names that are real
    // but may not belong to the effect under test.
    const segue_effect_info* info =
        segue_effect_describe(in.below(4) == 0 ? static_cast<segue_effect>(in.below(count)) : effect);
    switch (in.below(6)) {
        case 0: return in.pick(kNoParameters);
        case 1: {
            std::string made(in.below(12), '\0');
            // Bytes run from 1 to 255 and never 0, because the name is handed over through
            // c_str(): an embedded NUL would make the library see a shorter name than parameterOf
            // compares.
            for (char& c : made) c = static_cast<char>(1 + in.below(255));
            return made;
        }
        default:
            // An unknown effect has no table, and an empty table has nothing to pick from, so both
            // fall back to one fixed name.
            if (info == nullptr || info->parameter_count == 0) return "duration";
            return info->parameters[in.below(static_cast<uint32_t>(info->parameter_count))].name;
    }
}

double readPosition(FuzzReader& in) {
    // clang-format off
    static constexpr double kEdges[] = {0.0,  1.0,   0.5,  -0.0, 0.4999999999999999, -1.0, 2.0, 1e308, -1e308,
                                        5e-324, std::numeric_limits<double>::quiet_NaN(),
                                        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    // clang-format on
    switch (in.below(4)) {
        case 0: return in.pick(kEdges);
        case 1: {
            // Any bit pattern at all, so NaNs, infinities and denormals come up here as well as in
            // the table.
            const uint64_t bits = uint64_t{in.u32()} << 32 | in.u32();
            double value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        // Dividing by 2^32 - 1 lets both ends be reached: 0 gives 0.0 and 0xFFFFFFFF gives exactly
        // 1.0.
        default: return in.u32() / 4294967295.0;
    }
}

int64_t readValue(FuzzReader& in, const segue_parameter_info* parameter) {
    if (parameter != nullptr && in.flag()) {
        const int64_t span = parameter->max_value - parameter->min_value;
        // Adding 1 makes the maximum reachable: for -5 to 10 the span is 15, and a remainder of 0
        // to 15 gives -5 to 10. It is added in unsigned arithmetic so that the widest span does
        // not overflow a signed value.
        return parameter->min_value + static_cast<int64_t>(in.u32() % (static_cast<uint64_t>(span) + 1));
    }
    // Any 64-bit value, mostly far out of range, to exercise the refusal.
    return static_cast<int64_t>(uint64_t{in.u32()} << 32 | in.u32());
}

// Looks the name up in the effect's own table, from which the checks work out the answer they
// expect. Null means an unknown effect or an unknown name, so callers test for the effect first to
// tell the two apart.
const segue_parameter_info* parameterOf(const segue_params& params, const std::string& name,
                                        const segue_parameter_details** details = nullptr) {
    const segue_effect_info* info = segue_effect_describe(params.effect);
    if (info == nullptr) return nullptr;
    for (size_t i = 0; i < info->parameter_count; ++i) {
        if (name == info->parameters[i].name) {
            // The details are fetched by the same index as the parameter. They are written only on
            // a match, so the caller has to start with a null pointer.
            if (details != nullptr) *details = segue_effect_parameter_details(params.effect, i);
            return &info->parameters[i];
        }
    }
    return nullptr;
}

// Compares the whole struct and not just the effect's parameters, so a refused call is caught even
// if it touched a field this effect does not use.
bool sameBytes(const segue_params& a, const segue_params& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

int64_t valueOf(const segue_params& params, const char* name) {
    int64_t value = 0;
    // The name must come from the table of params.effect; a failed read ends the run, so callers
    // can use the result without checking it.
    if (segue_params_get(&params, name, &value) != SEGUE_OK) fail("a parameter of the table cannot be read");
    return value;
}

// Every parameter of the effect's table alike in both.
bool sameParameters(const segue_params& a, const segue_params& b) {
    const segue_effect_info* info = segue_effect_describe(a.effect);
    // Parameters of different effects are never alike, and two unknown effects are not either. An
    // effect without parameters matches as soon as the numbers agree.
    if (info == nullptr || a.effect != b.effect) return false;
    for (size_t i = 0; i < info->parameter_count; ++i) {
        if (valueOf(a, info->parameters[i].name) != valueOf(b, info->parameters[i].name)) return false;
    }
    return true;
}

// Every parameter of the effect's table within its range.
bool withinRanges(const segue_params& params) {
    // Needed because readParams can fill the struct with raw words, which may lie outside the
    // ranges that the setters enforce.
    const segue_effect_info* info = segue_effect_describe(params.effect);
    if (info == nullptr) return false;
    for (size_t i = 0; i < info->parameter_count; ++i) {
        const int64_t value = valueOf(params, info->parameters[i].name);
        if (value < info->parameters[i].min_value || value > info->parameters[i].max_value) return false;
    }
    return true;
}

segue_params readParams(FuzzReader& in, segue_effect effect) {
    segue_params params{};
    switch (in.below(3)) {
        // The status is ignored here and in the next case: for an unknown effect the zeroed struct
        // serves as the starting point.
        case 0: segue_params_default(effect, readSize(in), readSize(in), &params); break;
        case 1: segue_params_from_packed(effect, in.u32(), in.u32(), &params); break;
        default: {
            // The words have to cover the struct exactly, so its size must stay a multiple of 4
            // for the copy below.
            uint32_t fields[sizeof params / sizeof(uint32_t)];
            for (uint32_t& field : fields) field = in.u32();
            std::memcpy(&params, fields, sizeof params);
            break;
        }
    }
    // Raw words overwrite the effect number too, so the chosen one is put back for the checks that
    // look it up.
    params.effect = effect;
    return params;
}

void checkSetPosition(FuzzReader& in, segue_params& params) {
    const std::string name = readName(in, params.effect);
    const double position = readPosition(in);
    // Taken before the call, as the reference both for a refusal and for the parameters that must
    // not move.
    const segue_params before = params;
    const segue_parameter_details* details = nullptr;
    const segue_parameter_info* parameter = parameterOf(params, name, &details);
    const segue_status status = segue_params_set_position(&params, name.c_str(), position, readSize(in), readSize(in));
    // The unknown effect is tested first, because parameterOf returns null for it as well. A
    // hidden parameter counts as unknown to an editor. The position has no part in the expected
    // answer: NaN, infinities and values outside 0 to 1 must be accepted and still end within the
    // range checked below.
    const segue_status expected = segue_effect_describe(params.effect) == nullptr ? SEGUE_ERROR_UNKNOWN_EFFECT
                                  : parameter == nullptr || details == nullptr ||
                                          details->editor_scale == SEGUE_EDITOR_HIDDEN
                                      ? SEGUE_ERROR_UNKNOWN_PARAMETER
                                      : SEGUE_OK;
    if (status != expected) fail("a position set answered otherwise than the table says");
    if (status != SEGUE_OK) {
        if (!sameBytes(params, before)) fail("a refused position wrote the parameters");
        return;
    }
    const int64_t value = valueOf(params, name.c_str());
    if (value < parameter->min_value || value > parameter->max_value) fail("a position set a value out of range");
    if (details->editor_scale == SEGUE_EDITOR_FLAG && value != 0 && value != 1) fail("a flag set to neither 0 nor 1");
    // Success was expected only for a known effect with a parameter and details, so none of the
    // three pointers is null from here on.
    const segue_effect_info* info = segue_effect_describe(params.effect);
    for (size_t i = 0; i < info->parameter_count; ++i) {
        const char* other = info->parameters[i].name;
        // The comparison is by text, so the parameter just set is skipped and all others must keep
        // their earlier values.
        if (name != other && valueOf(params, other) != valueOf(before, other)) fail("a position set another parameter");
    }
}

void checkSet(FuzzReader& in, segue_params& params) {
    const std::string name = readName(in, params.effect);
    const segue_parameter_info* parameter = parameterOf(params, name);
    const int64_t value = readValue(in, parameter);
    const segue_params before = params;
    const segue_status status = segue_params_set(&params, name.c_str(), value);
    // The order settles which error wins: effect, then name, then range. Unlike a position, a
    // value outside the range is refused and not clamped, so with a range of 0 to 100 the value
    // 101 must give the range error and leave the struct as it was.
    const segue_status expected = segue_effect_describe(params.effect) == nullptr ? SEGUE_ERROR_UNKNOWN_EFFECT
                                  : parameter == nullptr                          ? SEGUE_ERROR_UNKNOWN_PARAMETER
                                  : value < parameter->min_value || value > parameter->max_value
                                      ? SEGUE_ERROR_PARAMETER_RANGE
                                      : SEGUE_OK;
    if (status != expected) fail("a value set answered otherwise than the table says");
    if (status != SEGUE_OK && !sameBytes(params, before)) fail("a refused value wrote the parameters");
    if (status == SEGUE_OK && valueOf(params, name.c_str()) != value) fail("a value set reads back otherwise");
}

void checkGet(FuzzReader& in, const segue_params& params) {
    const std::string name = readName(in, params.effect);
    const segue_params before = params;
    // A marker that a refused read has to leave in place; after a successful read it is not looked
    // at.
    int64_t value = 0x5EED5EED5EED5EED;
    const segue_status status = segue_params_get(&params, name.c_str(), &value);
    const segue_status expected = segue_effect_describe(params.effect) == nullptr ? SEGUE_ERROR_UNKNOWN_EFFECT
                                  : parameterOf(params, name) == nullptr          ? SEGUE_ERROR_UNKNOWN_PARAMETER
                                                                                  : SEGUE_OK;
    if (status != expected) fail("a value read answered otherwise than the table says");
    if (status != SEGUE_OK && value != 0x5EED5EED5EED5EED) fail("a refused read wrote the value");
    if (!sameBytes(params, before)) fail("a read changed the parameters");
}

void checkToPacked(const segue_params& params) {
    // Two different markers, so that a refused call that writes either word shows up.
    uint32_t param1 = 0x5EED5EEDu;
    uint32_t param2 = 0xD00DD00Du;
    const segue_status status = segue_params_to_packed(&params, &param1, &param2);
    const char* refusal = segue_params_packing_refusal(&params);
    if (segue_effect_describe(params.effect) == nullptr) {
        if (status != SEGUE_ERROR_UNKNOWN_EFFECT || refusal != nullptr) fail("no effect packed");
    } else if ((status == SEGUE_ERROR_NOT_PACKABLE) != (refusal != nullptr) ||
               (status != SEGUE_OK && status != SEGUE_ERROR_NOT_PACKABLE)) {
        fail("packing and its refusal disagree");
    }
    if (status != SEGUE_OK) {
        if (param1 != 0x5EED5EEDu || param2 != 0xD00DD00Du) fail("a refused packing wrote param1 or param2");
        return;
    }
    segue_params unpacked;
    if (segue_params_from_packed(params.effect, param1, param2, &unpacked) != SEGUE_OK) fail("packed, not unpacked");
    // Values out of range may pack to something else, so the round trip is demanded only when all
    // lie within range. Unpacking itself has to succeed either way.
    if (withinRanges(params) && !sameParameters(unpacked, params)) fail("what packs does not unpack to itself");
}

void checkDefaultPacked(FuzzReader& in, segue_effect effect) {
    const uint32_t width = readSize(in);
    const uint32_t height = readSize(in);
    uint32_t param1 = 0x5EED5EEDu;
    uint32_t param2 = 0xD00DD00Du;
    const segue_status status = segue_params_default_packed(effect, width, height, &param1, &param2);
    if (segue_effect_describe(effect) == nullptr) {
        if (status != SEGUE_ERROR_UNKNOWN_EFFECT) fail("no effect has packed defaults");
        if (param1 != 0x5EED5EEDu || param2 != 0xD00DD00Du) fail("refused packed defaults wrote param1 or param2");
        return;
    }
    if (status != SEGUE_OK) fail("an effect's packed defaults refused");
    segue_params defaults;
    if (segue_params_default(effect, width, height, &defaults) != SEGUE_OK) fail("an effect's defaults refused");
    uint32_t packed1 = 0;
    uint32_t packed2 = 0;
    // Defaults for some sizes may not fit the packed form, and then the two need not agree; where
    // they do pack, both routes must give the same two words.
    if (segue_params_to_packed(&defaults, &packed1, &packed2) == SEGUE_OK && (packed1 != param1 || packed2 != param2)) {
        fail("defaults that pack are not the packed defaults");
    }
    segue_params unpacked;
    if (segue_params_from_packed(effect, param1, param2, &unpacked) != SEGUE_OK) fail("packed defaults not unpacked");
    uint32_t again1 = 0;
    uint32_t again2 = 0;
    // Holds for every size, even where the plain defaults did not pack: unpacking the words and
    // packing the result must give the same words back.
    if (segue_params_to_packed(&unpacked, &again1, &again2) != SEGUE_OK || again1 != param1 || again2 != param2) {
        fail("packed defaults do not pack again to themselves");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzReader in(data, size);
    const segue_effect effect = readEffect(in);
    segue_params params = readParams(in, effect);
    // One to eight checks run on the same params, so each starts from what the earlier ones set.
    // Every check either returns quietly or traps.
    const uint32_t calls = 1 + in.below(8);
    for (uint32_t i = 0; i < calls; ++i) {
        switch (in.below(5)) {
            case 0: checkSetPosition(in, params); break;
            case 1: checkSet(in, params); break;
            case 2: checkGet(in, params); break;
            case 3: checkToPacked(params); break;
            // Draws an effect of its own and leaves params alone, so the sequence goes on
            // undisturbed.
            default: checkDefaultPacked(in, readEffect(in)); break;
        }
    }
    // Packs whatever state the sequence ended in, so a set made by the last check is also taken
    // through the round trip.
    checkToPacked(params);
    return 0;
}
