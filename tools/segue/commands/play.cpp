/*
 * Plays a transition in a window in real time and reports the frame rate. runPlay checks the
 * options, loads both pictures into surfaces of one size and format, opens the window and hands
 * over to one of two players: one draws with the library by the steady clock, the other calls a
 * plug-in's CGEffect and shows each present. Both return the same counts, and unless the user
 * stopped it, the work surface then stays on show for the hold. PlayWindow owns all the SDL state
 * and remembers a request to stop.
 */
#include "tools/segue/commands/play.h"

#include "tools/segue/commands/command_line.h"
#include "tools/segue/effects/plugin_library.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/memory_surface.h"
#include "tools/segue/effects/easing.h"
#include "tools/segue/effects/names.h"
#include "tools/segue/effects/parameters.h"
#include "tools/segue/effects/transition.h"
#include "tools/segue/base/errors.h"
#include "tools/segue/media/picture_pair.h"
#include "tools/segue/effects/surface_format.h"
#include "tools/segue/media/surface_io.h"

namespace segue {

namespace {

// A window showing surfaces of one size and pixel format.
class PlayWindow {
public:
    // Each step runs only if the one before it worked, so the single texture test at the end
    // catches a failure of the window, the renderer or the texture.
    PlayWindow(const std::string& title, uint32_t width, uint32_t height, uint32_t bitsPerPixel) {
        // With SDL_MAIN_HANDLED defined SDL does not wrap main, so it must be told this before
        // SDL_Init.
        SDL_SetMainReady();
        startVideo();
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   static_cast<int>(width), static_cast<int>(height), 0);
        if (window_ != nullptr) {
            // With vertical sync each present waits for the display, which also caps the frame
            // rate reported. Where no such renderer exists, any renderer will do.
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
            if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        }
        // RGB565 words, and 32-bit words of blue, green, red from the low byte up with the
        // top byte ignored (the plug-ins leave it as they find it or fill it).
        const Uint32 format = bitsPerPixel == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
        if (renderer_ != nullptr) {
            texture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, static_cast<int>(width),
                                         static_cast<int>(height));
        }
        if (texture_ == nullptr) {
            // Copied before close, whose SDL calls could change the message.
            const std::string reason = SDL_GetError();
            // A constructor that throws gets no destructor call, so what was opened is released
            // here.
            close();
            throw std::runtime_error("cannot open a window: " + reason);
        }
    }
    ~PlayWindow() { close(); }
    PlayWindow(const PlayWindow&) = delete;
    PlayWindow& operator=(const PlayWindow&) = delete;

    void show(const MemorySurface& surface) {
        // The null rectangle updates the whole texture, so the surface must have the size and
        // format given to the constructor. The pitch is passed because rows may be longer than
        // their pixels.
        SDL_UpdateTexture(texture_, nullptr, surface.pixels(), static_cast<int>(surface.pitch()));
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    // Reads the events waiting; true once the user has pressed Escape or closed the window.
    bool stopAsked() {
        SDL_Event event;
        // Empties the queue on each call; this is the only place events are read, so long waits
        // must keep calling it.
        while (SDL_PollEvent(&event)) {
            const bool escape = event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE;
            const bool closed = event.type == SDL_QUIT ||
                                (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE);
            // Never reset, so a stop seen while playing still counts in any later call.
            if (escape || closed) stopAsked_ = true;
        }
        return stopAsked_;
    }

private:
    // SDL on its own tries every driver it has, each saying on standard error why it
    // cannot start, and ends with one that shows nothing. Unless SDL_VIDEODRIVER chooses,
    // only the drivers that can show a window here are tried, quietly.
    static void startVideo() {
        // The user's choice is left to SDL_Init, and if it fails no other driver is tried.
        if (std::getenv("SDL_VIDEODRIVER") != nullptr) {
            if (SDL_Init(SDL_INIT_VIDEO) != 0)
                throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
            return;
        }
        // Goes through the drivers in SDL's own order and keeps the first that starts.
        for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
            const std::string_view driver = SDL_GetVideoDriver(i);
            if (!driverMayShow(driver)) continue;
            // SDL_Init reads this hint, so it has to be set first.
            SDL_SetHint(SDL_HINT_VIDEODRIVER, std::string(driver).c_str());
            if (SDL_Init(SDL_INIT_VIDEO) == 0) return;
        }
        throw UsageError(
            "no display to play on (neither DISPLAY nor WAYLAND_DISPLAY is set, and no other video "
            "driver starts); SDL_VIDEODRIVER=offscreen plays without showing anything");
    }

