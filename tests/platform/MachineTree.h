#pragma once

#include <string>

#include "kernel/TempDir.h"

// A machine's information files as the system lays them out, below a temporary folder:
// adapters that must be skipped beside the ones that count, drives with their serials in
// the places the system keeps them, and graphics adapters numbered past 9.
inline void writeMachineTree(const TempDir& root) {
    // Network: "lo" by its flag, "lo2" by its type, "dummy0" by its all-zero address and
    // "ib0" by its 20-byte address drop out; "eth1" sorts after "enp3s0".
    root.write("sys/class/net/lo/address", "00:00:00:00:00:00\n");
    root.write("sys/class/net/lo/flags", "0x9\n");
    root.write("sys/class/net/lo2/address", "02:00:00:00:00:07\n");
    root.write("sys/class/net/lo2/type", "772\n");
    root.write("sys/class/net/eth1/address", "02:fc:00:00:00:01\n");
    root.write("sys/class/net/eth1/flags", "0x1003\n");
    root.write("sys/class/net/dummy0/address", "00:00:00:00:00:00\n");
    root.write("sys/class/net/ib0/address",
               "80:00:02:08:fe:80:00:00:00:00:00:00:00:02:c9:03:00:0f:ab:cd\n");
    root.write("sys/class/net/enp3s0/address", "a4:BB:6d:00:1e:2f\n");
    root.write("sys/class/net/enp3s0/flags", "0x1003\n");

    // Drives: "loop0" has no hardware, "sr0" is optical; of the four drives that count
    // "sdb" does not tell its serial and "sdd" comes too late.
    root.write("sys/block/loop0/serial", "LOOP\n");
    root.write("sys/block/nvme0n1/device/serial", "  S4EVNF0M  \n");
    root.write("sys/block/sda/device/model", "disk\n");
    root.write("sys/block/sda/dev", "8:0\n");
    root.write("run/udev/data/b8:0", "S:disk/by-id/x\nE:ID_SERIAL_SHORT=WD-123\nE:ID_TYPE=disk\n");
    root.write("sys/block/sdb/device/model", "disk\n");
    root.write("sys/block/sdc/device/serial", "C3\n");
    root.write("sys/block/sdd/device/serial", "D4\n");
    root.write("sys/block/sr0/device/serial", "CDROM\n");

    // Graphics: card0, card1, card2, card10 in that order; connectors and render nodes
    // are no adapters.
    root.write("sys/class/drm/card0/device/vendor", "0x8086\n");
    root.write("sys/class/drm/card0/device/device", "0x9a49\n");
    root.write("sys/class/drm/card0/device/uevent", "PCI_ID=8086:9A49\nDRIVER=i915\n");
    root.write("sys/class/drm/card1/device/vendor", "0x1002\n");
    root.write("sys/class/drm/card1/device/device", "0x73bf\n");
    root.write("sys/class/drm/card1/device/mem_info_vram_total", "17163091968\n");
    root.write("sys/class/drm/card2/dev", "226:2\n");
    root.write("sys/class/drm/card10/device/vendor", "0x10de\n");
    root.write("sys/class/drm/card10/device/device", "0x2204\n");
    root.write("sys/class/drm/renderD128/dev", "226:128\n");
    root.write("sys/class/drm/card0-DP-1/status", "disconnected\n");
    root.write("sys/class/drm/card0-HDMI-A-1/status", "connected\n");
    root.write("sys/class/drm/card0-HDMI-A-1/modes", "2560x1440\n1920x1080\n");
    root.write("usr/share/misc/pci.ids",
               "# comment\n"
               "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
               "\t73a5  Navi 21\n"
               "\t73bf  Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]\n"
               "\t\t1002 0e3a  Radeon RX 6900 XT\n"
               "10de  NVIDIA Corporation\n"
               "\t1e84  TU104\n"
               "8087  Intel Corporation\n");

    root.write("proc/meminfo", "MemTotal:       16314660 kB\nMemFree:         1000 kB\n");
    root.write("etc/os-release", "NAME=\"Demo\"\nPRETTY_NAME=\"Demo OS 12 (test)\"\n");
    root.write("sys/class/dmi/id/board_serial", "  BSN-42 \n");
}
