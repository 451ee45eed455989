/*
 * Turns the answers of a platform::MachineInfo into the texts and numbers of the statistics
 * record. Each function asks the machine once and only formats or joins what it gets.
 * GetOsDescription leaves its formatting to DescribeOs, so the same text can be built from a given
 * version.
 */
#include "launcher/report/Collectors.h"

#include "kernel/Format.h"

namespace {

const char kNoMachineId[] = "GDFSG4FDS1234";

}  // namespace

std::string GetMachineId(platform::MachineInfo& machine) {
    std::vector<platform::NetworkAdapter> adapters = machine.networkAdapters();
    if (adapters.empty())
        return kNoMachineId;
    // Takes six bytes of the first adapter, each written as two upper-case digits, so a byte of 10
    // becomes "0A".
    const auto& a = adapters.front().address;
    return formatText<char>("%02X%02X%02X%02X%02X%02X", {a[0], a[1], a[2], a[3], a[4], a[5]});
}

std::string GetOsDescription(platform::MachineInfo& machine) {
    return DescribeOs(machine.osVersion());
}

std::string DescribeOs(const platform::OsVersion& version) {
    std::string servicePack;
    // The service-pack part carries its own trailing space: name "X", 64 bit, no service pack and
    // build 10.0.19045 give "X 64 bit (build 10.0.19045)", and service pack 1 gives "X 64 bit SP 1
    // (build 10.0.19045)".
    if (version.servicePack != 0)
        servicePack = formatText<char>("SP %d ", {version.servicePack});
    return formatText<char>("%s %s %s(build %d.%d.%d)",
                            {version.name, version.is64Bit ? "64 bit" : "32 bit", servicePack,
                             version.major, version.minor, version.build});
}

uint64_t GetTotalPhysicalMemory(platform::MachineInfo& machine) {
    return machine.totalPhysicalMemory();
}

std::string GetDiskSerials(platform::MachineInfo& machine) {
    std::string serials;
    // Joined with no separator, in the order the machine lists them.
    for (const std::string& serial : machine.diskSerials()) serials += serial;
    return serials;
}

String GetBoardSerial(platform::MachineInfo& machine) {
    return String::fromUtf8(machine.boardSerial());
}

std::vector<GpuInfo> GetGpuList(platform::MachineInfo& machine) {
    std::vector<GpuInfo> gpus;
    for (const platform::GraphicsAdapter& adapter : machine.graphicsAdapters())
        gpus.push_back(GpuInfo{adapter.description, adapter.vendorId, adapter.deviceId,
                               adapter.dedicatedVideoMemory});
    return gpus;
}
