// The plug-in DLLs as a Windows host drives them: loaded with LoadLibrary, found with
// GetProcAddress, called with the platform's own DirectDraw surfaces and real time.
//
// Usage: segue_windows_host_test PLUGIN.dll...
// Prints one line per check and exits non-zero when any check fails.
#include <windows.h>
#include <ddraw.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "segue/cgeffect.h"

namespace {

// Surfaces, expected pictures and the ripple's rectangle share this one size. A row is 122 bytes
// at 16 bits a pixel and 244 at 32.
constexpr DWORD kWidth = 61;  // odd, so rows of 16-bit pixels end short of the pitch
constexpr DWORD kHeight = 37;
constexpr uint32_t kRunMs = 300;
// The ripple's arguments carry no duration, so its runs are held to this time instead of the one
// asked for.
constexpr uint32_t kRippleMs = 4000;
// Long enough that only a cleared flag can end the call in time.
constexpr uint32_t kStoppedRunMs = 20000;
constexpr DWORD kStopAfterMs = 150;
// Bounds for a run of d ms: the tick counter may be coarse, a loaded machine slow.
constexpr DWORD kEarlyToleranceMs = 50;
// With both tolerances a 300 ms run may take 250 to 3300 ms, and the ripple 3950 to 7000 ms.
constexpr DWORD kLateToleranceMs = 3000;

// Changed only by report(), which runs on the main thread alone; the helper threads leave their
// findings in their own structs, so the counters need no lock.
int passed = 0;
int failed = 0;

// Counts the check and prints its line. The flush after each line keeps the results so far visible
// if a plug-in then crashes or hangs the process.
void report(bool ok, const std::string& what, const std::string& detail = {}) {
    (ok ? passed : failed)++;
    std::printf("%s %s%s%s\n", ok ? "ok  " : "FAIL", what.c_str(), detail.empty() ? "" : ": ", detail.c_str());
    std::fflush(stdout);
}

// The bit count also picks the load and store width in Surface and the mask in picture(); the
// colour masks only go to DirectDraw.
struct PixelFormat {
    const char* name;
    DWORD bits;
    DWORD red, green, blue;
};

constexpr PixelFormat kRgb565{"RGB565", 16, 0xF800, 0x07E0, 0x001F};
constexpr PixelFormat kX8R8G8B8{"X8R8G8B8", 32, 0xFF0000, 0x00FF00, 0x0000FF};

// The pictures: distinct everywhere from each other and from the screen's sentinel. The
// unused byte of a 32-bit pixel stays 0, whatever the platform's blit makes of it.
uint32_t outgoingPixel(DWORD x, DWORD y) { return 0x0821u + x * 3u + y * 257u; }
uint32_t incomingPixel(DWORD x, DWORD y) { return 0x8410u + x * 5u + y * 131u; }
// At 61 by 37 the three value ranges stay apart: outgoing 2081 to 11513, this sentinel 23130,
// incoming 33808 to 38824. All fit in 16 bits, so a 16-bit store loses nothing. A larger picture
// or other factors need these ranges worked out again.
uint32_t sentinelPixel(DWORD, DWORD) { return 0x5A5Au; }

// Owns one DirectDraw surface and releases it on destruction; copying is deleted because two
// owners would release the same reference twice. Apart from the accessors, the methods use the
// pointer unchecked, so valid() has to be true first.
class Surface {
public:
    // A failed creation does not throw: the pointer stays null and result() keeps the code for the
    // report. DirectDraw requires dwSize in both the description and the nested pixel format, and
    // reads only the fields that dwFlags names.
    Surface(IDirectDraw7* directDraw, const PixelFormat& format) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = kWidth;
        desc.dwHeight = kHeight;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        desc.ddpfPixelFormat.dwSize = sizeof desc.ddpfPixelFormat;
        desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
        desc.ddpfPixelFormat.dwRGBBitCount = format.bits;
        desc.ddpfPixelFormat.dwRBitMask = format.red;
        desc.ddpfPixelFormat.dwGBitMask = format.green;
        desc.ddpfPixelFormat.dwBBitMask = format.blue;
        result_ = directDraw->CreateSurface(&desc, &surface_, nullptr);
    }
    ~Surface() {
        if (surface_) surface_->Release();
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    bool valid() const { return surface_ != nullptr; }
    HRESULT result() const { return result_; }
    IDirectDrawSurface7* get() const { return surface_; }

    // Reads (or writes) every pixel under one Lock.
    std::vector<uint32_t> pixels() const {
        // Row by row from the top, the order picture() uses, so the two vectors compare directly.
        // If the lock fails the vector stays empty and equals no picture, which turns the failure
        // into a failed check.
        std::vector<uint32_t> out;
        withLock([&](uint8_t* row, DWORD bits, DWORD) {
            for (DWORD x = 0; x < kWidth; ++x) out.push_back(load(row, x, bits));
        });
        return out;
    }
    void paint(uint32_t (*value)(DWORD, DWORD)) {
        withLock([&](uint8_t* row, DWORD bits, DWORD y) {
            for (DWORD x = 0; x < kWidth; ++x) store(row, x, bits, value(x, y));
        });
    }
    // Where the pixels live; system memory stays put for the surface's life.
    const uint8_t* address(LONG* pitch) const {
        // The lock serves only to learn the address and pitch. It is given back at once because a
        // surface held locked could not be blitted to while the effect runs. On failure the pitch
        // is left untouched.
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        if (surface_->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return nullptr;
        surface_->Unlock(nullptr);
        *pitch = desc.lPitch;
        return static_cast<const uint8_t*>(desc.lpSurface);
    }

private:
    // Calls visit(row, bits, y) for each row between Lock and Unlock. Rows are stepped by the
    // pitch the lock reports, not by the pixel width, since padding may follow the pixels. A
    // failed lock visits nothing.
    template <class RowVisitor>
    void withLock(RowVisitor visit) const {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        if (surface_->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return;
        auto* base = static_cast<uint8_t*>(desc.lpSurface);
        for (DWORD y = 0; y < desc.dwHeight; ++y)
            visit(base + static_cast<size_t>(y) * desc.lPitch, desc.ddpfPixelFormat.dwRGBBitCount, y);
        surface_->Unlock(nullptr);
    }
    // Copies through memcpy, so the byte pointer is never read as a wider type. At 16 bits, x = 60
    // reads bytes 120 and 121. A 32-bit pixel comes back whole, its unused byte included.
    static uint32_t load(const uint8_t* row, DWORD x, DWORD bits) {
        if (bits == 16) {
            uint16_t word;
            std::memcpy(&word, row + x * 2, 2);
            return word;
        }
        uint32_t word;
        std::memcpy(&word, row + x * 4, 4);
        return word;
    }
    static void store(uint8_t* row, DWORD x, DWORD bits, uint32_t value) {
        if (bits == 16) {
            const auto word = static_cast<uint16_t>(value);
            std::memcpy(row + x * 2, &word, 2);
        } else {
            std::memcpy(row + x * 4, &value, 4);
        }
    }

    IDirectDrawSurface7* surface_ = nullptr;
    HRESULT result_ = DD_OK;
};

// What pixels() should return for a surface showing this picture. The 32-bit mask clears the top
// byte while pixels() does not, so a match also needs that byte to be 0 on the surface.
std::vector<uint32_t> picture(uint32_t (*value)(DWORD, DWORD), const PixelFormat& format) {
    std::vector<uint32_t> out;
    const uint32_t mask = format.bits == 16 ? 0xFFFFu : 0xFFFFFFu;
    for (DWORD y = 0; y < kHeight; ++y)
        for (DWORD x = 0; x < kWidth; ++x) out.push_back(value(x, y) & mask);
    return out;
}

struct Plugin {
    std::string name;
    CGEffectFunction effect;
    bool presentsAfterFinalCopy;  // seen in the first call: one more present at the end
    bool fixedDuration;           // the ripple: param1 and param2 are its rectangle
};

// The four surfaces of one call, painted as a host prepares them: the work surface
// holds the outgoing picture, the screen a sentinel that no picture contains.
struct CallSurfaces {
    CallSurfaces(IDirectDraw7* directDraw, const PixelFormat& format)
        : screen(directDraw, format), work(directDraw, format), from(directDraw, format), to(directDraw, format) {}
    bool valid() const { return screen.valid() && work.valid() && from.valid() && to.valid(); }
    // Needed before each call, because the call before it leaves the incoming picture in the work
    // surface and may have changed the screen.
    void paint() {
        screen.paint(sentinelPixel);
        work.paint(outgoingPixel);
        from.paint(outgoingPixel);
        to.paint(incomingPixel);
    }
    Surface screen, work, from, to;
};

struct Run {
    int32_t result;
    DWORD elapsedMs;
};

// Times the whole call. The reserved argument gets a nonzero pattern, so a plug-in that counts on
// 0 there gets no help. The cast drops volatile only to fit the signature; LONG and int32_t are
// both 32 bits on Windows.
Run callEffect(const Plugin& plugin, CallSurfaces& surfaces, uint32_t param1, uint32_t param2, volatile LONG* running,
               RECT* screenRect) {
    const ULONGLONG start = GetTickCount64();
    const int32_t result = plugin.effect(surfaces.screen.get(), surfaces.work.get(), surfaces.from.get(),
                                         surfaces.to.get(), 0xDEADBEEFu, param1, param2,
                                         reinterpret_cast<int32_t*>(const_cast<LONG*>(running)), screenRect);
    return Run{result, static_cast<DWORD>(GetTickCount64() - start)};
}

// The arguments of a real run: a duration for most, the rectangle for the ripple.
void runParameters(const Plugin& plugin, uint32_t durationMs, uint32_t* param1, uint32_t* param2) {
    // The ripple gets the numbers 4, 3, 56 and 35, and durationMs goes unused, so callers must
    // expect kRippleMs for it.
    if (plugin.fixedDuration) {
        *param1 = segueRippleParam1(4, 3);
        *param2 = segueRippleParam2(kWidth - 5, kHeight - 2, 0);
    } else {
        *param1 = durationMs;
        *param2 = 0;
    }
}

// Clears the flag after a pause, as a host's other thread would.
struct FlagClearer {
    // Points at a flag on the caller's stack, so the caller must wait for the thread before it
    // returns.
    volatile LONG* running;
    DWORD afterMs;
    static DWORD WINAPI run(void* self) {
        auto* clearer = static_cast<FlagClearer*>(self);
        Sleep(clearer->afterMs);
        InterlockedExchange(clearer->running, 0);
        return 0;
    }
};

// Watches the screen's memory during a call and notes when it first stops being the
// sentinel: proof of a present while the effect still runs.
struct ScreenWatcher {
    const uint8_t* base;
    LONG pitch;
    DWORD bytesPerPixel;
    ULONGLONG start;
    // Set by the main thread once the call is over, and polled between scans.
    volatile LONG stop = 0;
    // Stays -1 when no change was seen; read only after the thread has ended.
    volatile LONG firstChangeMs = -1;

    // Compares byte by byte with one sentinel pixel, which serves for all since its value ignores
    // the coordinates: 5A 5A at 16 bits, 5A 5A 00 00 at 32. Row padding is skipped. The scan takes
    // no lock, and a half-drawn frame counts as a change too.
    bool changed() const {
        std::vector<uint8_t> sentinel(bytesPerPixel);
        const uint32_t value = sentinelPixel(0, 0);
        std::memcpy(sentinel.data(), &value, bytesPerPixel);
        for (DWORD y = 0; y < kHeight; ++y) {
            const volatile uint8_t* row = base + static_cast<size_t>(y) * pitch;
            for (DWORD i = 0; i < kWidth * bytesPerPixel; ++i)
                if (row[i] != sentinel[i % bytesPerPixel]) return true;
        }
        return false;
    }
    static DWORD WINAPI run(void* self) {
        auto* watcher = static_cast<ScreenWatcher*>(self);
        // The flag is tested before each scan, so a change made just before the call returns can
        // go unrecorded. The first change ends the thread, as only its time matters.
        while (!watcher->stop) {
            if (watcher->changed()) {
                watcher->firstChangeMs = static_cast<LONG>(GetTickCount64() - watcher->start);
                return 0;
            }
            Sleep(1);
        }
        return 0;
    }
};

std::string label(const Plugin& plugin, const PixelFormat& format, const char* check) {
    return plugin.name + " " + format.name + " " + check;
}

std::string describeRun(const Run& run) {
    return "result " + std::to_string(run.result) + ", " + std::to_string(run.elapsedMs) + " ms";
}

// A call entered with running 0 presents nothing or, for a plug-in that presents after
// its final copy, the incoming picture; which of the two it does is what the later runs
// are held to.
bool checkNotRunningOnEntry(const Plugin& plugin, CallSurfaces& surfaces, const PixelFormat& format) {
    surfaces.paint();
    volatile LONG running = 0;
    RECT screenRect{0, 0, static_cast<LONG>(kWidth), static_cast<LONG>(kHeight)};
    uint32_t param1, param2;
    runParameters(plugin, kRunMs, &param1, &param2);
    const Run run = callEffect(plugin, surfaces, param1, param2, &running, &screenRect);
    const auto incoming = picture(incomingPixel, format);
    report(run.result == 0, label(plugin, format, "running 0 on entry returns 0"), describeRun(run));
    report(surfaces.work.pixels() == incoming, label(plugin, format, "running 0 on entry leaves work = incoming"));
    // True only if the whole screen matches. A mix of pictures fails the check below and returns
    // false, so the real run then skips its check of the final present.
    const bool presentsIncoming = surfaces.screen.pixels() == incoming;
    report(presentsIncoming || surfaces.screen.pixels() == picture(sentinelPixel, format),
           label(plugin, format, "running 0 on entry presents nothing or the incoming picture"));
    return presentsIncoming;
}

// Runs the effect to its natural end while a second thread watches the screen, then checks the
// time taken, the first present and the final pictures.
void checkRealRun(const Plugin& plugin, CallSurfaces& surfaces, const PixelFormat& format) {
    surfaces.paint();
    volatile LONG running = 1;
    RECT screenRect{0, 0, static_cast<LONG>(kWidth), static_cast<LONG>(kHeight)};
    uint32_t param1, param2;
    runParameters(plugin, kRunMs, &param1, &param2);
    const DWORD durationMs = plugin.fixedDuration ? kRippleMs : kRunMs;

    ScreenWatcher watcher{};
    watcher.bytesPerPixel = format.bits / 8;
    watcher.base = surfaces.screen.address(&watcher.pitch);
    watcher.start = GetTickCount64();
    // The watcher is completely filled in before its thread starts. Without an address there is no
    // thread, firstChangeMs stays -1 and the check for a present while running fails.
    HANDLE thread = watcher.base ? CreateThread(nullptr, 0, ScreenWatcher::run, &watcher, 0, nullptr) : nullptr;
    const Run run = callEffect(plugin, surfaces, param1, param2, &running, &screenRect);
    watcher.stop = 1;
    if (thread) {
        // The watcher lives on this stack and its result is read below, so the thread has to
        // finish first.
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }

    // The early tolerance is added to the elapsed time rather than taken from the duration, which
    // keeps the unsigned arithmetic from wrapping for a short duration.
    report(run.result == 0 && run.elapsedMs + kEarlyToleranceMs >= durationMs &&
               run.elapsedMs <= durationMs + kLateToleranceMs,
           label(plugin, format, "runs for its duration"),
           describeRun(run) + ", expected about " + std::to_string(durationMs) + " ms");
    // The first change must come in the first half, before 150 ms for a normal run or 2000 ms for
    // the ripple, so a single present at the end does not pass.
    report(watcher.firstChangeMs >= 0 && static_cast<DWORD>(watcher.firstChangeMs) < durationMs / 2,
           label(plugin, format, "presents while running"),
           "first screen change at " + std::to_string(watcher.firstChangeMs) + " ms");
    report(surfaces.work.pixels() == picture(incomingPixel, format), label(plugin, format, "leaves work = incoming"));
    // Other plug-ins may end with an earlier frame on the screen, so nothing is asked of it for
    // them.
    if (plugin.presentsAfterFinalCopy) {
        report(surfaces.screen.pixels() == picture(incomingPixel, format),
               label(plugin, format, "presents the incoming picture at the end"));
    }
}

void checkStoppedFromAnotherThread(const Plugin& plugin, CallSurfaces& surfaces, const PixelFormat& format) {
    surfaces.paint();
    volatile LONG running = 1;
    uint32_t param1, param2;
    runParameters(plugin, kStoppedRunMs, &param1, &param2);
    const DWORD durationMs = plugin.fixedDuration ? kRippleMs : kStoppedRunMs;
    FlagClearer clearer{&running, kStopAfterMs};
    // The pause may begin shortly before callEffect starts its clock, so the measured time can
    // fall a little under 150 ms; the early tolerance covers that.
    HANDLE thread = CreateThread(nullptr, 0, FlagClearer::run, &clearer, 0, nullptr);
    // A NULL screenRect: the whole screen, as the platform reads it.
    const Run run = callEffect(plugin, surfaces, param1, param2, &running, nullptr);
    // Waits even if the call came back early: the thread still has to write to running, which is
    // gone once this function returns.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    // The upper bound is half the full duration, 10000 ms or 2000 ms for the ripple, so a call
    // that ignores the flag and runs to its end fails.
    report(run.result == 0 && run.elapsedMs + kEarlyToleranceMs >= kStopAfterMs && run.elapsedMs < durationMs / 2,
           label(plugin, format, "running cleared from another thread ends the call"),
           describeRun(run) + ", flag cleared at " + std::to_string(kStopAfterMs) + " ms");
    report(surfaces.work.pixels() == picture(incomingPixel, format),
           label(plugin, format, "stopped call leaves work = incoming"));
}

// Gives "ripple" for "out\ripple.dll" or "out/ripple.dll". The directory goes first, so a dot in a
// folder name is not taken for the extension. testPlugin recognises the ripple by this result.
std::string stem(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Null only when no object was created; otherwise the caller owns the reference. A refused
// cooperative level counts as a failure but the tests still go on. Failing codes print as negative
// numbers, since HRESULT is signed.
IDirectDraw7* createDirectDraw() {
    IDirectDraw7* directDraw = nullptr;
    HRESULT result = DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&directDraw), IID_IDirectDraw7, nullptr);
    report(result == DD_OK && directDraw, "DirectDrawCreateEx", "hr " + std::to_string(result));
    if (!directDraw) return nullptr;
    result = directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    report(result == DD_OK, "SetCooperativeLevel DDSCL_NORMAL", "hr " + std::to_string(result));
    return directDraw;
}

void testPlugin(IDirectDraw7* directDraw, const std::string& path) {
    const std::string name = stem(path);
    HMODULE library = LoadLibraryA(path.c_str());
    report(library != nullptr, name + " LoadLibrary",
           library ? path : path + " error " + std::to_string(GetLastError()));
    // Only this plug-in is given up; main goes on to the next path.
    if (!library) return;
    auto effect = reinterpret_cast<CGEffectFunction>(reinterpret_cast<void*>(GetProcAddress(library, "CGEffect")));
    report(effect != nullptr, name + " GetProcAddress CGEffect");
    if (effect) {
        // presentsAfterFinalCopy is a placeholder until the first check sets it, anew for each
        // pixel format. The name comparison is exact, so a ripple DLL under another file name
        // would be driven with a duration.
        Plugin plugin{name, effect, false, name == "ripple"};
        for (const PixelFormat* format : {&kRgb565, &kX8R8G8B8}) {
            // Fresh surfaces for each format, released at the end of the pass and so before the
            // library is unloaded.
            CallSurfaces surfaces(directDraw, *format);
            report(surfaces.valid(), label(plugin, *format, "surfaces created"),
                   "hr " + std::to_string(surfaces.screen.result()));
            if (!surfaces.valid()) continue;
            // Has to come first, because its answer decides whether checkRealRun looks at the
            // final screen.
            plugin.presentsAfterFinalCopy = checkNotRunningOnEntry(plugin, surfaces, *format);
            checkRealRun(plugin, surfaces, *format);
            checkStoppedFromAnotherThread(plugin, surfaces, *format);
        }
    }
    report(FreeLibrary(library) != 0, name + " FreeLibrary");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PLUGIN.dll...\n", argv[0]);
        return 2;
    }
    IDirectDraw7* directDraw = createDirectDraw();
    // Without DirectDraw no plug-in is loaded, but createDirectDraw has already counted a failure,
    // so the program still exits with 1.
    if (directDraw) {
        for (int i = 1; i < argc; ++i) testPlugin(directDraw, argv[i]);
        directDraw->Release();
    }
    std::printf("host test: %d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
