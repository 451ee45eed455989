/*
 * Gathers hardware and OS details on Linux by reading text files under a root directory: sysfs,
 * procfs, os-release, udev data and the PCI id list. It also calls uname and, on x86, the cpuid
 * instruction, and these two ignore the root. machineInfo() reads "/", while machineInfoAt can
 * read a copied tree. Helpers read missing files as empty text, list directories in sorted order
 * and parse MAC addresses, sizes and numbers. Each query is independent and keeps no state beyond
 * the root.
 */
#include <sys/utsname.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/MachineInfo.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr unsigned kLoopbackFlag = 0x8;  // IFF_LOOPBACK
constexpr int kLoopbackType = 772;       // ARPHRD_LOOPBACK
constexpr size_t kDriveCount = 4;

std::string trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    // For example "  ab \n" gives "ab"; text that is all blanks gives an empty string.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The information files are small; an unreadable one reads as empty.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file leaves the stream failed, so the result is an empty string rather than an
    // error.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string readLine(const fs::path& path) {
    std::string text = readText(path);
    return trim(text.substr(0, text.find('\n')));
}

unsigned long readNumber(const fs::path& path) {
    // Base 0 reads sysfs ids such as "0x10de" as hex and plain counts as decimal; empty or
    // non-numeric text gives 0.
    return std::strtoul(readLine(path).c_str(), nullptr, 0);
}

std::vector<std::string> sortedNames(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // An error ends the listing early, and a missing directory gives no names; sorting keeps the
    // order the same from one run to the next.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool pathExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

// "02:fc:00:00:00:01"; longer addresses (InfiniBand) and malformed ones are refused.
bool parseMac(const std::string& text, std::array<std::uint8_t, 6>& out) {
    // 17 characters are six two-digit hex pairs joined by five colons.
    if (text.size() != 17)
        return false;
    for (size_t i = 0; i < out.size(); ++i) {
        // The colons must sit at offsets 2, 5, 8, 11 and 14.
        if (i > 0 && text[i * 3 - 1] != ':')
            return false;
        char* end = nullptr;
        std::string pair = text.substr(i * 3, 2);
        unsigned long v = std::strtoul(pair.c_str(), &end, 16);
        // Both characters must be used by strtoul, so a pair such as "0g" is refused.
        if (end != pair.c_str() + 2)
            return false;
        out[i] = static_cast<std::uint8_t>(v);
    }
    return true;
}

// "card0", "card1" ...: the adapters; "card0-HDMI-A-1" and the like are their connectors.
bool isCardName(const std::string& name) {
    // A bare "card" fails the length test, and connector names fail the digit test at the '-'.
    return name.size() > 4 && name.compare(0, 4, "card") == 0 &&
           std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string hex4(std::uint32_t v) {
    char text[16];
    // Ids are padded to four lowercase hex digits, the form the id list uses, for example 0x10de
    // gives "10de".
    std::snprintf(text, sizeof(text), "%04x", v);
    return text;
}

// The vendor and device names of the PCI id list, when one is installed.
std::string pciName(const fs::path& root, std::uint32_t vendorId, std::uint32_t deviceId) {
    const std::string vendor = hex4(vendorId);
    const std::string device = hex4(deviceId);
    // Paths are taken under the root, and the first list that names the vendor decides the result.
    for (const char* list : {"usr/share/misc/pci.ids", "usr/share/hwdata/pci.ids"}) {
        std::ifstream in(root / list);
        std::string vendorName;
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#')
                continue;
            if (line[0] != '\t') {
                // Vendor lines have no indent, so meeting one after the wanted vendor means that
                // vendor's device lines are over.
                if (!vendorName.empty())
                    break;
                if (line.compare(0, 4, vendor) == 0 && line.size() > 4 && line[4] == ' ')
                    vendorName = trim(line.substr(4));
            } else if (!vendorName.empty() && line.size() > 6 && line[1] != '\t' &&
                       line.compare(1, 4, device) == 0) {
                // The vendor name, a space and the device name, with the four-digit id and its
                // blanks removed.
                return vendorName + " " + trim(line.substr(5));
            }
        }
        if (!vendorName.empty())
            return vendorName + " [" + vendor + ":" + device + "]";
    }
    return {};
}

std::string udevValue(const fs::path& root, const std::string& devNumbers, const std::string& key) {
    // udev names a block device's data file "b" plus the "major:minor" text from sysfs, for
    // example "b8:0".
    std::ifstream in(root / "run/udev/data" / ("b" + devNumbers));
    const std::string prefix = "E:" + key + "=";
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            return trim(line.substr(prefix.size()));
    }
    return {};
}