    // x11 and wayland count only when their display variable is set. Names not listed here are let
    // through, so that other platforms' drivers get their try.
    static bool driverMayShow(std::string_view driver) {
        if (driver == "offscreen" || driver == "dummy" || driver == "evdev") return false;
        if (driver == "x11") return std::getenv("DISPLAY") != nullptr;
        if (driver == "wayland") return std::getenv("WAYLAND_DISPLAY") != nullptr;
        return true;
    }

    void close() {
        // Released in reverse order of creation, since the texture belongs to the renderer and the
        // renderer to the window.
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        SDL_Quit();
        // Cleared so that a second close destroys nothing twice.
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool stopAsked_ = false;
};

}  // namespace

namespace {

// SDL falls back to a driver that shows nothing when there is no display; a person who
// did not ask for that must hear that nothing would be seen.
void checkDisplayShown() {
    const char* driver = SDL_GetCurrentVideoDriver();
    // No driver at all counts as invisible too.
    const bool invisible = driver == nullptr || std::string_view(driver) == "offscreen" ||
                           std::string_view(driver) == "dummy";
    if (invisible && std::getenv("SDL_VIDEODRIVER") == nullptr) {
        throw UsageError(std::string("no display to play on (the window would be invisible: ") +
                         (driver != nullptr ? driver : "none") +
                         " video driver); SDL_VIDEODRIVER=offscreen plays without showing anything");
    }
}

struct PlayedFrames {
    uint64_t presents = 0;
    double seconds = 0.0;
    // Set when the user ended it early; runPlay then skips the hold.
    bool stopped = false;
};

// The library's frames at the times the steady clock reads, each shown as it is drawn.
PlayedFrames playThroughLibrary(const PlayOptions& options, const MemorySurface& from, const MemorySurface& to,
                                MemorySurface& work, PlayWindow& window) {
    const segue_params params =
        resolveParams(effectNamed(options.effect), options.width, options.height, options.parameters);
    Transition transition(params, formatOf(work));
    transition.setThreads(options.threads);
    transition.setEasing(options.easing);
    PlayedFrames played;
    // Started after the transition is set up, so that work takes no time from the first frames.
    const auto started = std::chrono::steady_clock::now();
    for (;;) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        // Tested before drawing, so every time drawn lies below the duration and a slow machine
        // shows fewer frames, not a longer transition: at 40 ms a frame, 1000 ms gives about 25.
        if (static_cast<uint64_t>(elapsed.count()) >= transition.durationMs()) break;
        if (window.stopAsked()) {
            played.stopped = true;
            break;
        }
        transition.draw(static_cast<uint32_t>(elapsed.count()), from.pixels(), to.pixels(), work.pixels());
        window.show(work);
        ++played.presents;
    }
    // Taken before finish, which therefore does not count in the frame rate.
    played.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Runs after a stop as well as after a full run; work is the surface runPlay shows during the
    // hold.
    transition.finish(to.pixels(), work.pixels());
    return played;
}

// A plug-in library's CGEffect, called as a host calls it, every present shown.
PlayedFrames playThroughPlugin(const PlayOptions& options, MemorySurface& from, MemorySurface& to, MemorySurface& work,
                               PlayWindow& window) {
    if (options.parameters.anyNamed()) {
        throw UsageError("--plugin: a plug-in takes --param1 and --param2, not named options");
    }
    // Lives to the end of this function, so it outlasts the call made through it.
    const PluginLibrary plugin(options.pluginPath);
    uint32_t param1 = 0;
    uint32_t param2 = 0;
    // Defaults for this effect at this size. Each is replaced on its own in the call below, so
    // giving just --param1 keeps the default param2.
    packedDefaults(effectNamed(options.effect), options.width, options.height, param1, param2);
    // Separate from work: the plug-in draws in one and presents to the other, and the window shows
    // only what was presented.
    MemorySurface screen(work.width(), work.height(), work.bitsPerPixel());
    // The plug-in presents on this thread, so each present is also where the window
    // hears the user.
    int32_t running = 1;
    PlayedFrames played;
    // The callback holds references to played, running and screen, all locals of this function,
    // and is set before the call that triggers it.
    screen.onBlt([&] {
        ++played.presents;
        window.show(screen);
        if (window.stopAsked()) running = 0;
    });
    // Covers the whole surface; right and bottom lie one past the last pixel.
    RECT screenRect{0, 0, static_cast<LONG>(work.width()), static_cast<LONG>(work.height())};
    const auto started = std::chrono::steady_clock::now();
    plugin.effect()(&screen, &work, &from, &to, 0, options.parameters.param1.value_or(param1),
                    options.parameters.param2.value_or(param2), &running, &screenRect);
    played.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    played.stopped = running == 0;
    return played;
}

// The incoming picture stays on show for the hold, or until the user closes the window.
void holdIncoming(PlayWindow& window, const MemorySurface& work, double holdSeconds) {
    // Shown once before the wait, so a hold of 0 still leaves the last picture in the window.
    window.show(work);
    const auto started = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() < holdSeconds &&
           !window.stopAsked()) {
        // Keeps the wait from spinning, while Escape is still noticed within about 10 ms.
        SDL_Delay(10);
    }
}

}  // namespace

