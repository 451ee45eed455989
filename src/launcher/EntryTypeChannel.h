#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kernel/String.h"

class FrontEnd;

namespace platform {
class LocalChannel;
}

// The network entry message from outside the program: `Launcher --entrytype N` run from
// the same installation sends N to the launcher that runs there, which posts it to its
// front end as kNetworkEntry. The channel's name comes from the installation folder, so
// launchers of different installations never hear each other.
class EntryTypeChannel {
public:
    EntryTypeChannel();
    ~EntryTypeChannel();

    static std::string NameFor(const String& installDir);
    // Listens for the installation until destruction; false with a log line when the name is
    // taken (another launcher of the same installation runs) or no channel could be made.
    bool Start(const String& installDir, FrontEnd& frontEnd);
    // Sends code to the launcher of the installation; false when none listens.
    static bool Send(const String& installDir, int64_t code);
    // The code in a message: a decimal number, optionally negative; false for anything else.
    static bool ParseCode(const std::string& message, int64_t* code);

private:
    std::unique_ptr<platform::LocalChannel> m_channel;
};
