/*
 * Wraps the library's transition handle so that a failed status becomes an exception. The
 * constructor makes the handle from parameters and a surface layout; drawing, finishing and the
 * settings then all work on that one handle until its unique_ptr destroys it. A refused creation
 * is a UsageError, a failed draw a runtime_error.
 */
#include "tools/segue/effects/transition.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "tools/segue/base/errors.h"
#include "tools/segue/effects/easing.h"

namespace segue {

uint32_t threadsPerProcessor() {
    // hardware_concurrency() may return 0 when the processor count is not known; the clamp makes
    // that 1.
    return std::clamp<uint32_t>(std::thread::hardware_concurrency(), 1, SEGUE_MAX_THREADS);
}

Transition::Transition(const segue_params& params, const segue_format& format) {
    segue_transition* made = nullptr;
    const segue_status status = segue_transition_create(&params, &format, &made);
    if (status != SEGUE_OK) {
        throw UsageError(std::string(segue_effect_describe(params.effect)->name) + " at " +
                         std::to_string(format.width) + "x" + std::to_string(format.height) + ": " +
                         segue_status_message(status));
    }
    // Reached only after a successful create, so handle_ never takes over the result of a failed
    // one.
    handle_.reset(made);
}

void Transition::draw(uint32_t elapsedMs, const void* from, const void* to, void* work) {
    const segue_status status = segue_transition_draw(handle_.get(), elapsedMs, from, to, work);
    if (status != SEGUE_OK) throw std::runtime_error(segue_status_message(status));
}

void Transition::drawAlone(uint32_t elapsedMs, const void* from, const void* to, void* out) {
    const segue_status status = segue_transition_draw_alone(handle_.get(), elapsedMs, from, to, out);
    if (status != SEGUE_OK) throw std::runtime_error(segue_status_message(status));
}

void Transition::setThreads(uint32_t threads) {
    const segue_status status = segue_transition_set_threads(handle_.get(), threads);
    if (status != SEGUE_OK) {
        throw std::runtime_error("--threads " + std::to_string(threads) + ": " + segue_status_message(status));
    }
}

void Transition::setEasing(const std::string& curve) {
    const segue_status status = segue_transition_set_easing(handle_.get(), curve.empty() ? nullptr : curve.c_str());
    // checkEasing() gets the first chance to throw, with what is wrong in the curve; if it
    // returns, the next line still throws with the library's message.
    if (status == SEGUE_ERROR_EASING) checkEasing(curve);
    if (status != SEGUE_OK) throw std::runtime_error("--easing " + curve + ": " + segue_status_message(status));
}

void Transition::finish(const void* to, void* work) {
    const segue_status status = segue_transition_finish(handle_.get(), to, work);
    if (status != SEGUE_OK) throw std::runtime_error(segue_status_message(status));
}

}  // namespace segue
