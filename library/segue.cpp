// libsegue's C API: the effects as data, their parameters, and transition objects that
// draw the frame at a time into a caller's buffers through the plug-ins' own frame code.

#include "segue/segue.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "common/surfaces.h"
#include "library/any_transition.h"
#include "library/easing.h"
#include "library/effect_table.h"
#include "library/frame_threads.h"

namespace {

using segue::EffectSurfaces;
using segue::SurfaceFault;
using segue::SurfaceInfo;
using segue::SurfaceSnapshot;
using segue::library::AnyTransition;

SurfaceInfo bufferInfo(const segue_format& format, const void* pixels) {
    SurfaceInfo info;
    info.lpSurface = const_cast<void*>(pixels);
    info.lPitch = static_cast<int32_t>(format.pitch);
    info.dwWidth = format.width;
    info.dwHeight = format.height;
    info.dwRGBBitCount = format.bits_per_pixel;
    return info;
}

SurfaceSnapshot snapshotOf(const segue_format& format, const void* from, const void* to, void* work) {
    return SurfaceSnapshot{bufferInfo(format, to), bufferInfo(format, from), bufferInfo(format, work)};
}

// What a format must be before any buffer is seen. The buffers themselves are judged at
// each frame by the frame's own decision.
segue_status checkFormat(const segue_format& format) {
    if (format.bits_per_pixel != 16 && format.bits_per_pixel != 32) return SEGUE_ERROR_BITS_PER_PIXEL;
    // The frame rounds a pitch down to a multiple of 4; here that would walk the rows at
    // a stride other than the caller's.
    if (format.pitch % 4 != 0 || format.pitch > static_cast<uint32_t>(INT32_MAX)) return SEGUE_ERROR_PITCH;
    if (static_cast<uint64_t>(format.width) * (format.bits_per_pixel / 8) > format.pitch) return SEGUE_ERROR_PITCH;
    if (format.height > static_cast<uint32_t>(INT32_MAX)) return SEGUE_ERROR_SIZE;
    return SEGUE_OK;
}

segue_status statusOf(SurfaceFault fault) {
    switch (fault) {
        case SurfaceFault::kNone: return SEGUE_OK;
        case SurfaceFault::kBitCount: return SEGUE_ERROR_BITS_PER_PIXEL;
        case SurfaceFault::kTooTall: return SEGUE_ERROR_SIZE;
        case SurfaceFault::kPitch:
        case SurfaceFault::kSmallPicture: return SEGUE_ERROR_PITCH;
        case SurfaceFault::kNullPixels:
        case SurfaceFault::kOverlap: break;
    }
    return SEGUE_ERROR_BUFFERS;
}

// Each row's pixels of one buffer into another of the same format; padding untouched.
void copyPicture(const segue_format& format, const void* source, void* target) {
    const size_t rowBytes = static_cast<size_t>(format.width) * (format.bits_per_pixel / 8);
    const auto* sourceBytes = static_cast<const uint8_t*>(source);
    auto* targetBytes = static_cast<uint8_t*>(target);
    for (uint32_t y = 0; y < format.height; ++y) {
        const size_t offset = static_cast<size_t>(y) * format.pitch;
        std::memcpy(targetBytes + offset, sourceBytes + offset, rowBytes);
    }
}

}  // namespace

struct segue_transition {
    segue_transition(std::unique_ptr<AnyTransition> made, const segue_format& format)
        : format(format),
          transition(std::move(made)),
          surfaces(snapshotOf(format, nullptr, nullptr, nullptr), transition->usesRowTables()) {}

    segue_format format;
    std::unique_ptr<AnyTransition> transition;
    EffectSurfaces surfaces;
    uint32_t durationMs = 0;
    // The buffers the surfaces were last bound to, and the time of the last frame drawn.
    const void* boundFrom = nullptr;
    const void* boundTo = nullptr;
    void* boundWork = nullptr;
    bool drewAFrame = false;
    uint32_t lastElapsedMs = 0;  // eased, as drawn
    // Which frame each caller's time shows.
    segue::library::Easing easing;
    bool finished = false;
    // What the frames on their own need beyond prepare (the clock's marks), had when the
    // transition is made, so that drawing allocates nothing. Where it cannot be had they
    // are drawn all the same, another way.
    void reserveForFramesAlone() { transition->reserveForFramesAlone(surfaces.context()); }

    // Draws each frame in as many shares as there are threads: the caller's and the
    // workers'. Last, so that the workers are joined before anything else goes.
    segue::library::FrameThreads threads;

    // What each share needs of its own, had before any frame is drawn in that many shares.
    void reserveShares(uint32_t shares) { transition->reserveShares(shares); }