void runPlay(const PlayOptions& options) {
    // The result is dropped: the call stands here so that a name it refuses ends the run before
    // any picture is read.
    effectNamed(options.effect);
    // The command line checks the depth and the hold too; these tests cover callers that fill
    // PlayOptions themselves.
    if (options.bitsPerPixel != 16 && options.bitsPerPixel != 32) {
        throw UsageError("--bpp " + std::to_string(options.bitsPerPixel) + ": must be 16 or 32");
    }
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!(options.holdSeconds >= 0.0 && options.holdSeconds <= 3600.0)) {
        throw UsageError("--hold " + std::to_string(options.holdSeconds) + ": must be from 0 to 3600 seconds");
    }
    if (options.fromPath.empty() || options.toPath.empty()) throw UsageError("--from and --to are required");
    checkEasing(options.easing);
    if (!options.pluginPath.empty() && !options.easing.empty()) {
        throw UsageError("--easing: not with --plugin, whose call runs on its own clock");
    }
    // Loaded before the window opens, so a picture that cannot be read does not flash an empty
    // window.
    const PicturePair pictures = loadPicturePair(options.fromPath, options.toPath, options.width, options.height);

    MemorySurface work(options.width, options.height, options.bitsPerPixel);
    MemorySurface from(options.width, options.height, options.bitsPerPixel);
    MemorySurface to(options.width, options.height, options.bitsPerPixel);
    pictureIntoSurface(pictures.from, from);
    pictureIntoSurface(pictures.to, to);
    // Work starts as a copy of the outgoing picture, the state the transition begins from.
    pictureIntoSurface(pictures.from, work);

    const std::string playedBy = options.pluginPath.empty() ? options.effect : options.pluginPath;
    // A plug-in library is named by its file: it need not be the effect's own.
    PlayWindow window("segue play: " + playedBy, options.width, options.height, options.bitsPerPixel);
    // Has to follow the window, since SDL has no current driver until video has started.
    checkDisplayShown();
    // Puts the outgoing picture up while the player gets ready; it is not counted as a present.
    window.show(from);
    const PlayedFrames played = options.pluginPath.empty() ? playThroughLibrary(options, from, to, work, window)
                                                           : playThroughPlugin(options, from, to, work, window);
    std::printf("%s: %llu frames presented in %.3f s, %.1f frames per second%s\n", playedBy.c_str(),
                static_cast<unsigned long long>(played.presents), played.seconds,
                played.seconds > 0 ? static_cast<double>(played.presents) / played.seconds : 0.0,
                played.stopped ? " (stopped)" : "");
    // The hold can last up to an hour, so the result is pushed out before it starts.
    std::fflush(stdout);
    if (!played.stopped) holdIncoming(window, work, options.holdSeconds);
}

Command addPlayCommand(CLI::App& app) {
    // Shared with the callback below, because parsing fills both objects after this function has
    // returned.
    auto options = std::make_shared<PlayOptions>();
    auto size = std::make_shared<std::string>("640x480");
    CLI::App* play = app.add_subcommand("play", "Play an effect's plug-in in real time in a window (Escape stops it)");
    play->add_option("effect", options->effect, "Effect: " + effectList())->required();
    play->add_option("--from", options->fromPath, "Outgoing picture, PNG, JPEG, WebP or TIFF")->required();
    play->add_option("--to", options->toPath, "Incoming picture, PNG, JPEG, WebP or TIFF")->required();
    play->add_option("--size", *size, "Picture size WIDTHxHEIGHT, " + kSideLimit + "; pictures are scaled to cover it")
        ->capture_default_str();
    play->add_option("--bpp", options->bitsPerPixel, "Bits per pixel: 16 (RGB565) or 32")
        ->capture_default_str()
        ->check(bitsPerPixel());
    addParameterOptions(play, options->parameters);
    addEasingOption(play, options->easing);
    play->add_option("--hold", options->holdSeconds, "Seconds the incoming picture stays on show at the end, 0 to 3600")
        ->capture_default_str()
        ->check(seconds(3600));
    play->add_option("--plugin", options->pluginPath,
                     "Play this plug-in library through its CGEffect, as a host calls it, instead of the library");
    // Set before the option is added, so it stands unless --threads overrides it.
    options->threads = threadsPerProcessor();
    addThreadsOption(play, options->threads, "one per processor; a --plugin draws on one");
    return {play, [options, size] {
                // Must come before runPlay, which reads width and height and never sees the text.
                parseSize(*size, options->width, options->height);
                runPlay(*options);
            }};
}

}  // namespace segue
