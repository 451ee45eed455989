#pragma once

#include <vector>

#include "kernel/Mutex.h"
#include "kernel/Singleton.h"
#include "kernel/XMLHandler.h"
#include "launcher/checker/CheckItem.h"
#include "launcher/update/RequestKeySource.h"
#include "net/AutoSwitchDownload.h"

class xRemoteReader;

// Row 2: the update infrastructure works the way the launcher uses it. Fetches the server
// list from the sources until one delivers a readable list, then tests the patch servers it
// names one by one (patch file list, and every listed pack checked on the server) until one
// passes. Only reports; the repair button does nothing.
class FileServerCheckItem : public CheckItem, public Singleton<FileServerCheckItem> {
public:
    struct PatchServer {
        String key;  // the "index" of its "version" element
        String addr;
        String dir;
    };

    // The "version" elements of a server list: each adds (addr, path), then one server per
    // address in "reserve" (split at ";"), under its "index". Servers of one key stay
    // together; keys keep the order in which they first appear.
    class FSListXmlParser : public XMLHandler {
    public:
        explicit FSListXmlParser(std::vector<PatchServer>& servers);

    private:
        void add(const PatchServer& server);
        std::vector<PatchServer>& m_servers;
    };

    // The "file" elements of a patch file list; also names each pack's version in requests.
    class FListXmlParser : public XMLHandler, public RequestKeySource {
    public:
        struct Record {
            String path;
            uint32_t code = 0;  // "code", hexadecimal
            uint32_t size = 0;  // "size", decimal
        };
        FListXmlParser();
        uint32_t RequestKey(const String& path) const override;
        std::vector<Record> records;
    };

    explicit FileServerCheckItem(CheckList& owner);

    void initUI() override;
    void run() override;
    void onFinished() override;
    void abort() override;

    const std::vector<PatchServer>& patchServers() const { return m_patchServers; }

private:
    bool testListSource(int32_t index);
    bool testPatchServer(int32_t number, const PatchServer& server);
    // Checks every listed pack on the server; true also when the check is stopped.
    bool verifyPacks(const PatchServer& server, const FListXmlParser& list);

    AutoSwitchDownload m_downloader;
    std::vector<PatchServer> m_patchServers;
    Mutex m_readerLock;
    xRemoteReader* m_reader GUARDED_BY(m_readerLock) =
        nullptr;  // the pack being checked, for abort()
};
