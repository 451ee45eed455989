/*
 * Loads shared libraries by their Windows-style names through dlopen, turning a ".dll" name into
 * "lib...so", and looks up symbols and unloads modules; a null handle finds no symbol and unloads
 * nothing.
 */
#include <dlfcn.h>

#include "platform/Modules.h"

namespace platform {
namespace {

// "FileSystem.dll" becomes "libFileSystem.so", looked up along the loader's search path.
std::string systemName(const std::string& name) {
    std::string base = name;
    // The suffix test is case-sensitive, so "X.DLL" becomes "libX.DLL.so".
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".dll") == 0) {
        base.resize(base.size() - 4);
    }
    return "lib" + base + ".so";
}

class PosixModules final : public Modules {
public:
    Handle load(const std::string& name) override {
        // RTLD_NOW resolves every symbol at load, so a missing dependency makes load return null
        // instead of failing on a later call.
        return ::dlopen(systemName(name).c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    void* symbol(Handle module, const std::string& name) override {
        return module ? ::dlsym(module, name.c_str()) : nullptr;
    }
    void unload(Handle module) override {
        if (module)
            ::dlclose(module);
    }
};

}  // namespace

Modules& modules() {
    static PosixModules instance;
    return instance;
}

}  // namespace platform
