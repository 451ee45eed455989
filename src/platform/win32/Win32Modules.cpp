/*
 * Loads libraries, finds their exported symbols and frees them through the Win32 loader, behind
 * the platform Modules interface. modules() returns one function-local instance.
 */
#include <windows.h>

#include "platform/Modules.h"
#include "platform/win32/Win32Text.h"

namespace platform {
namespace {

// Modules keep their Windows names; the system searches the program's folder first.
class Win32Modules final : public Modules {
public:
    Handle load(const std::string& name) override {
        return reinterpret_cast<Handle>(::LoadLibraryW(widen(name).c_str()));
    }
    void* symbol(Handle module, const std::string& name) override {
        if (!module)
            return nullptr;
        // The name goes to GetProcAddress unconverted because that call takes a narrow string. A
        // null handle returns null before any call.
        return reinterpret_cast<void*>(
            ::GetProcAddress(static_cast<HMODULE>(module), name.c_str()));
    }
    void unload(Handle module) override {
        if (module)
            ::FreeLibrary(static_cast<HMODULE>(module));
    }
};

}  // namespace

Modules& modules() {
    static Win32Modules instance;
    return instance;
}

}  // namespace platform