bool parseSize(const std::string& text, const char* format, ScreenSize& size) {
    return std::sscanf(text.c_str(), format, &size.width, &size.height) == 2 && size.width > 0 &&
           size.height > 0;
}

class PosixMachineInfo final : public MachineInfo {
public:
    explicit PosixMachineInfo(fs::path root) : m_root(std::move(root)) {}

    std::vector<NetworkAdapter> networkAdapters() override {
        std::vector<NetworkAdapter> adapters;
        const fs::path dir = m_root / "sys/class/net";
        for (const std::string& name : sortedNames(dir)) {
            // Either the loopback bit in flags or the loopback hardware type rules the interface
            // out.
            bool loopback = (readNumber(dir / name / "flags") & kLoopbackFlag) != 0 ||
                            readNumber(dir / name / "type") == kLoopbackType;
            NetworkAdapter adapter{name, {}};
            // Addresses that are not six bytes, such as InfiniBand ones, and unreadable address
            // files are skipped.
            if (loopback || !parseMac(readLine(dir / name / "address"), adapter.address))
                continue;
            // An all-zero address is skipped as well.
            if (std::all_of(adapter.address.begin(), adapter.address.end(),
                            [](std::uint8_t b) { return b == 0; }))
                continue;
            adapters.push_back(adapter);
        }
        return adapters;
    }

    OsVersion osVersion() override {
        OsVersion version;
        utsname info{};
        bool named = ::uname(&info) == 0;
        for (const char* file : {"etc/os-release", "usr/lib/os-release"}) {
            std::istringstream lines(readText(m_root / file));
            // The inner loop stops at the first PRETTY_NAME, and etc/os-release is tried before
            // usr/lib/os-release.
            for (std::string line; version.name.empty() && std::getline(lines, line);) {
                if (line.compare(0, 12, "PRETTY_NAME=") == 0)
                    version.name = unquote(trim(line.substr(12)));
            }
            if (!version.name.empty())
                break;
        }
        // Without uname only the name from os-release is filled in; the bitness and version
        // numbers keep their defaults.
        if (!named)
            return version;
        if (version.name.empty())
            version.name = info.sysname;
        std::string machine = info.machine;
        // Machine names such as x86_64 or aarch64 contain "64", while s390x does not and is listed
        // on its own.
        version.is64Bit = machine.find("64") != std::string::npos || machine == "s390x";
        // A release such as "6.5.0-14-generic" gives 6, 5 and 0; fields that do not parse keep
        // their defaults.
        std::sscanf(info.release, "%d.%d.%d", &version.major, &version.minor, &version.build);
        return version;
    }

    std::uint64_t totalPhysicalMemory() override {
        std::istringstream lines(readText(m_root / "proc/meminfo"));
        for (std::string line; std::getline(lines, line);) {
            unsigned long long kib = 0;
            // meminfo counts in units of 1024 bytes, so 16384000 kB gives 16777216000 bytes.
            if (std::sscanf(line.c_str(), "MemTotal: %llu kB", &kib) == 1)
                return kib * 1024;
        }
        // 0 when no MemTotal line is found, including when the file cannot be read.
        return 0;
    }

    bool cpuid(std::uint32_t leaf, std::array<std::uint32_t, 4>& regs) override {
#if defined(__x86_64__) || defined(__i386__)
        // __get_cpuid checks that the instruction exists and knows the leaf.
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (!__get_cpuid(leaf, &a, &b, &c, &d))
            return false;
        regs = {a, b, c, d};
        return true;
#else
        // On other processors no leaf can be read, so the call always fails.
        return false;
#endif
    }

