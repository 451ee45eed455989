#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/String.h"
#include "launcher/report/GpuInfo.h"
#include "platform/MachineInfo.h"

// What the statistics record says about the machine. Every collector gives an empty text,
// an empty list or 0 when its source fails and never reports an error. Narrow texts are
// UTF-8. The machine to ask is a parameter so that tests can hand in a prepared one.

// The first network adapter's hardware address as 12 upper-case hexadecimal digits
// (adapters in name order, loopback and all-zero addresses left out); "GDFSG4FDS1234"
// when the machine has none.
std::string GetMachineId(platform::MachineInfo& machine = platform::machineInfo());
// "<name> <64|32> bit <"SP n " or nothing>(build major.minor.build)".
std::string GetOsDescription(platform::MachineInfo& machine = platform::machineInfo());
std::string DescribeOs(const platform::OsVersion& version);
uint64_t GetTotalPhysicalMemory(platform::MachineInfo& machine = platform::machineInfo());
// The serials of the first four drives that tell theirs, joined with nothing between them.
std::string GetDiskSerials(platform::MachineInfo& machine = platform::machineInfo());
String GetBoardSerial(platform::MachineInfo& machine = platform::machineInfo());
std::vector<GpuInfo> GetGpuList(platform::MachineInfo& machine = platform::machineInfo());
