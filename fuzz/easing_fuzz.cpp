// Timing curves from any text, eased at any durations and times: what segue_easing_problem
// says of a text is what segue_transition_set_easing and segue_easing_time do with it; a
// curve taken never goes back in time and, up to the duration, stays inside it; a curve
// refused leaves the transition's as it was; and the curve's spelling reads back as the
// same curve.
//
// An input is the curve's text, up to its first NUL byte, then the fuzzer's numbers.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "segue/segue.h"

namespace {

using segue::fuzz::fail;

// One transition for every case, its curve set afresh by each: making one costs more than
// the case itself.
segue_transition* sharedTransition() {
    static segue_transition* transition = [] {
        segue_params params;
        segue_transition* made = nullptr;
        const segue_format format{1, 1, 32, 4};
        if (segue_params_default(SEGUE_EFFECT_FLIP_BLACK, 1, 1, &params) != SEGUE_OK ||
            segue_transition_create(&params, &format, &made) != SEGUE_OK) {
            fail("a 1x1 transition refused");
        }
        return made;
    }();
    return transition;
}

std::string spellingOf(const segue_transition* transition) {
    const size_t length = segue_transition_easing(transition, nullptr, 0);
    std::string text(length + 1, '\0');
    if (segue_transition_easing(transition, text.data(), text.size()) != length) fail("a spelling's length changed");
    text.resize(length);
    return text;
}

// The times to ease: the ends and their neighbours, then the fuzzer's, in order.
std::vector<uint32_t> readTimes(segue::fuzz::FuzzReader& in, uint32_t duration) {
    std::vector<uint32_t> times{0, 1, duration - 1, duration, duration + 1, 0xFFFFFFFFu};
    const uint32_t more = in.below(8);
    for (uint32_t i = 0; i < more; ++i) times.push_back(in.flag() ? in.below(duration + 2) : in.u32());
    std::sort(times.begin(), times.end());
    return times;
}

// A function's name and its parenthesis make one token: in a curve taken, every '(' ends
// a name.
bool parenthesesEndNames(const std::string& text) {
    for (size_t at = text.find('('); at != std::string::npos; at = text.find('(', at + 1)) {
        if (at == 0) return false;
        const unsigned char before = static_cast<unsigned char>(text[at - 1]);
        if (!(std::isalnum(before) || before == '-')) return false;
    }
    return true;
}

// e(t) of a curve taken, at every time, against its promises.
std::vector<uint32_t> checkEasedTimes(const char* curve, uint32_t duration, const std::vector<uint32_t>& times) {
    std::vector<uint32_t> eased;
    for (const uint32_t t : times) {
        uint32_t e = 0;
        if (segue_easing_time(curve, duration, t, &e) != SEGUE_OK) fail("a curve taken does not ease");
        if (t <= duration && e > duration) fail("an eased time beyond the duration");
        if (!eased.empty() && e < eased.back()) fail("an eased time goes back as time grows");
        eased.push_back(e);
    }
    return eased;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace segue;
    const auto* textEnd = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t textSize = textEnd != nullptr ? static_cast<size_t>(textEnd - data) : size;
    const std::string text(reinterpret_cast<const char*>(data), textSize);
    const size_t rest = textEnd != nullptr ? size - textSize - 1 : 0;
    fuzz::FuzzReader in(data + (size - rest), rest);

    const uint32_t duration = fuzz::readDuration(in);
    const std::vector<uint32_t> times = readTimes(in, duration);
    const char* problem = segue_easing_problem(text.c_str());
    const bool taken = problem == nullptr;
    if (taken && !parenthesesEndNames(text)) fail("a curve taken with a space between a name and its parenthesis");

    // The transition's curve before: one of the named ones.
    segue_transition* transition = sharedTransition();
    const char* before = segue_easing_name(in.below(static_cast<uint32_t>(segue_easing_count())));
    if (segue_transition_set_easing(transition, before) != SEGUE_OK) fail("a named curve refused");
    const std::string spelledBefore = spellingOf(transition);

    const segue_status set = segue_transition_set_easing(transition, text.c_str());
    if (!taken) {
        if (set != SEGUE_ERROR_EASING) fail("a curve with a problem is not refused as no easing");
        if (spellingOf(transition) != spelledBefore) fail("a refused curve changed the transition's");
        uint32_t untouched = 0x5EED5EEDu;
        if (segue_easing_time(text.c_str(), duration, times.back(), &untouched) != SEGUE_ERROR_EASING) {
            fail("a curve with a problem eases");
        }
        return 0;
    }
    if (set != SEGUE_OK) fail("a curve without a problem refused");

    const std::vector<uint32_t> eased = checkEasedTimes(text.c_str(), duration, times);
    const std::string spelling = spellingOf(transition);
    const bool linear = spelling == "linear";
    uint32_t atTheEnd = 0;
    if (segue_easing_time(text.c_str(), duration, duration, &atTheEnd) != SEGUE_OK) fail("a curve taken does not ease");
    for (size_t i = 0; i < times.size(); ++i) {
        // Linear passes every time through, late ones included; any other curve has D = 0
        // show the start and a late time show what the duration shows.
        if (linear && eased[i] != times[i]) fail("linear moved a time");
        if (!linear && duration == 0 && eased[i] != 0) fail("a curve of no duration eased past 0");
        if (!linear && times[i] >= duration && eased[i] != atTheEnd) fail("a late time is not eased as the end");
    }

    // The spelling is a curve taken that eases alike, and is cut, NUL-ended, to any room.
    if (segue_easing_problem(spelling.c_str()) != nullptr) fail("a curve's spelling is refused");
    if (checkEasedTimes(spelling.c_str(), duration, times) != eased) fail("a curve's spelling eases otherwise");
    char room[16];
    const size_t roomSize = in.below(sizeof room + 1);
    std::memset(room, 0x7F, sizeof room);
    if (segue_transition_easing(transition, room, roomSize) != spelling.size()) fail("a cut spelling's length");
    if (roomSize > 0 && spelling.compare(0, std::strlen(room), room) != 0) fail("a cut spelling is not its start");
    for (size_t i = roomSize; i < sizeof room; ++i) {
        if (room[i] != 0x7F) fail("a spelling written past its room");
    }
    return 0;
}
