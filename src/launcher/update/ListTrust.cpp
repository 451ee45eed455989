/*
 * Applies the publisher key to lists: Verify checks a detached signature fetched beside the list,
 * IsCurrent compares a list's serial with the newest stored one, and Accept stores it. Without a
 * key, Verify and IsCurrent pass everything and Accept stores nothing.
 */
#include "launcher/update/ListTrust.h"

#include "kernel/Log.h"
#include "net/DownloadText.h"
#include "net/IFileDownload.h"

ListTrust::ListTrust(std::optional<PublisherKey> key, String serialPath)
    : m_key(std::move(key)), m_serials(std::move(serialPath)) {}

String ListTrust::SignaturePath(const String& listPath) {
    // The suffix goes before the first '?', keeping the query; a path without '?' just gains
    // ".sig".
    size_t query = listPath.find(u'?');
    if (query == String::npos)
        return listPath + u".sig";
    return listPath.substr(0, query) + u".sig" + listPath.substr(query);
}

bool ListTrust::Verify(IFileDownload& downloader, const String& listPath, std::string_view bytes) {
    if (!m_key) {
        // exchange lets only the first call across all threads write the notice.
        if (!m_unsignedLogged.exchange(true))
            LogInfoA("no publisher key built in: lists are not signed and not checked");
        return true;
    }
    const String signaturePath = SignaturePath(listPath);
    std::string signature;
    if (!downloadText(downloader, signaturePath, kMaxSignatureBytes, signature)) {
        LogErrorW(u"list %s refused: no signature", listPath);
        return false;
    }
    if (!m_key->verify(bytes, signature)) {
        LogErrorW(u"list %s refused: its signature does not verify", listPath);
        return false;
    }
    return true;
}

bool ListTrust::IsCurrent(const String& list, uint64_t serial) {
    if (!m_key)
        return true;
    uint64_t newest = m_serials.Newest(list);
    // An equal serial passes, so the same list fetched again is still accepted.
    if (serial < newest) {
        LogErrorW(u"list %s refused: serial %llu is older than %llu", list, serial, newest);
        return false;
    }
    return true;
}

void ListTrust::Accept(const String& list, uint64_t serial) {
    if (m_key)
        m_serials.Remember(list, serial);
}
