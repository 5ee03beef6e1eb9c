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

// Each plug-in's library by effect name: beside an installed segue, or where the build
// put it.
const std::vector<std::pair<std::string, std::string>>& builtPlugins();

}  // namespace segue
