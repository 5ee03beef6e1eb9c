// The effects as data, made from each effect's own parameter declarations: the table
// that segue_effect_describe shows, and the named, packed and editors' access to
// segue_params through it.

#include "library/effect_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>

#include "clock/clock.h"
#include "crossfade/crossfade.h"
#include "fade_black/fade_black.h"
#include "flip/flip.h"
#include "ripple/ripple.h"
#include "split/split.h"

namespace segue::library {

namespace {

// A number's digits, made at compile time: the default as a person reads it.
struct DecimalText {
    // The longest value, the lowest int64_t, takes 19 digits and a sign, so 24 characters leave
    // room for the NUL that zero-filling provides.
    char text[24] = {};
};

// Digits come off the low end first, so they are gathered backwards and then copied in reverse:
// -250 gathers "052" and ends as "-250".
constexpr DecimalText decimalText(int64_t value) {
    DecimalText decimal;
    char reversed[24] = {};
    size_t length = 0;
    // Negating the lowest int64_t would overflow as a signed number, and so fail to compile in a
    // constant expression. Subtracting from 0 in unsigned arithmetic gives the right magnitude for
    // it too.
    uint64_t magnitude = value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // The body runs once before the test, so 0 gives "0" rather than an empty text.
    do {
        reversed[length++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    size_t at = 0;
    if (value < 0) decimal.text[at++] = '-';
    while (length > 0) decimal.text[at++] = reversed[--length];
    return decimal;
}

// The pointer returned may lead into digits itself, so digits has to outlive every use of the
// text. The caller passes an element of a static array, never a temporary.
constexpr const char* defaultTextOf(const ParameterDeclaration& declaration, const DecimalText& digits) {
    switch (declaration.defaultSource) {
        case SEGUE_DEFAULT_PICTURE_WIDTH: return "the picture's width";
        case SEGUE_DEFAULT_PICTURE_HEIGHT: return "the picture's height";
        default: return digits.text;
    }
}

// One effect's parameters as the C API shows them, laid out at compile time.
template <const auto& Declarations>
struct ParameterTable {
    static constexpr size_t kCount = std::size(Declarations);

    // Kept as a static array because the default texts in kInfo point into it. A parameter whose
    // default follows the picture gets digits as well, though they go unshown, so that one index
    // serves both arrays.
    static constexpr std::array<DecimalText, kCount> kDefaultDigits = [] {
        std::array<DecimalText, kCount> digits{};
        for (size_t i = 0; i < kCount; ++i) digits[i] = decimalText(Declarations[i].defaultValue);
        return digits;
    }();

    // The public rows hold pointers to the declarations' own strings and to kDefaultDigits, with
    // nothing copied, so they are ready before any code runs.
    static constexpr std::array<segue_parameter_info, kCount> kInfo = [] {
        std::array<segue_parameter_info, kCount> info{};
        for (size_t i = 0; i < kCount; ++i) {
            const ParameterDeclaration& d = Declarations[i];
            // A default that follows the picture has no number of its own.
            const int64_t fixedDefault = d.defaultSource == SEGUE_DEFAULT_VALUE ? d.defaultValue : 0;
            info[i] =
                segue_parameter_info{d.name,     d.meaning, d.unit, fixedDefault, defaultTextOf(d, kDefaultDigits[i]),
                                     d.minValue, d.maxValue};
        }
        return info;
    }();

    // Rows stand in the order of the declarations, as in kInfo, so an index below parameter_count
    // names the same parameter in both.
    static constexpr std::array<segue_parameter_details, kCount> kDetails = [] {
        std::array<segue_parameter_details, kCount> details{};
        for (size_t i = 0; i < kCount; ++i) {
            const ParameterDeclaration& d = Declarations[i];
            // The choices pointer leads into the declaration's own array, which works because d is
            // a reference to the static declaration; with a copy it would dangle. An empty list is
            // shown as nullptr with a count of 0.
            details[i] = segue_parameter_details{d.name,
                                                 d.defaultSource,
                                                 d.editor.scale,
                                                 d.editor.defaultPosition,
                                                 d.editor.meaning,
                                                 d.group.name,
                                                 d.group.meaning,
                                                 d.exceeds,
                                                 d.editor.choices.count > 0 ? d.editor.choices.values.data() : nullptr,
                                                 d.editor.choices.count};
        }
        return details;
    }();

    // An editor's list holds values the parameter takes, smallest first, its default among them.
    static constexpr bool choicesHold() {
        for (const ParameterDeclaration& d : Declarations) {
            const EditorChoices& choices = d.editor.choices;
            // A parameter without a list has nothing to hold the default, so it passes from the
            // start.
            bool hasDefault = choices.count == 0;
            for (size_t i = 0; i < choices.count; ++i) {
                const int64_t value = choices.values[i];
                if (value < d.minValue || value > d.maxValue) return false;
                // Equal neighbours are refused as well, so a list of 100, 200, 200 fails the build
                // just as 200, 100 does.
                if (i > 0 && value <= choices.values[i - 1]) return false;
                hasDefault = hasDefault || value == d.defaultValue;
            }
            if (!hasDefault) return false;
        }
        return true;
    }
    static_assert(choicesHold(), "an editor's choices lie outside the range, out of order, or without the default");
};

// What the library knows of one effect: its table, how its plug-in packs it, and how its
// transition is made.
struct Effect {
    // Its parameter_count is also the bound for declarations and details, which run in the same
    // order.
    segue_effect_info info;
    const ParameterDeclaration* declarations;
    const segue_parameter_details* details;
    const char* packing;
    // Packs the values exactly as they are. When the two numbers cannot carry them, refusal in the
    // result says why and is not nullptr.
    PackedParams (*pack)(const segue_params& params);
    // Packs what packable() makes of the values, for the effects whose Params have that method;
    // for the others it does the same as pack.
    PackedParams (*packNearest)(const segue_params& params);
    // Writes only the fields this effect declares, so the caller clears the rest and sets
    // params.effect itself.
    void (*unpack)(uint32_t param1, uint32_t param2, segue_params& params);
    uint32_t (*duration)(const segue_params& params);
    // The new object belongs to the caller; nullptr means there was no memory for it.
    AnyTransition* (*make)();
};

template <typename Params>
constexpr Params packableOf(const Params& params) {
    // Asked at compile time, so an effect whose packing needs no adjusting can simply leave
    // packable() out.
    if constexpr (requires { params.packable(); }) {
        return params.packable();
    } else {
        return params;
    }
}

template <typename Params, const auto& Declarations>
uint32_t durationOf(const segue_params& params) {
    // An effect with a fixed duration declares kDurationMs, and the params are then not read at
    // all. Any other effect must have a durationMs among its Params, or this does not compile.
    if constexpr (requires { Params::kDurationMs; }) {
        return Params::kDurationMs;
    } else {
        return paramsOf<Params, Declarations>(params).durationMs;
    }
}

// An effect's row: its number, name and description, its transition and the arguments that
// transition is made with; its parameters are the transition's own (Params, kParameters).
template <typename Transition, auto... Arguments>
constexpr Effect effect(segue_effect number, const char* name, const char* description) {
    using Params = typename Transition::Params;
    using Table = ParameterTable<Transition::kParameters>;
    // The lambdas capture nothing, so they turn into plain function pointers and the whole row
    // stays a compile-time constant. Each one knows its Params type, which the callers of the
    // table never need to.
    return Effect{
        segue_effect_info{number, name, description, Table::kCount, Table::kInfo.data()},
        Transition::kParameters,
        Table::kDetails.data(),
        Params::kPacking,
        [](const segue_params& params) { return paramsOf<Params, Transition::kParameters>(params).pack(); },
        [](const segue_params& params) { return packableOf(paramsOf<Params, Transition::kParameters>(params)).pack(); },
        [](uint32_t param1, uint32_t param2, segue_params& params) {
            // The values go back through the same declarations that paramsOf reads them by, so
            // packing and unpacking agree on which field holds what.
            storeParams<Transition::kParameters>(Params::unpack(param1, param2), params);
        },
        durationOf<Params, Transition::kParameters>,
        makeTransitionOf<Transition, Arguments...>,
    };
}

// Two steps are needed: # takes its argument unexpanded, so SEGUE_TEXT_OF alone would put a
// macro's name into the description. Passing through SEGUE_TEXT expands it to its value first.
#define SEGUE_TEXT_OF(value) #value
#define SEGUE_TEXT(value) SEGUE_TEXT_OF(value)

// The flips' one argument is their fill: all bits clear for black, all set for white.
constexpr Effect kEffects[] = {
    effect<FlipTransition, false>(
        SEGUE_EFFECT_FLIP_BLACK, "flip_black",
        "the picture turns like a card about its vertical centre line, in perspective, over black"),
    effect<FlipTransition, true>(
        SEGUE_EFFECT_FLIP_WHITE, "flip_white",
        "the picture turns like a card about its vertical centre line, in perspective, over white"),
    effect<RippleTransition>(SEGUE_EFFECT_RIPPLE, "ripple",
                             "waves spread from the centre of a rectangle while the outgoing picture fades into the "
                             "incoming one (" SEGUE_TEXT(SEGUE_RIPPLE_DURATION_MS) " ms)"),
    effect<ClockTransition>(SEGUE_EFFECT_CLOCK, "clock",
                            "a hand sweeps once round from 12 o'clock, uncovering the incoming picture"),
    effect<SplitTransition>(
        SEGUE_EFFECT_SPLIT, "split",
        "the outgoing picture parts along its centre line over the incoming one, rows nearer the top first"),
    effect<CrossfadeTransition>(SEGUE_EFFECT_CROSSFADE, "crossfade",
                                "the outgoing picture fades into the incoming one"),
    effect<FadeBlackTransition>(SEGUE_EFFECT_FADE_BLACK, "fade_black",
                                "the outgoing picture fades to black, and black into the incoming picture"),
};

// Each row stands at its own number, which segue_effect_describe and the plug-ins index by.
constexpr bool rowsStandAtTheirNumbers() {
    // Putting a row in the middle without renumbering would shift the later ones, and a lookup
    // would then quietly give another effect; this check stops the build instead.
    for (size_t i = 0; i < std::size(kEffects); ++i) {
        if (static_cast<size_t>(kEffects[i].info.effect) != i) return false;
    }
    return true;
}
static_assert(rowsStandAtTheirNumbers(), "a row of kEffects stands away from its segue_effect number");

#undef SEGUE_TEXT
#undef SEGUE_TEXT_OF

// The number may come from a C caller and be no effect at all. Cast to size_t, a negative one
// becomes a huge index, so the single comparison refuses both ends.
const Effect* effectOf(segue_effect number) {
    const auto index = static_cast<size_t>(number);
    return index < std::size(kEffects) ? &kEffects[index] : nullptr;
}

// Names match exactly, case included. The name must be a NUL-terminated string, as strcmp reads it
// unchecked.
const ParameterDeclaration* declarationOf(const Effect& effect, const char* name) {
    for (size_t i = 0; i < effect.info.parameter_count; ++i) {
        if (std::strcmp(effect.declarations[i].name, name) == 0) return &effect.declarations[i];
    }
    return nullptr;
}

// Chooses by the same sources as defaultTextOf; a new source needs a case in both, or the text
// shown and the value written will differ.
int64_t defaultOf(const ParameterDeclaration& declaration, uint32_t width, uint32_t height) {
    switch (declaration.defaultSource) {
        case SEGUE_DEFAULT_PICTURE_WIDTH: return width;
        case SEGUE_DEFAULT_PICTURE_HEIGHT: return height;
        default: return declaration.defaultValue;
    }
}

// An editor's position, already in [0, 1], as the value it stands for.
int64_t valueAtPosition(const ParameterDeclaration& declaration, double position, uint32_t width, uint32_t height) {
    // Rounds down, and position 1 gives the whole size: 0.5 of a width of 1921 is 960, and 1.0 of
    // it is 1921.
    const auto fraction = [position](uint32_t size) { return static_cast<int64_t>(std::floor(position * size)); };
    switch (declaration.editor.scale) {
        case SEGUE_EDITOR_GEOMETRIC: {
            const auto least = static_cast<double>(declaration.minValue);
            const auto most = static_cast<double>(declaration.maxValue);
            // Equal moves of the editor multiply the value by equal factors: from 100 to 10000,
            // position 0.5 gives 100 * 100^0.5 = 1000, where a linear scale would give 5050. The
            // least value must be above 0 for the ratio to exist.
            return std::lround(least * std::pow(most / least, position));
        }
        case SEGUE_EDITOR_FRACTION_OF_WIDTH: return fraction(width);
        case SEGUE_EDITOR_FRACTION_OF_HEIGHT: return fraction(height);
        case SEGUE_EDITOR_FLAG: return position >= 0.5 ? 1 : 0;
        // A scale without a formula here gives the fixed default whatever the position. Hidden
        // parameters do not get this far, as setParameterPosition refuses them.
        default: return declaration.defaultValue;
    }
}

}  // namespace

// The row returned is static: it stays valid for as long as the library is loaded and is not to be
// freed.
const segue_effect_info* describeEffect(segue_effect effect) {
    const Effect* found = effectOf(effect);
    return found != nullptr ? &found->info : nullptr;
}

// The effect is looked up before the index is compared, as the bound is that effect's own
// parameter count.
const segue_parameter_details* describeParameter(segue_effect effect, size_t index) {
    const Effect* found = effectOf(effect);
    return found != nullptr && index < found->info.parameter_count ? &found->details[index] : nullptr;
}

const char* describePacking(segue_effect effect) {
    const Effect* found = effectOf(effect);
    return found != nullptr ? found->packing : nullptr;
}

// As each row stands at its own number, the valid effects are exactly 0 up to this count less one.
size_t effectCount() { return std::size(kEffects); }

// An empty pointer means either an unknown effect or no memory; a caller who must tell them apart
// can ask describeEffect first.
std::unique_ptr<AnyTransition> makeTransition(segue_effect effect) {
    const Effect* found = effectOf(effect);
    return std::unique_ptr<AnyTransition>(found != nullptr ? found->make() : nullptr);
}

// An unknown effect leaves params as they were.
segue_status defaultParams(segue_effect effect, uint32_t width, uint32_t height, segue_params& params) {
    const Effect* found = effectOf(effect);
    if (found == nullptr) return SEGUE_ERROR_UNKNOWN_EFFECT;
    // Clears the fields this effect does not declare, so nothing from an earlier use of params
    // lingers in them.
    params = segue_params{};
    params.effect = effect;
    for (size_t i = 0; i < found->info.parameter_count; ++i) {
        const ParameterDeclaration& declaration = found->declarations[i];
        declaration.field.write(params, defaultOf(declaration, width, height));
    }
    return SEGUE_OK;
}

segue_status paramsFromPacked(segue_effect effect, uint32_t param1, uint32_t param2, segue_params& params) {
    const Effect* found = effectOf(effect);
    if (found == nullptr) return SEGUE_ERROR_UNKNOWN_EFFECT;
    params = segue_params{};
    params.effect = effect;
    found->unpack(param1, param2, params);
    return SEGUE_OK;
}

// param1 and param2 are written only on success. A caller told SEGUE_ERROR_NOT_PACKABLE can get
// the reason from packingRefusal with the same params.
segue_status paramsToPacked(const segue_params& params, uint32_t& param1, uint32_t& param2) {
    const Effect* found = effectOf(params.effect);
    if (found == nullptr) return SEGUE_ERROR_UNKNOWN_EFFECT;
    const PackedParams packed = found->pack(params);
    if (packed.refusal != nullptr) return SEGUE_ERROR_NOT_PACKABLE;
    param1 = packed.param1;
    param2 = packed.param2;
    return SEGUE_OK;
}

// nullptr comes back both for params that pack and for an unknown effect, so it is not by itself a
// sign that paramsToPacked will succeed.
const char* packingRefusal(const segue_params& params) {
    const Effect* found = effectOf(params.effect);
    return found != nullptr ? found->pack(params).refusal : nullptr;
}

// Goes through packNearest, unlike paramsToPacked, so defaults that follow the picture are first
// brought to what packable() gives and no SEGUE_ERROR_NOT_PACKABLE arises here.
segue_status defaultPacked(segue_effect effect, uint32_t width, uint32_t height, uint32_t& param1, uint32_t& param2) {
    segue_params params;
    const segue_status status = defaultParams(effect, width, height, params);
    if (status != SEGUE_OK) return status;
    // effectOf cannot give nullptr at this point, since defaultParams has already returned for an
    // unknown effect.
    const PackedParams packed = effectOf(effect)->packNearest(params);
    param1 = packed.param1;
    param2 = packed.param2;
    return SEGUE_OK;
}

segue_status durationOf(const segue_params& params, uint32_t& durationMs) {
    const Effect* found = effectOf(params.effect);
    if (found == nullptr) return SEGUE_ERROR_UNKNOWN_EFFECT;
    durationMs = found->duration(params);
    return SEGUE_OK;
}

// Every check comes before the write, so a refused call leaves params unchanged. Both ends of the
// range are allowed, and a value outside is refused rather than moved to the nearest end.
segue_status setParameter(segue_params& params, const char* name, int64_t value) {
    const Effect* found = effectOf(params.effect);
    if (found == nullptr) return SEGUE_ERROR_UNKNOWN_EFFECT;
    const ParameterDeclaration* declaration = declarationOf(*found, name);
    if (declaration == nullptr) return SEGUE_ERROR_UNKNOWN_PARAMETER;
    if (value < declaration->minValue || value > declaration->maxValue) return SEGUE_ERROR_PARAMETER_RANGE;
    declaration->field.write(params, value);
    return SEGUE_OK;
}

segue_status getParameter(const segue_params& params, const char* name, int64_t& value) {
    const Effect* found = effectOf(params.effect);
    if (found == nullptr) return SEGUE_ERROR_UNKNOWN_EFFECT;
    const ParameterDeclaration* declaration = declarationOf(*found, name);
    if (declaration == nullptr) return SEGUE_ERROR_UNKNOWN_PARAMETER;
    value = declaration->field.read(params);
    return SEGUE_OK;
}

// Differs from setParameter in that a position outside [0, 1] is brought to the nearer end instead
// of being refused.
segue_status setParameterPosition(segue_params& params, const char* name, double position, uint32_t width,
                                  uint32_t height) {
    const Effect* found = effectOf(params.effect);
    if (found == nullptr) return SEGUE_ERROR_UNKNOWN_EFFECT;
    const ParameterDeclaration* declaration = declarationOf(*found, name);
    if (declaration == nullptr || declaration->editor.scale == SEGUE_EDITOR_HIDDEN) {
        return SEGUE_ERROR_UNKNOWN_PARAMETER;
    }
    // NaN has to be caught on its own: its comparisons are all false, so clamp would hand it
    // straight on, and turning it into a whole number later is undefined.
    const double inUnitRange = std::isnan(position) ? 0.0 : std::clamp(position, 0.0, 1.0);
    const int64_t value = valueAtPosition(*declaration, inUnitRange, width, height);
    // A position can still land outside the parameter's range: with a least value of 1, position 0
    // of any width gives 0, which is written as 1.
    declaration->field.write(params, std::clamp(value, declaration->minValue, declaration->maxValue));
    return SEGUE_OK;
}

}  // namespace segue::library
