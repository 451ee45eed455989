/*
 * Fills a JSON object with the machine description for the update-start event. Every value is
 * asked from the given MachineInfo, numbers are scaled to whole units and texts are UTF-8.
 * RecordText writes the finished object without indentation.
 */
#include "launcher/report/UpdateStartRecord.h"

#include <json/writer.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "kernel/Format.h"
#include "launcher/report/Collectors.h"

namespace {

constexpr uint64_t kGiB = 1ull << 30;
constexpr uint64_t kMiB = 1ull << 20;
constexpr uint32_t kExtendedLeaves = 0x80000000;
constexpr uint32_t kLastBrandLeaf = 0x80000004;

// The processor's brand text from the three extended leaves that hold it; empty where the
// processor does not carry one.
std::string processorBrand(platform::MachineInfo& machine) {
    std::array<uint32_t, 4> regs{};
    // Leaf 0x80000000 answers the highest extended leaf in its first register; below 0x80000004,
    // the brand leaves are absent.
    if (!machine.cpuid(kExtendedLeaves, regs) || regs[0] < kLastBrandLeaf)
        return {};
    // Three leaves of 16 bytes give 48 characters; the 49th byte stays zero as the terminator.
    char brand[49] = {};
    for (uint32_t i = 0; i < 3; ++i) {
        if (!machine.cpuid(kExtendedLeaves + 2 + i, regs))
            return {};
        std::memcpy(brand + i * 16, regs.data(), 16);
    }
    // Trimming drops the padding spaces that may surround the brand text.
    String text = String::fromUtf8(brand).trim();
    return text.toUtf8();
}

}  // namespace

void BuildMachineInfo(Json::Value& record, platform::MachineInfo& machine) {
    record["操作系统及版本"] = GetOsDescription(machine);
    // Whole GiB, rounded down: 17179869184 bytes give 16, and 1.9 GiB gives 1.
    record["内存"] = Json::UInt64(GetTotalPhysicalMemory(machine) / kGiB);

    std::array<uint32_t, 4> regs{};
    // Leaf 1's fourth and first registers as 16 lower-case hex digits; empty when the machine
    // cannot answer cpuid.
    record["CPU序列号"] =
        machine.cpuid(1, regs) ? formatText<char>("%08x%08x", {regs[3], regs[0]}) : std::string();
    std::string brand = processorBrand(machine);
    // The model key is left out entirely when no brand text was found.
    if (!brand.empty())
        record["CPU型号"] = brand;

    record["硬盘序列号"] = GetDiskSerials(machine);
    record["主板序列号"] = GetBoardSerial(machine).toUtf8();
    record["网卡mac"] = GetMachineId(machine);
    // One object for all adapters: the last one's values remain.
    for (const GpuInfo& gpu : GetGpuList(machine)) {
        Json::Value& card = record["显卡"];
        card["name"] = gpu.name;
        card["id"] = Json::UInt(gpu.deviceId);
        // Video memory is given in whole MiB, rounded down.
        card["memory"] = Json::UInt64(gpu.dedicatedVideoMemory / kMiB);
    }
    platform::ScreenSize screen = machine.primaryScreen();
    // Width and height joined by "*", so 1920 by 1080 gives "1920*1080".
    record["分辨率"] = formatText<char>("%d*%d", {screen.width, screen.height});
}

Json::Value BuildUpdateStartRecord(platform::MachineInfo& machine) {
    Json::Value record(Json::objectValue);
    record["事件类型"] = "游戏客户端更新";
    record["事件子类"] = "開始更新";
    BuildMachineInfo(record, machine);
    return record;
}

std::string RecordText(const Json::Value& record) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, record);
}
