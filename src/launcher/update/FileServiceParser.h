#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/String.h"
#include "kernel/ThreadPool.h"
#include "kernel/XMLHandler.h"
#include "launcher/update/LoginServerInfo.h"
#include "launcher/update/PatchServerInfo.h"
#include "launcher/update/ServerListSource.h"
#include "launcher/update/ZoneInfo.h"
#include "net/AutoSwitchDownload.h"

class IFileDownload;
class UpdateHost;

// Fetches the server list ("velka2.slist") from the preferred of the sources, falling back
// to the others, and keeps what it describes: zones, patch servers, login addresses and two
// service addresses. A member of the main logic, queued on its worker pool again for each
// download (never deleted by the pool).
//
// Threads: run() fills the fields on a pool thread and then posts kServerListDone; the
// front end's thread reads them (and applies zone states) only after that message.
class FileServiceParser : public ThreadPool::Task, public XMLHandler {
public:
    static constexpr int32_t kDefaultGameType = 45;
    // Far above any real server list; a server that sends more is not trusted with the memory.
    static constexpr size_t kMaxListBytes = 16u << 20;

    explicit FileServiceParser(UpdateHost& host);

    // Fetches the list and posts kServerListDone (1 and the source's index on success; 0 and
    // the preferred index when every source failed, after SetError). Ends without a word
    // when its pool stops between two sources.
    void run() override;
    // One source: false when it cannot be fetched, is no server list or is for another game.
    // Starts from an empty list, so a rejected source leaves nothing behind.
    bool Fetch(int32_t index);
    // Makes a running fetch stop soon and later ones fail; for the main logic's shutdown.
    void Abort();

    // The first zone with this id. patchKey is its patch key; patch and the login pair are
    // filled when the list has their entries (the wt pair with useSecondNetwork). False when
    // no zone has the id.
    bool GetZoneInfo(int32_t zoneId, bool useSecondNetwork, PatchServerInfo& patch,
                     String& loginAddr, String& loginPort, String& patchKey) const;
    // The patch version text "vk2_patch<key>.txt", trimmed; tried on the source that
    // [server] zonetype names, then on every source in order. Empty when none has it. Any
    // thread, with the caller's downloader, which is left closed.
    String GetPatchVersionText(IFileDownload& downloader, const String& patchKey);
    // The same with backup switching turned off while it runs: the sources are not the
    // downloader's addresses.
    String GetPatchVersionText(AutoSwitchDownload& downloader, const String& patchKey);
    // Writes the states of a zone-state reply into every zone whose realid it names. False,
    // changing nothing, when the reply is not a JSON object.
    bool ApplyZoneStates(const std::string& reply);

    // Set by the main logic before the task is queued; clamped to the sources that exist.
    void SetPreferredSource(int32_t index) { m_preferredSource = index; }
    // Set when a run has ended with or without a list (not when it was cancelled).
    bool IsDone() const { return m_done.load(); }
    void ClearDone() { m_done = false; }

    const std::vector<ServerListSource>& GetSources() const { return m_sources; }
    const std::vector<ZoneInfo>& GetZones() const { return m_zones; }
    int32_t GetDefaultZone() const { return m_defaultZone; }
    int32_t GetGameType() const { return m_gameType; }
    const String& GetVkServerAddr() const { return m_vkServerAddr; }
    const String& GetVkServerPort() const { return m_vkServerPort; }
    const String& GetChatImageServerAddr() const { return m_chatImageAddr; }
    const String& GetChatImageServerPort() const { return m_chatImagePort; }

private:
    void Reset();
    void RegisterHandlers();
    bool IsCancelled() const;
    int32_t ClampSource(int32_t index) const;
    bool FetchVersionText(IFileDownload& downloader, int32_t index, const String& patchKey,
                          String& text);

    UpdateHost& m_host;
    std::vector<ServerListSource> m_sources;
    int32_t m_preferredSource = 0;
    int32_t m_gameType = kDefaultGameType;
    int32_t m_defaultZone = 0;
    // What the login element being parsed has given so far.
    String m_loginDxAddr, m_loginDxPort, m_loginWtAddr, m_loginWtPort, m_loginIndex;
    std::unordered_map<String, PatchServerInfo> m_versions;
    std::unordered_map<String, LoginServerInfo> m_logins;
    String m_vkServerAddr, m_vkServerPort;
    String m_chatImageAddr, m_chatImagePort;
    std::vector<ZoneInfo> m_zones;
    AutoSwitchDownload m_downloader;
    std::atomic<bool> m_done{false};
    uint32_t m_serial = 0;  // of the list being parsed
};
