#pragma once

#include <dlfcn.h>

#include "segue/cgeffect.h"

namespace segue::testing {

// A plug-in as a host loads it: by path, with CGEffect found by name.
class LoadedPlugin {
public:
    explicit LoadedPlugin(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~LoadedPlugin() {
        if (handle_) dlclose(handle_);
    }
    CGEffectFunction effect() const {
        return handle_ ? reinterpret_cast<CGEffectFunction>(dlsym(handle_, "CGEffect")) : nullptr;
    }

private:
    void* handle_;
};

}  // namespace segue::testing
