/*
 * Checks platform::machineInfoAt against the folder tree from writeMachineTree, reading network
 * adapters, drive serials, board serial, memory, graphics adapters, screen size and system version
 * under the given root. An almost empty tree and a bare folder check the fallbacks. cpuid is
 * checked on the real processor.
 */
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cstdio>

#include "platform/MachineInfo.h"
#include "platform/MachineTree.h"

namespace {

using Address = std::array<std::uint8_t, 6>;

}  // namespace

TEST(MachineInfo, PreparedMachine) {
    TempDir root;
    writeMachineTree(root);
    auto machine = platform::machineInfoAt(root.path());

    auto adapters = machine->networkAdapters();
    ASSERT_EQ(adapters.size(), 2u);
    EXPECT_EQ(adapters[0].name, "enp3s0");
    // The address "a4:BB:6d:00:1e:2f" mixes upper and lower case, and both parse to the same
    // bytes.
    EXPECT_EQ(adapters[0].address, (Address{0xa4, 0xbb, 0x6d, 0x00, 0x1e, 0x2f}));
    EXPECT_EQ(adapters[1].name, "eth1");

    // Serials are trimmed. sda's serial comes from the udev record named after its "dev" number
    // 8:0, sdb with no serial is skipped, and the list ends before sdd.
    EXPECT_EQ(machine->diskSerials(), (std::vector<std::string>{"S4EVNF0M", "WD-123", "C3"}));
    EXPECT_EQ(machine->boardSerial(), "BSN-42");
    // MemTotal is given in kB, so 16314660 kB gives 16314660 × 1024 bytes.
    EXPECT_EQ(machine->totalPhysicalMemory(), 16314660ull * 1024);

    auto gpus = machine->graphicsAdapters();
    ASSERT_EQ(gpus.size(), 4u);
    // pci.ids lists vendor 8087 but not 8086, so the name is made from the uevent DRIVER and the
    // ids in lowercase hex.
    EXPECT_EQ(gpus[0].description, "i915 [8086:9a49]");
    EXPECT_EQ(gpus[0].vendorId, 0x8086u);
    EXPECT_EQ(gpus[0].deviceId, 0x9a49u);
    // Vendor 1002 and device 73bf are both listed, so the vendor name and device name are joined,
    // and the subsystem line under it is not used.
    EXPECT_EQ(gpus[1].description,
              "Advanced Micro Devices, Inc. [AMD/ATI] Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]");
    EXPECT_EQ(gpus[1].dedicatedVideoMemory, 17163091968ull);
    // card2 has no device folder, so it is described by its own name and has vendor 0.
    EXPECT_EQ(gpus[2].description, "card2");
    EXPECT_EQ(gpus[2].vendorId, 0u);
    // card10 comes after card2, so cards sort by number and not as text; its vendor is listed but
    // its device is not, so the ids follow the vendor name.
    EXPECT_EQ(gpus[3].description, "NVIDIA Corporation [10de:2204]");

    platform::ScreenSize screen = machine->primaryScreen();
    // Taken from the first mode of the connected connector card0-HDMI-A-1; the disconnected
    // card0-DP-1 is passed over.
    EXPECT_EQ(screen.width, 2560);
    EXPECT_EQ(screen.height, 1440);

    utsname info{};
    ASSERT_EQ(::uname(&info), 0);
    int major = 0, minor = 0;
    // Major and minor come from the running kernel's release, while the name comes from
    // PRETTY_NAME in the tree's os-release.
    std::sscanf(info.release, "%d.%d", &major, &minor);
    platform::OsVersion os = machine->osVersion();
    EXPECT_EQ(os.name, "Demo OS 12 (test)");
    EXPECT_EQ(os.major, major);
    EXPECT_EQ(os.minor, minor);
    EXPECT_EQ(os.servicePack, 0);
}

TEST(MachineInfo, EmptyMachineAnswersEmpty) {
    TempDir root;
    // The connector is disconnected, so its mode is ignored and the frame buffer's "1024,768" is
    // used instead.
    root.write("sys/class/drm/card0-HDMI-A-1/status", "disconnected\n");
    root.write("sys/class/drm/card0-HDMI-A-1/modes", "1920x1080\n");
    root.write("sys/class/graphics/fb0/virtual_size", "1024,768\n");
    auto machine = platform::machineInfoAt(root.path());
    EXPECT_TRUE(machine->networkAdapters().empty());
    EXPECT_TRUE(machine->diskSerials().empty());
    EXPECT_TRUE(machine->graphicsAdapters().empty());
    EXPECT_EQ(machine->boardSerial(), "");
    EXPECT_EQ(machine->totalPhysicalMemory(), 0u);
    // No connected screen: the frame buffer's size stands in.
    EXPECT_EQ(machine->primaryScreen().width, 1024);
    EXPECT_EQ(machine->primaryScreen().height, 768);
    // The system's name still comes from the kernel.
    EXPECT_FALSE(machine->osVersion().name.empty());

    TempDir bare;
    // With neither a connector nor a frame buffer the width is 0.
    EXPECT_EQ(platform::machineInfoAt(bare.path())->primaryScreen().width, 0);
}

TEST(MachineInfo, ProcessorIdentificationOnlyWhereItExists) {
    std::array<std::uint32_t, 4> regs{};
#if defined(__x86_64__) || defined(__i386__)
    // Leaf 0 reports the highest standard leaf in the first register, so that leaf must succeed
    // and the one after it must fail.
    ASSERT_TRUE(platform::machineInfo().cpuid(0, regs));
    std::uint32_t highest = regs[0];
    EXPECT_TRUE(platform::machineInfo().cpuid(highest, regs));
    EXPECT_FALSE(platform::machineInfo().cpuid(highest + 1, regs));
#else
    EXPECT_FALSE(platform::machineInfo().cpuid(0, regs));
#endif
}
