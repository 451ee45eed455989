#pragma once

#include <json/value.h>

#include <string>

#include "platform/MachineInfo.h"

// The statistics record of an update start. Keys and texts are UTF-8, like every text the
// program sends. Assembled on the thread that starts the update; reads only system files.

// Adds the machine keys: system, memory, processor, drives, board, network adapter,
// graphics adapter and screen.
void BuildMachineInfo(Json::Value& record,
                      platform::MachineInfo& machine = platform::machineInfo());
// The event type and subtype of an update start plus the machine keys.
Json::Value BuildUpdateStartRecord(platform::MachineInfo& machine = platform::machineInfo());
// The record as compact JSON. Texts beyond ASCII are written as \u escapes, so the result
// is plain ASCII and valid UTF-8 whatever bytes a system file held.
std::string RecordText(const Json::Value& record);
