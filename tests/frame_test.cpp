/*
 * Plays effects through playEffect with a scripted clock and in-memory surfaces, and checks the
 * order in which the frame does things. RecordingTransition stands in for an effect and writes its
 * calls to a log. LoggedCall adds the clock readings and the blits to that same log, so one
 * comparison covers the entire sequence. The later tests look at the context handed to prepare and
 * at surface layouts that must be refused, which they produce by changing what a lock reports.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/frame.h"
#include "support/fixtures.h"

namespace segue {
namespace {

using testing::ScriptedClock;
using testing::SurfaceSet;

// A transition that draws nothing and writes down what the frame asks of it.
template <bool kPresentsAfter = false, bool kTables = true>
struct RecordingTransition {
    // The frame takes these two as compile-time properties of the transition type, so a test picks
    // them through the template arguments and not at run time.
    static constexpr bool kUsesRowTables = kTables;
    static constexpr bool kPresentsAfterFinalCopy = kPresentsAfter;
    // Not owned. It points into the LoggedCall of the test, which must outlive the transition.
    std::vector<std::string>* log;
    uint32_t durationMs;
    std::function<void()> whileDrawing;
    // A copy of the context from prepare. Its plain values and base pointers can be checked after
    // playEffect returns, but its row tables must not be followed then, hence the separate
    // vectors.
    EffectContext seen{};
    // The row tables live only for the call: their entries as prepare saw them.
    std::vector<const uint8_t*> workRows, fromRows, toRows;

    uint32_t duration(const EffectContext&) const { return durationMs; }
    void prepare(const EffectContext& context) {
        seen = context;
        // With kTables false the condition fails at once and the tables are never indexed.
        for (uint32_t y = 0; kTables && y < context.height; ++y) {
            workRows.push_back(context.workRows[y]);
            fromRows.push_back(context.fromRows[y]);
            toRows.push_back(context.toRows[y]);
        }
        log->push_back("prepare");
    }
    template <class Pixel>
    void renderFrame(const EffectContext&, uint32_t elapsedMs) {
        // The size of Pixel shows which instantiation the frame chose, so the log also proves the
        // depth: 2 bytes give @16, anything else @32.
        log->push_back("frame " + std::to_string(elapsedMs) + (sizeof(Pixel) == 2 ? " @16" : " @32"));
        // Calling an empty std::function throws, and most tests leave it empty.
        if (whileDrawing) whileDrawing();
    }
};

// Surfaces, running flag and log for one call of playEffect. The callbacks capture this, so the
// object must stay where it was built and must not be copied or moved.
struct LoggedCall {
    explicit LoggedCall(uint32_t bits = 32, uint32_t width = 7, uint32_t height = 5, uint32_t pitch = 0)
        : set(width, height, bits, pitch) {
        // The target of a blit tells what it is: onto the screen it is a present, onto the work
        // surface the final copy.
        set.screen.onBlt([this] { log.push_back("present"); });
        set.work.onBlt([this] { log.push_back("final copy"); });
    }
    EffectCall call(uint32_t param1 = 0, uint32_t param2 = 0) {
        // Passes the address of running, so a test can clear the flag while the effect is playing.
        return EffectCall{&set.screen, &set.work, &set.from, &set.to, param1, param2, &running, nullptr};
    }
    ScriptedClock clock(std::vector<uint32_t> readings) {
        ScriptedClock c(std::move(readings));
        // Captures the LoggedCall and not the local clock, so returning the clock by value leaves
        // the callback valid.
        c.onRead = [this](uint32_t tick) { log.push_back("tick " + std::to_string(tick)); };
        return c;
    }
    SurfaceSet set;
    int32_t running = 1;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

// 1000 is the start, the next reading decides whether to go on, and 1005 gives the first frame its
// 5 ms. After that each round reads once to decide and once for the frame. 1100 - 1000 has reached
// the duration of 100, so the final copy follows.
TEST(Frame, ReadsTheClockThreeTimesUpToTheFirstFrameAndTwicePerFrameAfter) {
    LoggedCall host;
    RecordingTransition<> transition{&host.log, 100, {}};
    auto clock = host.clock({1000, 1000, 1005, 1050, 1060, 1100});
    EXPECT_EQ(playEffect(transition, host.call(), clock), 0);
    EXPECT_EQ(host.log, (Log{"tick 1000", "prepare", "tick 1000", "tick 1005", "frame 5 @32", "present", "tick 1050",
                             "tick 1060", "frame 60 @32", "present", "tick 1100", "final copy"}));
}

// The decision and the frame use separate readings. 99 is still below 100, so a frame is due, but
// by its own reading 107 ms have passed and that value is handed on without clamping.
TEST(Frame, LastFrameMayReceiveTheDurationOrMore) {
    LoggedCall host(16);
    RecordingTransition<> transition{&host.log, 100, {}};
    auto clock = host.clock({0, 99, 107, 107});
    playEffect(transition, host.call(), clock);
    EXPECT_EQ(host.log,
              (Log{"tick 0", "prepare", "tick 99", "tick 107", "frame 107 @16", "present", "tick 107", "final copy"}));
}

// The flag is looked at between frames, not within one: the frame is still presented and the clock
// read once more before the final copy.
TEST(Frame, RunningClearedWhileDrawingFinishesAndPresentsThatFrameThenEnds) {
    LoggedCall host;
    RecordingTransition<> transition{&host.log, 1000, [&host] { host.running = 0; }};
    auto clock = host.clock({0, 1, 2, 3});
    playEffect(transition, host.call(), clock);
    EXPECT_EQ(host.log,
              (Log{"tick 0", "prepare", "tick 1", "tick 2", "frame 2 @32", "present", "tick 3", "final copy"}));
}

// A zero duration and a cleared flag look the same in the log: prepare still runs and the final
// copy is still made.
TEST(Frame, NoFrameWhenDurationIsZeroOrRunningIsAlreadyClear) {
    for (const bool stoppedOnEntry : {false, true}) {
        LoggedCall host;
        host.running = stoppedOnEntry ? 0 : 1;
        RecordingTransition<> transition{&host.log, stoppedOnEntry ? 1000u : 0u, {}};
        auto clock = host.clock({5, 5});
        EXPECT_EQ(playEffect(transition, host.call(), clock), 0);
        EXPECT_EQ(host.log, (Log{"tick 5", "prepare", "tick 5", "final copy"}));
    }
}

TEST(Frame, ClockAndSplitPresentOnceMoreAfterTheFinalCopy) {
    LoggedCall host;
    RecordingTransition<true> transition{&host.log, 0, {}};
    // One reading is enough for two ticks, because the scripted clock repeats its last value.
    auto clock = host.clock({5});
    playEffect(transition, host.call(), clock);
    EXPECT_EQ(host.log, (Log{"tick 5", "prepare", "tick 5", "final copy", "present"}));
}

// The start lies 16 ticks before the wrap, and unsigned subtraction carries across it: tick 20 is
// 36 ms, tick 30 is 46 and tick 83 is 99, which still allows a frame. Tick 84 makes that frame's
// time 100 and then ends the effect. Comparing the ticks themselves, not their differences, would
// fail here.
TEST(Frame, TickCounterWrappingMidEffectRunsTheWholeDuration) {
    LoggedCall host;
    RecordingTransition<> transition{&host.log, 100, {}};
    auto clock = host.clock({0xFFFFFFF0u, 0xFFFFFFF8u, 0xFFFFFFFAu, 20, 30, 83, 84});
    playEffect(transition, host.call(), clock);
    EXPECT_EQ(host.log, (Log{"tick 4294967280", "prepare", "tick 4294967288", "tick 4294967290", "frame 10 @32",
                             "present", "tick 20", "tick 30", "frame 46 @32", "present", "tick 83", "tick 84",
                             "frame 100 @32", "present", "tick 84", "final copy"}));
}

TEST(Frame, FinalCopyLeavesTheIncomingPictureInWork) {
    LoggedCall host(16);
    testing::paint(host.set.to, [](uint32_t x, uint32_t y) { return x * 31 + y; });
    // With duration 0 no frame is drawn, so the incoming picture can only have come from the final
    // copy.
    RecordingTransition<> transition{&host.log, 0, {}};
    auto clock = host.clock({0});
    playEffect(transition, host.call(), clock);
    EXPECT_TRUE(testing::samePixels(host.set.work, host.set.to));
}

TEST(Frame, SnapshotLocksToFromWorkOnceEachAndKeepsToSurfacesStride) {
    // A pitch two bytes above a multiple of 4 loses those two bytes.
    LoggedCall host(16, 7, 5, 18);
    RecordingTransition<> transition{&host.log, 0, {}};
    auto clock = host.clock({0});
    playEffect(transition, host.call(), clock);
    // Equal counts show that no surface stays locked after the call. The screen is reached by
    // blits and is never locked.
    for (const MemorySurface* s : {&host.set.to, &host.set.from, &host.set.work}) {
        EXPECT_EQ(s->lockCount(), 1);
        EXPECT_EQ(s->unlockCount(), 1);
    }
    EXPECT_EQ(host.set.screen.lockCount(), 0);
    const EffectContext& c = transition.seen;
    EXPECT_EQ(c.stride, 16u);
    EXPECT_EQ(c.width, 7u);
    EXPECT_EQ(c.height, 5u);
    EXPECT_EQ(c.bitsPerPixel, 16u);
    EXPECT_EQ(c.workBase, host.set.work.pixels());
    EXPECT_EQ(c.fromBase, host.set.from.pixels());
    EXPECT_EQ(c.toBase, host.set.to.pixels());
    for (uint32_t y = 0; y < 5; ++y) {
        EXPECT_EQ(transition.workRows[y], host.set.work.pixels() + y * 16);
        EXPECT_EQ(transition.fromRows[y], host.set.from.pixels() + y * 16);
        EXPECT_EQ(transition.toRows[y], host.set.to.pixels() + y * 16);
    }
}

TEST(Frame, SurfacesTallerThanTheClassicTableAreTabledInFull) {
    // One row above the first limit and exactly at the second. The last row's entry is checked, as
    // a table cut short would go wrong there. Rows of 3 x 2 = 6 bytes are rounded to a pitch of 8.
    for (const uint32_t height : {kMaxRows + 1, kMaxTableRows}) {
        LoggedCall host(16, 3, height);
        RecordingTransition<> transition{&host.log, 1, {}};
        auto clock = host.clock({0, 0, 0, 1});
        playEffect(transition, host.call(), clock);
        // Three ticks and prepare come first, which puts the first frame at index 4. ASSERT stops
        // here, since without a frame the checks that follow would mean little.
        ASSERT_EQ(host.log[4], "frame 0 @16") << height;
        ASSERT_EQ(transition.workRows.size(), height);
        EXPECT_EQ(transition.workRows[height - 1], host.set.work.pixels() + (height - 1) * 8);
        EXPECT_EQ(transition.toRows[height - 1], host.set.to.pixels() + (height - 1) * 8);
    }
}

// Each hostile layout is refused as one decision: no frame, the final copy, result 0.
struct Refusal {
    const char* what;
    std::function<void(testing::SurfaceSet&)> spoil;
    // GoogleTest finds this by argument-dependent lookup and prints the name of the case instead
    // of its raw bytes.
    friend void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.what; }
};

class FrameRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(FrameRefuses, DrawsNoFrameButStillMakesTheFinalCopy) {
    LoggedCall host(32, 7, 5, 32);
    // Done after the surfaces exist and before the effect plays, so the frame meets the changed
    // report on its lock.
    GetParam().spoil(host.set);
    RecordingTransition<true> transition{&host.log, 1000, {}};
    auto clock = host.clock({0, 0, 1, 2000});
    EXPECT_EQ(playEffect(transition, host.call(), clock), 0);
    // Neither a tick nor prepare is in the log, so the refusal comes before the clock is first
    // read. The present at the end comes from the template argument and is kept even for a refused
    // call.
    EXPECT_EQ(host.log, (Log{"final copy", "present"}));
}

MemorySurface::LockReport reportOf(MemorySurface& s) { return s.truthfulReport(); }

// Builds a function that alters what one surface reports on lock, while its real memory stays as
// it is. The pointer to member selects the surface, so one helper serves all three. Both arguments
// are captured by value because the function is called long after this one has returned.
std::function<void(SurfaceSet&)> lie(MemorySurface SurfaceSet::*which,
                                     std::function<void(MemorySurface::LockReport&)> change) {
    return [which, change](SurfaceSet& set) {
        MemorySurface& surface = set.*which;
        auto report = reportOf(surface);
        change(report);
        surface.reportOnLock(report);
    };
}

// The honest layout is 7 x 5 at 32 bits with a pitch of 32, so a row needs 28 bytes. A pitch of 27
// is cut to 24 and cannot hold it. The pitch of 28 for from or work would hold a row, but is below
// the stride of 32 taken from to.
INSTANTIATE_TEST_SUITE_P(
    HostileSurfaces, FrameRefuses,
    ::testing::Values(
        Refusal{"work bit count 24", lie(&SurfaceSet::work, [](auto& r) { r.dwRGBBitCount = 24; })},
        Refusal{"work bit count 8", lie(&SurfaceSet::work, [](auto& r) { r.dwRGBBitCount = 8; })},
        Refusal{"work bit count 0", lie(&SurfaceSet::work, [](auto& r) { r.dwRGBBitCount = 0; })},
        Refusal{"work pixels NULL", lie(&SurfaceSet::work, [](auto& r) { r.lpSurface = nullptr; })},
        Refusal{"from pixels NULL", lie(&SurfaceSet::from, [](auto& r) { r.lpSurface = nullptr; })},
        Refusal{"to pixels NULL", lie(&SurfaceSet::to, [](auto& r) { r.lpSurface = nullptr; })},
        Refusal{"to pitch 0", lie(&SurfaceSet::to, [](auto& r) { r.lPitch = 0; })},
        Refusal{"to pitch negative", lie(&SurfaceSet::to, [](auto& r) { r.lPitch = -32; })},
        Refusal{"to stride below the row", lie(&SurfaceSet::to, [](auto& r) { r.lPitch = 27; })},
        Refusal{"from narrower", lie(&SurfaceSet::from, [](auto& r) { r.dwWidth = 6; })},
        Refusal{"to shorter", lie(&SurfaceSet::to, [](auto& r) { r.dwHeight = 4; })},
        Refusal{"from of another depth", lie(&SurfaceSet::from, [](auto& r) { r.dwRGBBitCount = 16; })},
        Refusal{"from pitch below the stride", lie(&SurfaceSet::from, [](auto& r) { r.lPitch = 28; })},
        Refusal{"work pitch below the stride", lie(&SurfaceSet::work, [](auto& r) { r.lPitch = 28; })},
        Refusal{"taller than the tables hold",
                [](SurfaceSet& set) {
                    // All three report the same excessive height, so they still agree with each
                    // other and the table limit is the only ground for refusal.
                    for (MemorySurface* s : {&set.work, &set.from, &set.to}) {
                        auto r = reportOf(*s);
                        r.dwHeight = kMaxTableRows + 1;
                        s->reportOnLock(r);
                    }
                }}),
    [](const ::testing::TestParamInfo<Refusal>& info) {
        // GoogleTest allows only letters, digits and underscores in a test name, so "to pitch 0"
        // becomes to_pitch_0. Names must stay distinct after the replacement.
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(Frame, SafeDifferencesInPitchGoUnnoticed) {
    // Wider pitches in work and from than toSurface's are walked with toSurface's stride.
    LoggedCall host(32, 7, 5, 28);
    // Only from claims a wider pitch, 64 against the 28 of to. Walking it in steps of 28 stays
    // within what it reports, so the frame is drawn. A pitch smaller than the stride is refused
    // instead.
    auto report = host.set.from.truthfulReport();
    report.lPitch = 64;
    host.set.from.reportOnLock(report);
    RecordingTransition<> transition{&host.log, 1, {}};
    auto clock = host.clock({0, 0, 0, 1});
    playEffect(transition, host.call(), clock);
    EXPECT_EQ(host.log[4], "frame 0 @32");
    EXPECT_EQ(transition.seen.stride, 28u);
}

}  // namespace
}  // namespace segue
