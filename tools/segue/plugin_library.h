#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "segue/cgeffect.h"

namespace segue {

// A plug-in library as a host loads it: by path, with CGEffect found by name. Throws
// UsageError when the file cannot be loaded or exports no CGEffect.
class PluginLibrary {
public:
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    CGEffectFunction effect() const { return effect_; }

private:
    void* handle_ = nullptr;
    CGEffectFunction effect_ = nullptr;
};

// Each plug-in's library where the build put it, by effect name.
const std::vector<std::pair<std::string_view, std::string_view>>& builtPlugins();
// The built library of one effect; throws UsageError when there is none.
std::string builtPluginPath(const std::string& effect);

}  // namespace segue
