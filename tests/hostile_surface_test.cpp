#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "support/fixtures.h"
#include "support/loaded_plugin.h"

// Every plug-in through its real export, handed surfaces that no host should hand: each
// call returns 0 and touches nothing outside the surfaces, and a refusal is the frame's
// one decision (no frame, the final copy, result 0).

namespace segue {
namespace {

using testing::LoadedPlugin;

constexpr uint32_t kGuardRows = 2;
constexpr uint32_t kPaddingBytes = 8;
constexpr uint8_t kGuard = 0xC5;

// A 32-bit surface whose rows are framed by guard bytes: rows above and below, and
// padding after every row, all holding kGuard. Lock shows the plug-in only the rows in
// between; the final copy and the presents (MemorySurface Blts) copy the whole surface.
struct GuardedSurface {
    GuardedSurface(uint32_t width, uint32_t height, uint32_t picture)
        : surface(width, height + 2 * kGuardRows, 32, width * 4 + kPaddingBytes), height(height) {
        std::memset(surface.pixels(), kGuard, surface.memory().size());
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                testing::setPixel(surface, x, kGuardRows + y, (picture << 24) + y * width + x + 1);
        surface.reportOnLock(view());
    }

    // What an honest Lock reports: the rows between the guards.
    MemorySurface::LockReport view() {
        return MemorySurface::LockReport{surface.row(kGuardRows), static_cast<int32_t>(surface.pitch()),
                                         surface.width(), height, 32};
    }

    bool guardsIntact() const {
        const auto guard = [](const uint8_t* bytes, size_t count) {
            return std::all_of(bytes, bytes + count, [](uint8_t b) { return b == kGuard; });
        };
        const uint32_t pitch = surface.pitch();
        for (uint32_t y = 0; y < surface.height(); ++y) {
            const bool guardRow = y < kGuardRows || y >= kGuardRows + height;
            const uint32_t rowBytes = surface.width() * 4;
            if (guardRow ? !guard(surface.row(y), pitch) : !guard(surface.row(y) + rowBytes, pitch - rowBytes))
                return false;
        }
        return true;
    }

    MemorySurface surface;
    uint32_t height;
};

// The four surfaces and the flag of one call. The host clears running after two presents
// so that even the ripple's fixed 4000 ms end at once.
struct Host {
    Host(uint32_t width, uint32_t height)
        : screen(width, height + 2 * kGuardRows, 32),
          work(width, height, 0),
          from(width, height, 1),
          to(width, height, 2),
          screenRect{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)} {}

    // Changes what Lock reports of the three drawing surfaces.
    void lie(const std::function<void(MemorySurface::LockReport&, GuardedSurface&)>& change) {
        for (GuardedSurface* s : {&work, &from, &to}) {
            auto report = s->view();
            change(report, *s);
            s->surface.reportOnLock(report);
        }
    }

