// Every effect's frei0r plug-in, as a host may drive it: instances of any size (none, one
// pixel, odd, large within a memory budget, wider than any pitch holds), every parameter
// set to any double (NaN, infinities, negatives, past 1), frames drawn at any time into
// buffers of exactly width * height pixels that end at a page the process may not touch,
// the rest of their pages poisoned. Nothing is read or written outside them, the pictures
// stay as they were, and the values read back are what a frei0r value may be.
//
// Each effect's mixer is built in here under names of its own (fuzz/CMakeLists.txt); the
// effect is picked from the library's table, so an effect without its plug-in stops the
// fuzzer.
extern "C" {
#include <frei0r.h>
}

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "segue/segue.h"

namespace {

using segue::fuzz::fail;
using segue::fuzz::FuzzReader;

struct Plugin {
    decltype(&f0r_init) init;
    decltype(&f0r_get_plugin_info) pluginInfo;
    decltype(&f0r_get_param_info) paramInfo;
    decltype(&f0r_construct) construct;
    decltype(&f0r_destruct) destruct;
    decltype(&f0r_set_param_value) setValue;
    decltype(&f0r_get_param_value) getValue;
    decltype(&f0r_update) update;
    decltype(&f0r_update2) update2;
};

}  // namespace

// The plug-ins, one for each effect the build makes a frei0r plug-in of.
#define SEGUE_FUZZ_FREI0R_PLUGIN(effect)                                                \
    extern "C" decltype(f0r_init) segue_fuzz_##effect##_f0r_init;                       \
    extern "C" decltype(f0r_get_plugin_info) segue_fuzz_##effect##_f0r_get_plugin_info; \
    extern "C" decltype(f0r_get_param_info) segue_fuzz_##effect##_f0r_get_param_info;   \
    extern "C" decltype(f0r_construct) segue_fuzz_##effect##_f0r_construct;             \
    extern "C" decltype(f0r_destruct) segue_fuzz_##effect##_f0r_destruct;               \
    extern "C" decltype(f0r_set_param_value) segue_fuzz_##effect##_f0r_set_param_value; \
    extern "C" decltype(f0r_get_param_value) segue_fuzz_##effect##_f0r_get_param_value; \
    extern "C" decltype(f0r_update) segue_fuzz_##effect##_f0r_update;                   \
    extern "C" decltype(f0r_update2) segue_fuzz_##effect##_f0r_update2;
#include "frei0r_fuzz_plugins.inc"
#undef SEGUE_FUZZ_FREI0R_PLUGIN

