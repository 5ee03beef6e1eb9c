/*
 * Plays one effect live: both pictures are loaded into surfaces, the plug-in's CGEffect is called
 * once, and each present it makes on the screen surface is copied to an SDL window. There is no
 * separate event loop. The screen's onBlt callback does the showing and the listening, and it
 * clears the running flag whose address the plug-in was given. Options are checked and the library
 * loaded before the window opens, so bad usage never flashes one up. The four surfaces and the
 * window share one size and depth, since the window's texture is updated straight from surface
 * memory.
 */
#include "tools/segue/play.h"

#include "tools/segue/plugin_library.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/memory_surface.h"
#include "tools/segue/effect_defaults.h"
#include "tools/segue/effects.h"
#include "tools/segue/errors.h"
#include "tools/segue/preview.h"
#include "tools/segue/surface_io.h"

namespace segue {

namespace {

// A window showing surfaces of one size and pixel format.
class PlayWindow {
public:
    // A constructor that throws gets no destructor call, so the failure path below has to run
    // close() itself.
    PlayWindow(const std::string& title, uint32_t width, uint32_t height, uint32_t bitsPerPixel) {
        SDL_SetMainReady();
        if (SDL_Init(SDL_INIT_VIDEO) != 0) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<int>(width),
                                   static_cast<int>(height), 0);
        if (window_ != nullptr) {
            // With vsync each present waits for the display's refresh. Where no such renderer can
            // be had, any renderer will do, and presents then return without that wait.
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
            if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        }
        // RGB565 words, and 32-bit words of blue, green, red from the low byte up with the
        // top byte ignored (the plug-ins leave it as they find it or fill it).
        const Uint32 format = bitsPerPixel == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
        // A failed window leaves the renderer null and a failed renderer leaves the texture null,
        // so the one test of the texture covers all three steps.
        if (renderer_ != nullptr) {
            texture_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, static_cast<int>(width),
                                         static_cast<int>(height));
        }
        if (texture_ == nullptr) {
            // Copied before close(), whose own SDL calls may replace the error text.
            const std::string reason = SDL_GetError();
            close();
            throw std::runtime_error("cannot open a window: " + reason);
        }
    }
    ~PlayWindow() { close(); }
    PlayWindow(const PlayWindow&) = delete;
    PlayWindow& operator=(const PlayWindow&) = delete;

    void show(const MemorySurface& surface) {
        // The null rectangle updates the whole texture. The surface's own pitch is passed, so its
        // rows may be longer than the visible pixels.
        SDL_UpdateTexture(texture_, nullptr, surface.pixels(), static_cast<int>(surface.pitch()));
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    // Reads the events waiting; true once the user has pressed Escape or closed the window.
    bool stopAsked() {
        SDL_Event event;
        // Empties the queue on each call. The answer is kept in a member, so once the user has
        // asked to stop, later calls go on saying so.
        while (SDL_PollEvent(&event)) {
            const bool escape = event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE;
            const bool closed = event.type == SDL_QUIT ||
                                (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE);
            if (escape || closed) stopAsked_ = true;
        }
        return stopAsked_;
    }

private:
    // Destroys in the reverse order of creation, as the texture belongs to the renderer and the
    // renderer to the window. Null members are skipped, which lets it run after a partly failed
    // construction.
    void close() {
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        SDL_Quit();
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

void runPlay(const PlayOptions& options) {
    if (!isEffectName(options.effect)) throw UsageError("unknown effect '" + options.effect + "'");
    if (options.bitsPerPixel != 16 && options.bitsPerPixel != 32) {
        throw UsageError("--bpp " + std::to_string(options.bitsPerPixel) + ": must be 16 or 32");
    }
    if (options.fromPath.empty() || options.toPath.empty()) throw UsageError("--from and --to are required");
    const PicturePair pictures = loadPicturePair(options.fromPath, options.toPath, options.width, options.height);
    // Must outlive the call below: unloading the library would take the effect's code away.
    const PluginLibrary plugin(options.pluginPath.empty() ? builtPluginPath(options.effect) : options.pluginPath);
    const EffectParams params = effectParams(options.effect, options.width, options.height, options.param1, options.param2);

    MemorySurface screen(options.width, options.height, options.bitsPerPixel);
    MemorySurface work(options.width, options.height, options.bitsPerPixel);
    MemorySurface from(options.width, options.height, options.bitsPerPixel);
    MemorySurface to(options.width, options.height, options.bitsPerPixel);
    pictureIntoSurface(pictures.from, from);
    pictureIntoSurface(pictures.to, to);
    // The work surface starts as a copy of the outgoing picture, and the effect is handed it along
    // with the screen.
    pictureIntoSurface(pictures.from, work);

    PlayWindow window("segue play: " + options.effect, options.width, options.height, options.bitsPerPixel);
    window.show(from);
    // The plug-in presents on this thread, so each present is also where the window
    // hears the user.
    int32_t running = 1;
    // Counts only what the effect presents; the window.show calls before and after it are left out
    // of the printed rate.
    uint64_t presents = 0;
    screen.onBlt([&] {
        ++presents;
        window.show(screen);
        if (window.stopAsked()) running = 0;
    });
    RECT screenRect{0, 0, static_cast<LONG>(options.width), static_cast<LONG>(options.height)};
    const auto started = std::chrono::steady_clock::now();
    // The running flag goes in by address, so a change made by the callback can be seen while the
    // call is still under way.
    plugin.effect()(&screen, &work, &from, &to, 0, params.param1, params.param2, &running, &screenRect);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    // The call leaves the incoming picture in the work surface; the host shows it.
    window.show(work);

    const double seconds = took.count();
    // 120 presents in 2 s print as 60.0 frames per second. A measured time of zero prints 0.0
    // instead of dividing by it.
    std::printf("%s: %llu frames presented in %.3f s, %.1f frames per second%s\n", options.effect.c_str(),
                static_cast<unsigned long long>(presents), seconds, seconds > 0 ? presents / seconds : 0.0,
                running == 0 ? " (stopped)" : "");
}

}  // namespace segue
