/*
 * Derives a local channel name from the installation folder. A running launcher listens on it for
 * messages carrying a decimal entry code and posts each valid code to the front end. Another
 * process can send such a code to the same name.
 */
#include "launcher/EntryTypeChannel.h"

#include <charconv>
#include <cstdio>

#include "kernel/Log.h"
#include "launcher/FrontEnd.h"
#include "platform/LocalChannel.h"

EntryTypeChannel::EntryTypeChannel() = default;

EntryTypeChannel::~EntryTypeChannel() = default;

std::string EntryTypeChannel::NameFor(const String& installDir) {
    // FNV-1a over the folder's UTF-8: a short, stable name of a fixed length.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : installDir.toUtf8()) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    // The prefix takes 16 characters and the hash 16 hex digits, so the 33 bytes with the zero fit
    // in 48.
    char name[48];
    std::snprintf(name, sizeof name, "velka2-launcher-%016llx",
                  static_cast<unsigned long long>(hash));
    return name;
}

bool EntryTypeChannel::ParseCode(const std::string& message, int64_t* code) {
    const char* end = message.data() + message.size();
    auto [ptr, ec] = std::from_chars(message.data(), end, *code);
    // from_chars takes an optional minus but no plus or spaces; ptr == end rejects trailing text
    // such as "5x", and a value beyond int64 fails as out of range.
    return ec == std::errc() && ptr == end && !message.empty();
}

bool EntryTypeChannel::Start(const String& installDir, FrontEnd& frontEnd) {
    m_channel = platform::makeLocalChannel();
    int error = 0;
    // frontEnd is captured by reference, so it must outlive the channel.
    bool listening = m_channel->listen(
        NameFor(installDir),
        [&frontEnd](const std::string& message) {
            int64_t code = 0;
            if (ParseCode(message, &code))
                frontEnd.post(FrontEnd::kNetworkEntry, code, 0);
            else
                LogErrorA("entry type message ignored: not a number");
        },
        &error);
    if (!listening)
        LogErrorA("entry type channel not available: error %d", error);
    return listening;
}

bool EntryTypeChannel::Send(const String& installDir, int64_t code) {
    return platform::sendToLocalChannel(NameFor(installDir), std::to_string(code), nullptr);
}
