#pragma once

#include <vector>

#include "launcher/IniFile.h"
#include "platform/Display.h"

// Gives the game a first display mode when [video] has no screenwidth yet: the widest, then
// tallest mode wider than 1024 and at least 768 high becomes screenwidth/windowwidth and
// screenheight/windowheight, with window = 1. A display offering nothing larger than
// 1024 x 768 (or no display) leaves the file alone. True when keys were set; the caller
// saves.
bool ApplyDisplayDefaults(const std::vector<platform::DisplayMode>& modes, IniFile& ini);