    // Binds the frame to the caller's buffers, taking the frame's decision on them afresh
    // whenever they change. The row tables were reserved when the transition was made.
    segue_status bind(const void* from, const void* to, void* work) {
        if (from == boundFrom && to == boundTo && work == boundWork && surfaces.drawable()) return SEGUE_OK;
        const SurfaceSnapshot snapshot = snapshotOf(format, from, to, work);
        surfaces.rebind(snapshot);
        if (!surfaces.drawable()) {
            boundFrom = boundTo = nullptr;
            boundWork = nullptr;
            const segue_status status = statusOf(segue::surfaceFault(snapshot));
            return status == SEGUE_OK ? SEGUE_ERROR_OUT_OF_MEMORY : status;
        }
        surfaces.fillRowTables();
        boundFrom = from;
        boundTo = to;
        boundWork = work;
        return SEGUE_OK;
    }
};

namespace {

// Each status's name as segue.h spells it and its message, in the enum's order: the one
// list of the statuses, from which every adapter takes their names.
struct StatusText {
    segue_status status;
    const char* name;
    const char* message;
};
// clang-format off
#define SEGUE_STATUS_TEXT(constant, message) StatusText{constant, #constant, message}
// clang-format on
constexpr StatusText kStatusTexts[] = {
    SEGUE_STATUS_TEXT(SEGUE_OK, "no error"),
    SEGUE_STATUS_TEXT(SEGUE_ERROR_NULL_ARGUMENT, "a required pointer argument is NULL"),
    SEGUE_STATUS_TEXT(SEGUE_ERROR_UNKNOWN_EFFECT, "no effect has that name or number"),
    SEGUE_STATUS_TEXT(SEGUE_ERROR_UNKNOWN_PARAMETER, "the effect has no parameter of that name"),
    SEGUE_STATUS_TEXT(SEGUE_ERROR_PARAMETER_RANGE, "the parameter's value is outside its valid range"),
    SEGUE_STATUS_TEXT(SEGUE_ERROR_BITS_PER_PIXEL, "bits per pixel must be 16 or 32"),
    SEGUE_STATUS_TEXT(SEGUE_ERROR_PITCH, "the pitch must be a multiple of 4 and hold a whole row"),
    SEGUE_STATUS_TEXT(SEGUE_ERROR_SIZE, "the picture has more rows than this effect can draw"),
    SEGUE_STATUS_TEXT(SEGUE_ERROR_BUFFERS, "a buffer is NULL, or the work buffer overlaps a picture"),
    SEGUE_STATUS_TEXT(SEGUE_ERROR_TIME_ORDER, "frames must be drawn in increasing time"),
    SEGUE_STATUS_TEXT(SEGUE_ERROR_OUT_OF_MEMORY, "out of memory"),
    SEGUE_STATUS_TEXT(SEGUE_ERROR_FINISHED, "the transition is finished: no in-order frame after the finish"),
    SEGUE_STATUS_TEXT(SEGUE_ERROR_THREADS, "the threads to draw with could not be started"),
    SEGUE_STATUS_TEXT(SEGUE_ERROR_NOT_PACKABLE,
                      "a parameter's value cannot be carried by a plug-in's param1 and param2"),
    SEGUE_STATUS_TEXT(SEGUE_ERROR_EASING,
                      "not a timing curve that is taken: a CSS easing function that never goes back in time"),
};
#undef SEGUE_STATUS_TEXT

constexpr bool statusesInTurn() {
    for (size_t i = 0; i < std::size(kStatusTexts); ++i) {
        if (kStatusTexts[i].status != static_cast<segue_status>(i)) return false;
    }
    return true;
}
static_assert(statusesInTurn() && std::size(kStatusTexts) == SEGUE_ERROR_EASING + 1,
              "every status from SEGUE_OK to the last, in turn, has its name and message");

const StatusText* statusText(int status) {
    return status >= 0 && static_cast<size_t>(status) < std::size(kStatusTexts) ? &kStatusTexts[status] : nullptr;
}

}  // namespace

