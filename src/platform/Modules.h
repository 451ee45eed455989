#pragma once

#include <string>

namespace platform {

// Optional plug-in modules, loaded the way the system loads libraries.
class Modules {
public:
    using Handle = void*;
    virtual ~Modules() = default;
    // Null when the module cannot be found or loaded. The Windows name ("FileSystem.dll")
    // is mapped to the system's own ("libFileSystem.so").
    virtual Handle load(const std::string& name) = 0;
    virtual void* symbol(Handle module, const std::string& name) = 0;
    virtual void unload(Handle module) = 0;
};

Modules& modules();

}  // namespace platform