    std::vector<std::string> diskSerials() override {
        std::vector<std::string> serials;
        const fs::path dir = m_root / "sys/block";
        size_t drives = 0;
        for (const std::string& name : sortedNames(dir)) {
            // Loop, RAM and mapper devices have no hardware behind them; optical drives
            // are no physical drives on the other system either.
            if (!pathExists(dir / name / "device") || name.compare(0, 2, "sr") == 0)
                continue;
            // The slot is counted before any serial is read, so drives with no serial still use up
            // the limit; the fifth qualifying drive ends the loop.
            if (drives++ == kDriveCount)
                break;
            // Three sources are tried in order: device/serial, then serial, then udev's
            // ID_SERIAL_SHORT.
            std::string serial = readLine(dir / name / "device/serial");
            if (serial.empty())
                serial = readLine(dir / name / "serial");
            if (serial.empty())
                serial = udevValue(m_root, readLine(dir / name / "dev"), "ID_SERIAL_SHORT");
            // A drive with no serial adds nothing, so the list can be shorter than the number of
            // drives checked.
            if (!serial.empty())
                serials.push_back(serial);
        }
        return serials;
    }

    std::string boardSerial() override {
        return readLine(m_root / "sys/class/dmi/id/board_serial");
    }

    std::vector<GraphicsAdapter> graphicsAdapters() override {
        std::vector<std::string> cards;
        const fs::path dir = m_root / "sys/class/drm";
        for (const std::string& name : sortedNames(dir)) {
            if (isCardName(name))
                cards.push_back(name);
        }
        // Sorting on the number puts card10 after card2, where sortedNames' text order would put
        // it before.
        std::sort(cards.begin(), cards.end(), [](const std::string& a, const std::string& b) {
            return std::atoi(a.c_str() + 4) < std::atoi(b.c_str() + 4);
        });
        std::vector<GraphicsAdapter> adapters;
        for (const std::string& card : cards) {
            const fs::path device = dir / card / "device";
            GraphicsAdapter adapter;
            adapter.vendorId = static_cast<std::uint32_t>(readNumber(device / "vendor"));
            adapter.deviceId = static_cast<std::uint32_t>(readNumber(device / "device"));
            // A missing memory file reads as 0.
            adapter.dedicatedVideoMemory = readNumber(device / "mem_info_vram_total");
            // The description falls back from the id list to the driver name and finally to the
            // card's own name.
            adapter.description = pciName(m_root, adapter.vendorId, adapter.deviceId);
            if (adapter.description.empty())
                adapter.description = driverName(device);
            if (adapter.description.empty())
                adapter.description = card;
            adapters.push_back(adapter);
        }
        return adapters;
    }

    ScreenSize primaryScreen() override {
        ScreenSize size;
        const fs::path dir = m_root / "sys/class/drm";
        for (const std::string& name : sortedNames(dir)) {
            // Only connector entries of the form "cardN-..." are looked at.
            if (name.compare(0, 4, "card") != 0 || name.find('-') == std::string::npos)
                continue;
            // The first mode a connected screen lists is its preferred one.
            if (readLine(dir / name / "status") == "connected" &&
                parseSize(readLine(dir / name / "modes"), "%dx%d", size))
                return size;
        }
        // Without a connected DRM screen, the framebuffer's "width,height" size is used.
        if (parseSize(readLine(m_root / "sys/class/graphics/fb0/virtual_size"), "%d,%d", size))
            return size;
        // A failed parse may have written into size, so an empty ScreenSize is returned instead of
        // it.
        return {};
    }

private:
    static std::string unquote(const std::string& text) {
        // Only a matching pair of quotes is removed: "\"Name\"" gives Name, while a single or
        // mismatched quote is left as it is.
        if (text.size() >= 2 && (text[0] == '"' || text[0] == '\'') && text.back() == text[0])
            return text.substr(1, text.size() - 2);
        return text;
    }

    // "i915 [8086:9a49]" when the id list does not name the adapter.
    static std::string driverName(const fs::path& device) {
        std::istringstream lines(readText(device / "uevent"));
        for (std::string line; std::getline(lines, line);) {
            // uevent's DRIVER line holds the name of the kernel driver bound to the device.
            if (line.compare(0, 7, "DRIVER=") == 0)
                return trim(line.substr(7)) + " [" + hex4(readNumber(device / "vendor")) + ":" +
                       hex4(readNumber(device / "device")) + "]";
        }
        return {};
    }

    fs::path m_root;
};

}  // namespace

MachineInfo& machineInfo() {
    static PosixMachineInfo instance("/");
    return instance;
}

std::unique_ptr<MachineInfo> machineInfoAt(const std::string& root) {
    return std::make_unique<PosixMachineInfo>(root);
}

}  // namespace platform
