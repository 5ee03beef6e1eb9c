/*
 * Loads a plug-in with dlopen, finds its CGEffect and holds the library open for the object's
 * lifetime, and looks up built-in paths by effect name.
 */
#include "tools/segue/plugin_library.h"

#include <dlfcn.h>

#include "tools/segue/errors.h"

namespace segue {

PluginLibrary::PluginLibrary(const std::string& path) {
    // A bare name would send dlopen searching the system's library folders.
    const std::string where = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW resolves every function at once, so an unresolved one fails here and not in the
    // middle of an effect.
    handle_ = dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw UsageError(path + ": cannot be loaded as a plug-in (" + dlerror() + ")");
    effect_ = reinterpret_cast<CGEffectFunction>(dlsym(handle_, "CGEffect"));
    if (effect_ == nullptr) {
        // The destructor does not run when the constructor throws, so the handle is closed here.
        dlclose(handle_);
        throw UsageError(path + ": is not a plug-in, it has no CGEffect");
    }
}

PluginLibrary::~PluginLibrary() { dlclose(handle_); }

const std::vector<std::pair<std::string_view, std::string_view>>& builtPlugins() {
    static const std::vector<std::pair<std::string_view, std::string_view>> plugins = {
#include "segue_built_plugins.inc"
    };
    return plugins;
}

std::string builtPluginPath(const std::string& effect) {
    for (const auto& [name, path] : builtPlugins())
        if (name == effect) return std::string(path);
    throw UsageError("the " + effect + " plug-in is not built with this segue; give its library with --plugin");
}

}  // namespace segue