    MemorySurface screen;
    GuardedSurface work, from, to;
    RECT screenRect;
    RECT* screenRectArgument = &screenRect;
    int32_t running = 1;
};

struct PluginCase {
    const char* name;
    const char* path;
    uint32_t param1;
    uint32_t param2;
    bool presentsAfterFinalCopy;
    bool keepsRowTables;
    friend void PrintTo(const PluginCase& plugin, std::ostream* out) { *out << plugin.name; }
};

const PluginCase kPlugins[] = {
    {"flip_black", FLIP_BLACK_PATH, 30, 0, false, true},
    {"flip_white", FLIP_WHITE_PATH, 30, 0, false, true},
    // A rectangle reaching far past every surface of the table, waves kept expanding.
    {"ripple", RIPPLE_PATH, segueRippleParam1(0, 0), segueRippleParam2(999, 999, 1), false, false},
    {"clock", CLOCK_PATH, 30, 0, true, true},
    {"split", SPLIT_PATH, 30, 100, true, true},
    {"crossfade", CROSSFADE_PATH, 30, 0, true, false},
    {"fade_black", FADE_BLACK_PATH, 30, 0, true, false},
};

// Every plug-in the build makes (SEGUE_EFFECTS, in order) has its case above.
TEST(HostileSurfaceCases, CoverEveryPluginTheBuildMakes) {
    std::string listed;
    for (const PluginCase& plugin : kPlugins) listed += (listed.empty() ? "" : ",") + std::string(plugin.name);
    EXPECT_EQ(listed, SEGUE_EFFECT_LIST);
}

enum class Outcome {
    kRefused,            // no frame, the final copy
    kDrawn,              // frames presented, then the final copy
    kRefusedWithTables,  // refused where the frame tables the rows; the ripple draws
};

struct HostileCase {
    const char* what;
    uint32_t width;
    uint32_t height;
    std::function<void(Host&)> spoil;
    Outcome outcome;
    friend void PrintTo(const HostileCase& hostile, std::ostream* out) { *out << hostile.what; }
};

std::function<void(Host&)> reportBits(uint32_t bits) {
    return [bits](Host& host) { host.lie([bits](auto& r, auto&) { r.dwRGBBitCount = bits; }); };
}

std::function<void(Host&)> reportPitch(int32_t pitch) {
    return [pitch](Host& host) { host.lie([pitch](auto& r, auto&) { r.lPitch = pitch; }); };
}

std::function<void(Host&)> reportNoPixels(GuardedSurface Host::*which) {
    return [which](Host& host) {
        auto report = (host.*which).view();
        report.lpSurface = nullptr;
        (host.*which).surface.reportOnLock(report);
    };
}

const std::function<void(Host&)> kHonest = [](Host&) {};

const HostileCase kCases[] = {
    {"bit count 0", 7, 5, reportBits(0), Outcome::kRefused},
    {"bit count 8", 7, 5, reportBits(8), Outcome::kRefused},
    {"bit count 15", 7, 5, reportBits(15), Outcome::kRefused},
    {"bit count 24", 7, 5, reportBits(24), Outcome::kRefused},
    {"bit count 31", 7, 5, reportBits(31), Outcome::kRefused},
    {"work pixels NULL", 7, 5, reportNoPixels(&Host::work), Outcome::kRefused},
    {"outgoing pixels NULL", 7, 5, reportNoPixels(&Host::from), Outcome::kRefused},
    {"incoming pixels NULL", 7, 5, reportNoPixels(&Host::to), Outcome::kRefused},
    {"pitch below a row", 7, 5, reportPitch(24), Outcome::kRefused},
    {"pitch 0", 7, 5, reportPitch(0), Outcome::kRefused},
    // Rows upwards from the bottom row, as bottom-up hosts lay them out.
    {"pitch negative", 7, 5,
     [](Host& host) {
         host.lie([](auto& r, GuardedSurface& s) {
             r.lpSurface = s.surface.row(kGuardRows + s.height - 1);
             r.lPitch = -static_cast<int32_t>(s.surface.pitch());
         });
     },
     Outcome::kRefused},
    {"height 0", 7, 0, kHonest, Outcome::kDrawn},
    {"height 769", 7, 769, kHonest, Outcome::kDrawn},
    {"height 100000", 7, 100000, kHonest, Outcome::kRefusedWithTables},
    {"height past the signed range", 7, 5,
     [](Host& host) { host.lie([](auto& r, auto&) { r.dwHeight = 0x80000000u; }); }, Outcome::kRefused},
    {"width 0", 0, 5, kHonest, Outcome::kDrawn},
    {"running already 0", 7, 5, [](Host& host) { host.running = 0; }, Outcome::kRefused},
    {"screenRect NULL", 7, 5, [](Host& host) { host.screenRectArgument = nullptr; }, Outcome::kDrawn},
    // A Lock that fails leaves the record as the lock before filled it: the work surface
    // then reports the outgoing picture's memory, which must only be read.
    {"work reporting the outgoing picture's memory", 7, 5,
     [](Host& host) { host.work.surface.reportOnLock(host.from.view()); }, Outcome::kRefused},
};

class HostileSurfaces : public ::testing::TestWithParam<std::tuple<PluginCase, HostileCase>> {};

TEST_P(HostileSurfaces, ReturnZeroTouchNothingOutsideAndRefuseAsOneDecision) {
    const auto& [plugin, hostile] = GetParam();
    LoadedPlugin loaded(plugin.path);
    const CGEffectFunction effect = loaded.effect();
    ASSERT_NE(effect, nullptr) << dlerror();
    Host host(hostile.width, hostile.height);
    hostile.spoil(host);
    const std::vector<uint8_t> fromBefore = host.from.surface.memory();
    const std::vector<uint8_t> toBefore = host.to.surface.memory();
    std::vector<std::string> log;
    bool workGuardsHeld = true;
    host.screen.onBlt([&] {
        log.push_back("present");
        workGuardsHeld = workGuardsHeld && host.work.guardsIntact();
        if (std::count(log.begin(), log.end(), "present") == 2) host.running = 0;
    });
    host.work.surface.onBlt([&] { log.push_back("final copy"); });

    const int32_t result = effect(&host.screen, &host.work.surface, &host.from.surface, &host.to.surface, 0xFFFFFFFF,
                                  plugin.param1, plugin.param2, &host.running, host.screenRectArgument);

    EXPECT_EQ(result, 0);
    EXPECT_TRUE(workGuardsHeld) << "a frame wrote outside the work surface";
    EXPECT_TRUE(host.work.guardsIntact());
    EXPECT_TRUE(host.from.surface.memory() == fromBefore) << "the outgoing picture changed";
    EXPECT_TRUE(host.to.surface.memory() == toBefore) << "the incoming picture changed";
    EXPECT_TRUE(testing::samePixels(host.work.surface, host.to.surface)) << "no final copy";

    const bool refused = hostile.outcome == Outcome::kRefused ||
                         (hostile.outcome == Outcome::kRefusedWithTables && plugin.keepsRowTables);
    std::vector<std::string> end{"final copy"};
    if (plugin.presentsAfterFinalCopy) end.push_back("present");
    if (refused) {
        EXPECT_EQ(log, end);
    } else {
        ASSERT_GT(log.size(), end.size());
        EXPECT_EQ(log.front(), "present");
        EXPECT_EQ(std::vector<std::string>(log.end() - static_cast<long>(end.size()), log.end()), end);
        EXPECT_EQ(std::count(log.begin(), log.end(), "final copy"), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPlugin, HostileSurfaces,
                         ::testing::Combine(::testing::ValuesIn(kPlugins), ::testing::ValuesIn(kCases)),
                         [](const auto& info) {
                             std::string name =
                                 std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).what;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace
}  // namespace segue
