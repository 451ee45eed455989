#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct NetworkAdapter {
    std::string name;
    std::array<std::uint8_t, 6> address{};  // the hardware (MAC) address
};

struct GraphicsAdapter {
    std::string description;  // UTF-8
    std::uint32_t vendorId = 0;
    std::uint32_t deviceId = 0;
    std::uint64_t dedicatedVideoMemory = 0;  // bytes; 0 when the system does not tell
};

struct OsVersion {
    std::string name;      // the system's product name, UTF-8
    bool is64Bit = false;  // the system's, not the program's
    int servicePack = 0;   // 0: none
    int major = 0;
    int minor = 0;
    int build = 0;
};

struct ScreenSize {
    int width = 0;
    int height = 0;
};

// What the statistics record says about the machine. Every query answers with an empty
// list, empty text or 0 when its source fails; none fails loudly. Any thread may call.
class MachineInfo {
public:
    virtual ~MachineInfo() = default;

    // Adapters with a six-byte hardware address, ordered by name so that the same machine
    // always names the same one first. Loopback adapters and all-zero addresses are left
    // out: they are the same on every machine.
    virtual std::vector<NetworkAdapter> networkAdapters() = 0;
    virtual OsVersion osVersion() = 0;
    // Bytes of physical memory.
    virtual std::uint64_t totalPhysicalMemory() = 0;
    // Processor identification: regs receives EAX, EBX, ECX and EDX of the leaf. False
    // where the processor has no such instruction or does not know the leaf.
    virtual bool cpuid(std::uint32_t leaf, std::array<std::uint32_t, 4>& regs) = 0;
    // Serial numbers of the first four physical drives, in drive order, blanks trimmed;
    // drives that do not tell are left out.
    virtual std::vector<std::string> diskSerials() = 0;
    // The main board's serial number, trimmed; often readable only by the administrator.
    virtual std::string boardSerial() = 0;
    // Graphics adapters in the system's enumeration order.
    virtual std::vector<GraphicsAdapter> graphicsAdapters() = 0;
    // The primary screen's size in pixels; 0 by 0 when there is none.
    virtual ScreenSize primaryScreen() = 0;
};

MachineInfo& machineInfo();

// The same queries, with the system's information files read below root instead of "/"
// (tests prepare such a tree). Processor identification and the kernel's own answers
// (version, architecture) still come from the running system.
std::unique_ptr<MachineInfo> machineInfoAt(const std::string& root);

}  // namespace platform
