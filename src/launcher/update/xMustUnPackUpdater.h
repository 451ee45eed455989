#pragma once

#include "launcher/update/xUnPackUpdater.h"

// The launcher's own files: the update run analyses them first and restarts the launcher
// when they changed.
class xMustUnPackUpdater : public xUnPackUpdater {
public:
    using xUnPackUpdater::xUnPackUpdater;
};