extern "C" {

const char* segue_version(void) {
#define SEGUE_STRINGIFY_(x) #x
#define SEGUE_STRINGIFY(x) SEGUE_STRINGIFY_(x)
    return SEGUE_STRINGIFY(SEGUE_VERSION_MAJOR) "." SEGUE_STRINGIFY(SEGUE_VERSION_MINOR) "." SEGUE_STRINGIFY(
        SEGUE_VERSION_PATCH);
}

const char* segue_status_message(segue_status status) {
    const StatusText* text = statusText(static_cast<int>(status));
    return text != nullptr ? text->message : "unknown status";
}

int segue_status_count(void) { return static_cast<int>(std::size(kStatusTexts)); }

const char* segue_status_name(int status) {
    const StatusText* text = statusText(status);
    return text != nullptr ? text->name : nullptr;
}

size_t segue_effect_count(void) { return segue::library::effectCount(); }

const segue_effect_info* segue_effect_describe(segue_effect effect) { return segue::library::describeEffect(effect); }

segue_status segue_effect_find(const char* name, segue_effect* effect) {
    if (name == nullptr || effect == nullptr) return SEGUE_ERROR_NULL_ARGUMENT;
    for (size_t i = 0; i < segue::library::effectCount(); ++i) {
        const segue_effect_info* info = segue::library::describeEffect(static_cast<segue_effect>(i));
        if (std::strcmp(info->name, name) == 0) {
            *effect = info->effect;
            return SEGUE_OK;
        }
    }
    return SEGUE_ERROR_UNKNOWN_EFFECT;
}

segue_status segue_params_default(segue_effect effect, uint32_t width, uint32_t height, segue_params* params) {
    if (params == nullptr) return SEGUE_ERROR_NULL_ARGUMENT;
    return segue::library::defaultParams(effect, width, height, *params);
}

segue_status segue_params_from_packed(segue_effect effect, uint32_t param1, uint32_t param2, segue_params* params) {
    if (params == nullptr) return SEGUE_ERROR_NULL_ARGUMENT;
    if (segue::library::describeEffect(effect) == nullptr) return SEGUE_ERROR_UNKNOWN_EFFECT;
    return segue::library::paramsFromPacked(effect, param1, param2, *params);
}

segue_status segue_params_set(segue_params* params, const char* name, int64_t value) {
    if (params == nullptr || name == nullptr) return SEGUE_ERROR_NULL_ARGUMENT;
    return segue::library::setParameter(*params, name, value);
}

segue_status segue_params_get(const segue_params* params, const char* name, int64_t* value) {
    if (params == nullptr || name == nullptr || value == nullptr) return SEGUE_ERROR_NULL_ARGUMENT;
    return segue::library::getParameter(*params, name, *value);
}

segue_status segue_params_set_position(segue_params* params, const char* name, double position, uint32_t width,
                                       uint32_t height) {
    if (params == nullptr || name == nullptr) return SEGUE_ERROR_NULL_ARGUMENT;
    return segue::library::setParameterPosition(*params, name, position, width, height);
}

segue_status segue_params_to_packed(const segue_params* params, uint32_t* param1, uint32_t* param2) {
    if (params == nullptr || param1 == nullptr || param2 == nullptr) return SEGUE_ERROR_NULL_ARGUMENT;
    return segue::library::paramsToPacked(*params, *param1, *param2);
}

const char* segue_params_packing_refusal(const segue_params* params) {
    return params != nullptr ? segue::library::packingRefusal(*params) : nullptr;
}

segue_status segue_params_default_packed(segue_effect effect, uint32_t width, uint32_t height, uint32_t* param1,
                                         uint32_t* param2) {
    if (param1 == nullptr || param2 == nullptr) return SEGUE_ERROR_NULL_ARGUMENT;
    return segue::library::defaultPacked(effect, width, height, *param1, *param2);
}

segue_status segue_params_duration(const segue_params* params, uint32_t* duration_ms) {
    if (params == nullptr || duration_ms == nullptr) return SEGUE_ERROR_NULL_ARGUMENT;
    return segue::library::durationOf(*params, *duration_ms);
}

const segue_parameter_details* segue_effect_parameter_details(segue_effect effect, size_t index) {
    return segue::library::describeParameter(effect, index);
}

const char* segue_effect_packing(segue_effect effect) { return segue::library::describePacking(effect); }

segue_status segue_transition_create(const segue_params* params, const segue_format* format,
                                     segue_transition** transition) {
    if (params == nullptr || format == nullptr || transition == nullptr) return SEGUE_ERROR_NULL_ARGUMENT;
    *transition = nullptr;
    if (segue::library::describeEffect(params->effect) == nullptr) return SEGUE_ERROR_UNKNOWN_EFFECT;
    const segue_status formatStatus = checkFormat(*format);
    if (formatStatus != SEGUE_OK) return formatStatus;
    std::unique_ptr<AnyTransition> effectTransition = segue::library::makeTransition(params->effect);
    if (effectTransition == nullptr) return SEGUE_ERROR_OUT_OF_MEMORY;
    segue_transition* made = new (std::nothrow) segue_transition(std::move(effectTransition), *format);
    if (made == nullptr) return SEGUE_ERROR_OUT_OF_MEMORY;
    if (!made->surfaces.reserveRowTables(format->height)) {
        delete made;
        return format->height > segue::kMaxTableRows ? SEGUE_ERROR_SIZE : SEGUE_ERROR_OUT_OF_MEMORY;
    }
    // prepare sees the format alone: what it works out per call depends on the size,
    // never on where the buffers lie.
    made->transition->prepare(made->surfaces.context(), *params);
    made->reserveForFramesAlone();
    made->durationMs = made->transition->duration(made->surfaces.context());
    *transition = made;
    return SEGUE_OK;
}

void segue_transition_destroy(segue_transition* transition) { delete transition; }

segue_status segue_transition_set_threads(segue_transition* transition, uint32_t threads) {
    if (transition == nullptr) return SEGUE_ERROR_NULL_ARGUMENT;
    if (threads > SEGUE_MAX_THREADS) return SEGUE_ERROR_PARAMETER_RANGE;
    const uint32_t shares = std::max(threads, 1u);
    if (!transition->threads.start(shares - 1)) {
        transition->reserveShares(1);
        return SEGUE_ERROR_THREADS;
    }
    transition->reserveShares(shares);
    return SEGUE_OK;
}

uint32_t segue_transition_duration_ms(const segue_transition* transition) {
    return transition == nullptr ? 0 : transition->durationMs;
}

segue_status segue_transition_draw(segue_transition* transition, uint32_t elapsed_ms, const void* from, const void* to,
                                   void* work) {
    if (transition == nullptr) return SEGUE_ERROR_NULL_ARGUMENT;
    if (transition->finished) return SEGUE_ERROR_FINISHED;
    const uint32_t eased = segue::library::easedMs(transition->easing, transition->durationMs, elapsed_ms);
    if (transition->drewAFrame && eased < transition->lastElapsedMs) return SEGUE_ERROR_TIME_ORDER;
    const segue_status bound = transition->bind(from, to, work);
    if (bound != SEGUE_OK) return bound;
    // Every frame of a transition that lasts no time lies past its end, and a CGEffect
    // call of it draws none.
    if (transition->durationMs == 0) return SEGUE_OK;
    transition->transition->renderFrame(transition->surfaces.context(), eased, transition->threads);
    transition->drewAFrame = true;
    transition->lastElapsedMs = eased;
    return SEGUE_OK;
}

segue_status segue_transition_finish(segue_transition* transition, const void* to, void* work) {
    if (transition == nullptr) return SEGUE_ERROR_NULL_ARGUMENT;
    const segue_format& format = transition->format;
    // The same decision as a frame's, with the incoming picture in the outgoing one's place.
    const SurfaceSnapshot snapshot = snapshotOf(format, to, to, work);
    const SurfaceFault fault = segue::surfaceFault(snapshot);
    if (fault != SurfaceFault::kNone) return statusOf(fault);
    copyPicture(format, to, work);
    transition->finished = true;
    return SEGUE_OK;
}

segue_status segue_transition_set_easing(segue_transition* transition, const char* curve) {
    if (transition == nullptr) return SEGUE_ERROR_NULL_ARGUMENT;
    const char* problem = nullptr;
    segue::library::Easing easing;
    const segue_status status = segue::library::parseEasing(curve, easing, problem);
    if (status == SEGUE_OK) transition->easing = easing;
    return status;
}

size_t segue_transition_easing(const segue_transition* transition, char* text, size_t size) {
    if (transition == nullptr) {
        if (text != nullptr && size > 0) *text = '\0';
        return 0;
    }
    return segue::library::spellEasing(transition->easing, text, text != nullptr ? size : 0);
}

size_t segue_easing_count(void) { return segue::library::namedEasingCount(); }

const char* segue_easing_name(size_t index) { return segue::library::namedEasing(index); }

segue_status segue_easing_time(const char* curve, uint32_t duration_ms, uint32_t t, uint32_t* eased_ms) {
    if (eased_ms == nullptr) return SEGUE_ERROR_NULL_ARGUMENT;
    const char* problem = nullptr;
    segue::library::Easing easing;
    const segue_status status = segue::library::parseEasing(curve, easing, problem);
    if (status != SEGUE_OK) return status;
    *eased_ms = segue::library::easedMs(easing, duration_ms, t);
    return SEGUE_OK;
}

const char* segue_easing_problem(const char* curve) {
    const char* problem = nullptr;
    segue::library::Easing easing;
    segue::library::parseEasing(curve, easing, problem);
    return problem;
}

segue_status segue_transition_draw_alone(segue_transition* transition, uint32_t elapsed_ms, const void* from,
                                         const void* to, void* out) {
    if (transition == nullptr) return SEGUE_ERROR_NULL_ARGUMENT;
    // The same decision on the buffers as an in-order frame's, out in the work buffer's
    // place; what the in-order frames carry along lives in the transition, not there.
    const segue_status bound = transition->bind(from, to, out);
    if (bound != SEGUE_OK) return bound;
    const uint32_t eased = segue::library::easedMs(transition->easing, transition->durationMs, elapsed_ms);
    if (eased >= transition->durationMs) {
        copyPicture(transition->format, to, out);
        return SEGUE_OK;
    }
    transition->transition->renderFrameAlone(transition->surfaces.context(), eased, transition->threads);
    return SEGUE_OK;
}

}  // extern "C"