namespace {

#define SEGUE_FUZZ_FREI0R_PLUGIN(effect)              \
    Plugin{segue_fuzz_##effect##_f0r_init,            \
           segue_fuzz_##effect##_f0r_get_plugin_info, \
           segue_fuzz_##effect##_f0r_get_param_info,  \
           segue_fuzz_##effect##_f0r_construct,       \
           segue_fuzz_##effect##_f0r_destruct,        \
           segue_fuzz_##effect##_f0r_set_param_value, \
           segue_fuzz_##effect##_f0r_get_param_value, \
           segue_fuzz_##effect##_f0r_update,          \
           segue_fuzz_##effect##_f0r_update2},
const Plugin kPlugins[] = {
#include "frei0r_fuzz_plugins.inc"
};
#undef SEGUE_FUZZ_FREI0R_PLUGIN

// The plug-in named after the effect, as hosts find it.
const Plugin& pluginOf(segue_effect effect) {
    const std::string wanted = std::string("segue_") + segue_effect_describe(effect)->name;
    for (const Plugin& plugin : kPlugins) {
        f0r_plugin_info_t info{};
        plugin.pluginInfo(&info);
        if (info.name != nullptr && wanted == info.name) return plugin;
    }
    fail("an effect without its frei0r plug-in");
}

// No picture takes more than this many pixels, so that three of them and the
// transition's own memory stay small.
constexpr uint64_t kMostPixels = uint64_t{1} << 19;

struct Size {
    uint32_t width = 0;
    uint32_t height = 0;
};

Size readSize(FuzzReader& in) {
    switch (in.below(8)) {
        case 0: return {in.below(2), in.below(2)};
        case 1: return {1 + 2 * in.below(20), 1 + 2 * in.below(20)};
        case 2: {
            // Large: a long row, a tall column or a big picture, cut to the budget.
            Size size{1 + in.below(16384), 1 + in.below(20000)};
            while (uint64_t{size.width} * size.height > kMostPixels) size.height = (size.height + 1) / 2;
            return size;
        }
        // Wider than a pitch of 2^31 - 1 bytes holds, up to near 2^32.
        case 3: return {static_cast<uint32_t>(INT32_MAX) / 4 + 1 + in.below(16) * 0x0E000000u, in.below(3)};
        default: return {in.below(65), in.below(49)};
    }
}

double readValue(FuzzReader& in) {
    // clang-format off
    static constexpr double kEdges[] = {0.0,  1.0,  0.5,   -0.0,  0.4999999999999999, 0.5000000000000001, -1.0, 2.0,
                                        1e308, -1e308, 5e-324, std::numeric_limits<double>::quiet_NaN(),
                                        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    // clang-format on
    switch (in.below(4)) {
        case 0: return in.pick(kEdges);
        case 1: {
            const uint64_t bits = uint64_t{in.u32()} << 32 | in.u32();
            double value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }
        default: return in.u32() / 4294967295.0;
    }
}

// Pixels that end where a page the process may not touch begins; the rest of their first
// page is poisoned, so that a step before them stops the fuzzer too.
class PageEndPixels {
public:
    explicit PageEndPixels(size_t count) : bytes_(count * sizeof(uint32_t)) {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        mapped_ = (bytes_ + page - 1) / page * page + page;
        void* memory = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) fail("no memory for a picture");
        base_ = static_cast<uint8_t*>(memory);
        if (mprotect(base_ + mapped_ - page, page, PROT_NONE) != 0) fail("no guard page");
        pixels_ = reinterpret_cast<uint32_t*>(base_ + mapped_ - page - bytes_);
        ASAN_POISON_MEMORY_REGION(base_, mapped_ - page - bytes_);
    }
    ~PageEndPixels() {
        ASAN_UNPOISON_MEMORY_REGION(base_, mapped_);
        munmap(base_, mapped_);
    }
    PageEndPixels(const PageEndPixels&) = delete;
    PageEndPixels& operator=(const PageEndPixels&) = delete;

    uint32_t* data() { return pixels_; }
    void fill(uint32_t seed) {
        uint32_t state = seed | 1;
        for (size_t i = 0; i < bytes_ / sizeof(uint32_t); ++i) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            pixels_[i] = state;
        }
    }
    std::vector<uint32_t> copy() const { return {pixels_, pixels_ + bytes_ / sizeof(uint32_t)}; }
    bool holds(const std::vector<uint32_t>& pixels) const { return std::memcmp(pixels_, pixels.data(), bytes_) == 0; }

private:
    size_t bytes_;
    size_t mapped_ = 0;
    uint8_t* base_ = nullptr;
    uint32_t* pixels_ = nullptr;
};

void checkParameterInfo(const Plugin& plugin, int count) {
    for (int index = -2; index < count + 2; ++index) {
        f0r_param_info_t info{};
        const char* unwritten = "unwritten";
        info.name = unwritten;
        plugin.paramInfo(&info, index);
        const bool inside = index >= 0 && index < count;
        if (!inside && info.name != unwritten) fail("a parameter past the list described");
        if (inside && (info.name == unwritten || info.name == nullptr || info.explanation == nullptr)) {
            fail("a parameter of the list not described");
        }
        if (inside && info.type != F0R_PARAM_DOUBLE && info.type != F0R_PARAM_BOOL) fail("a parameter of no number");
    }
}

// Every value reads back as a frei0r number: from 0 to 1, a flag 0 or 1; past the list
// nothing is written.
void checkValues(const Plugin& plugin, f0r_instance_t instance, int count) {
    for (int index = -1; index <= count; ++index) {
        double value = -7.0;
        plugin.getValue(instance, &value, index);
        if (index < 0 || index == count) {
            if (value != -7.0) fail("a value past the list read");
            continue;
        }
        if (!(value >= 0.0 && value <= 1.0)) fail("a value read outside 0 to 1");
        f0r_param_info_t info{};
        plugin.paramInfo(&info, index);
        if (info.type == F0R_PARAM_BOOL && value != 0.0 && value != 1.0) fail("a flag read as neither 0 nor 1");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzReader in(data, size);
    const auto effect = static_cast<segue_effect>(in.below(static_cast<uint32_t>(segue_effect_count())));
    const Plugin& plugin = pluginOf(effect);
    if (plugin.init() != 1) fail("a plug-in refused to start");
    f0r_plugin_info_t info{};
    plugin.pluginInfo(&info);
    checkParameterInfo(plugin, info.num_params);

    const Size picture = readSize(in);
    f0r_instance_t instance = plugin.construct(picture.width, picture.height);
    const uint64_t pixels = uint64_t{picture.width} * picture.height;
    if (instance == nullptr) return 0;
    if (picture.width == 0 || picture.height == 0 || pixels > kMostPixels)
        fail("an instance of a size no host hands in");

    PageEndPixels first(pixels), second(pixels), out(pixels);
    first.fill(in.u32());
    second.fill(in.u32() ^ 0xA5A5A5A5u);
    const std::vector<uint32_t> firstBefore = first.copy();
    const std::vector<uint32_t> secondBefore = second.copy();
    const uint32_t calls = 1 + in.below(8);
    for (uint32_t i = 0; i < calls; ++i) {
        switch (in.below(4)) {
            case 0:
            case 1: {
                const int index = static_cast<int>(in.below(static_cast<uint32_t>(info.num_params) + 2)) - 1;
                double value = readValue(in);
                plugin.setValue(instance, &value, index);
                break;
            }
            case 2: {
                out.fill(in.u32());
                const std::vector<uint32_t> outBefore = out.copy();
                plugin.update(instance, readValue(in), first.data(), out.data());
                if (!out.holds(outBefore)) fail("a mixer drew from one input");
                break;
            }
            default: plugin.update2(instance, readValue(in), first.data(), second.data(), nullptr, out.data()); break;
        }
        checkValues(plugin, instance, info.num_params);
    }
    if (!first.holds(firstBefore) || !second.holds(secondBefore)) fail("a mixer changed an input");
    plugin.destruct(instance);
    return 0;
}
