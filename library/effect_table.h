#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "library/any_transition.h"
#include "segue/segue.h"

namespace segue::library {

size_t effectCount();
// nullptr for a number that is no effect.
const segue_effect_info* describeEffect(segue_effect effect);
// nullptr for an effect or index that is none.
const segue_parameter_details* describeParameter(segue_effect effect, size_t index);
const char* describePacking(segue_effect effect);

segue_status defaultParams(segue_effect effect, uint32_t width, uint32_t height, segue_params& params);
// What a CGEffect call of the effect's plug-in asks for, through the very unpacking the
// plug-in's frame runs.
segue_status paramsFromPacked(segue_effect effect, uint32_t param1, uint32_t param2, segue_params& params);
segue_status paramsToPacked(const segue_params& params, uint32_t& param1, uint32_t& param2);
// Why params do not pack, naming the parameter; nullptr when they do.
const char* packingRefusal(const segue_params& params);
// The defaults packed, each cut to what the packed form holds.
segue_status defaultPacked(segue_effect effect, uint32_t width, uint32_t height, uint32_t& param1, uint32_t& param2);
segue_status durationOf(const segue_params& params, uint32_t& durationMs);
segue_status setParameter(segue_params& params, const char* name, int64_t value);
segue_status getParameter(const segue_params& params, const char* name, int64_t& value);
segue_status setParameterPosition(segue_params& params, const char* name, double position, uint32_t width,
                                  uint32_t height);

// The effect's transition, made as its row says, not yet prepared; nullptr for a number
// that is no effect or when the memory cannot be had.
std::unique_ptr<AnyTransition> makeTransition(segue_effect effect);

}  // namespace segue::library
