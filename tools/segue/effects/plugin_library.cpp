#include "tools/segue/effects/plugin_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "tools/segue/base/errors.h"

namespace segue {

PluginLibrary::PluginLibrary(const std::string& path) {
    // A bare name would send dlopen searching the system's library folders.
    const std::string where = path.find('/') == std::string::npos ? "./" + path : path;
    handle_ = dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw UsageError(path + ": cannot be loaded as a plug-in (" + dlerror() + ")");
    effect_ = reinterpret_cast<CGEffectFunction>(dlsym(handle_, "CGEffect"));
    if (effect_ == nullptr) {
        dlclose(handle_);
        throw UsageError(path + ": is not a plug-in, it has no CGEffect");
    }
}

PluginLibrary::~PluginLibrary() { dlclose(handle_); }

namespace {

// The plug-ins' folder of an installed segue, beside the folder segue lies in.
std::filesystem::path installedPluginFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return self.parent_path() / SEGUE_PLUGINS_FROM_BIN;
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& builtPlugins() {
    static const std::vector<std::pair<std::string, std::string>> plugins = [] {
        // Where the build put them, for a segue run from its build tree.
        const std::vector<std::pair<std::string, std::string>> built = {
#include "segue_built_plugins.inc"
        };
        const std::filesystem::path installed = installedPluginFolder();
        std::vector<std::pair<std::string, std::string>> found;
        for (const auto& [name, buildPath] : built) {
            const std::filesystem::path installedPath = installed / std::filesystem::path(buildPath).filename();
            std::error_code error;
            const bool isInstalled = !installed.empty() && std::filesystem::exists(installedPath, error);
            found.emplace_back(name, isInstalled ? installedPath.string() : buildPath);
        }
        return found;
    }();
    return plugins;
}

}  // namespace segue
