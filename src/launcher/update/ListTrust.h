#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

#include "kernel/PublisherKey.h"
#include "kernel/String.h"
#include "launcher/update/ListSerials.h"

class IFileDownload;

// Decides whether a list from the network may be used. With the publisher's key built in, a
// list must come with the key's detached signature ("<list>.sig", asked for with the list's
// query) and carry a serial not below the newest one this installation has accepted. Without
// a key, lists are taken as they come and the run's log says once that they are not signed.
// Any thread.
class ListTrust {
public:
    static constexpr size_t kMaxSignatureBytes = 1024;

    ListTrust(std::optional<PublisherKey> key, String serialPath);

    bool KeyBuiltIn() const { return m_key.has_value(); }
    // "dir/velka2.flist?q" gives "dir/velka2.flist.sig?q".
    static String SignaturePath(const String& listPath);
    // With a key: fetches the signature of the list at listPath with downloader and checks
    // bytes against it; false, with a log line, when it is missing or does not verify.
    bool Verify(IFileDownload& downloader, const String& listPath, std::string_view bytes);
    // With a key: false, with a log line, when serial is older than the newest accepted for
    // this list. Always true without a key.
    bool IsCurrent(const String& list, uint64_t serial);
    // Remembers the serial of a list that was used.
    void Accept(const String& list, uint64_t serial);

private:
    std::optional<PublisherKey> m_key;
    ListSerials m_serials;
    std::atomic<bool> m_unsignedLogged{false};
};
