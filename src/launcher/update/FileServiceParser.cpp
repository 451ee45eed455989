/*
 * Downloads the server list from one source after another until one passes every check. It parses
 * the list's XML through per-element handlers into zones, patch servers, login pairs and service
 * addresses. Later it fetches patch version texts and applies zone states to the parsed zones.
 * Fetch resets every field first and again on each rejection, so only a fully accepted list stays.
 * run() drives Fetch and reports once through the host, and the other methods read what the last
 * accepted list left.
 */
#include "launcher/update/FileServiceParser.h"

#include <json/json.h>

#include <algorithm>
#include <ctime>
#include <memory>

#include "kernel/Log.h"
#include "launcher/update/ListTrust.h"
#include "launcher/update/UpdateHost.h"
#include "net/DownloadText.h"
#include "net/IFileDownload.h"

namespace {

const String kListFile = u"velka2.slist";
const String kSerialName = u"velka2.slist";
const String kListFailed = u"服務器列表下載失敗，請檢查網絡，並重新啟動下載器。";
// The only game type accepted besides kDefaultGameType; Fetch rejects a list with any other.
constexpr int32_t kOtherGameType = 35;
// Far above any real version text; a server that sends more is not trusted with the memory.
constexpr size_t kMaxVersionBytes = 64u << 10;

// "%ld" of the current time: caches never hold an answer for a new query.
String timeQuery(const String& file) {
    // The file name, a "?" and the seconds since the epoch, so a call in a later second asks a
    // different URL.
    return String::format(u"%s?%ld", file, static_cast<int64_t>(std::time(nullptr)));
}

// A present member that is not an integer spoils the element; a missing one reads as 0.
bool readInt(const Json::Value& element, const char* name, int32_t& value) {
    const Json::Value& member = element[name];
    if (member.isNull()) {
        value = 0;
        return true;
    }
    // A string such as "7" or a fraction fails here even when it holds a number, and
    // ApplyZoneStates then skips the whole element.
    if (!member.isInt())
        return false;
    value = member.asInt();
    return true;
}

}  // namespace

FileServiceParser::FileServiceParser(UpdateHost& host)
    : ThreadPool::Task(false), m_host(host), m_sources(ServerListSource::Load()) {
    // The sources are not the downloader's addresses: a failure ends the transfer instead
    // of switching to an address it does not have.
    m_downloader.SetAutoSwitch(false);
    RegisterHandlers();
}

void FileServiceParser::RegisterHandlers() {
    beginHandlers[u"serverlist"] = [this](const XMLAttributes& a) {
        m_serial = a.getUInt(u"serial", 0, 10);
    };
    beginHandlers[u"config"] = [this](const XMLAttributes& a) {
        m_gameType = a.getInt(u"gametype", 0);
    };
    beginHandlers[u"version"] = [this](const XMLAttributes& a) {
        // Keyed by the element's index, so a later version element with the same index replaces
        // the earlier one; zones find theirs through their patch attribute.
        m_versions[a.getString(u"index")] =
            PatchServerInfo{a.getString(u"addr"), a.getString(u"reserve"), a.getString(u"path")};
    };
    beginHandlers[u"login"] = [this](const XMLAttributes& a) {
        m_loginIndex = a.getString(u"index");
    };
    beginHandlers[u"dx"] = [this](const XMLAttributes& a) {
        m_loginDxAddr = a.getString(u"addr");
        m_loginDxPort = a.getString(u"port");
    };
    beginHandlers[u"wt"] = [this](const XMLAttributes& a) {
        m_loginWtAddr = a.getString(u"addr");
        m_loginWtPort = a.getString(u"port");
    };
    // The dx and wt children only fill the pending fields; this end handler stores them under the
    // enclosing login's index, the key a zone's login attribute names.
    endHandlers[u"login"] = [this] {
        m_logins[m_loginIndex] =
            LoginServerInfo{m_loginDxAddr, m_loginDxPort, m_loginWtAddr, m_loginWtPort};
    };
    beginHandlers[u"gameserver"] = [this](const XMLAttributes& a) {
        m_defaultZone = a.getInt(u"default", 0);
    };
    beginHandlers[u"vkserver"] = [this](const XMLAttributes& a) {
        m_vkServerAddr = a.getString(u"addr");
        m_vkServerPort = a.getString(u"port");
    };
    beginHandlers[u"chatimageserver"] = [this](const XMLAttributes& a) {
        m_chatImageAddr = a.getString(u"addr");
        m_chatImagePort = a.getString(u"port");
    };
    beginHandlers[u"zone"] = [this](const XMLAttributes& a) {
        ZoneInfo zone;
        zone.name = a.getString(u"name");
        zone.suffix = a.getString(u"suffix");
        zone.patch = a.getString(u"patch");
        zone.login = a.getString(u"login");
        zone.id = a.getInt(u"id", 0);
        // A zone without realid uses its id, so zone-state replies, which match on realid, still
        // reach it.
        zone.realid = a.getInt(u"realid", zone.id);
        m_zones.push_back(zone);
    };
}

void FileServiceParser::Reset() {
    // Every field a list can set returns to its starting value, so a list that omits an element
    // inherits nothing from a source tried before.
    m_gameType = kDefaultGameType;
    m_defaultZone = 0;
    m_loginDxAddr.clear();
    m_loginDxPort.clear();
    m_loginWtAddr.clear();
    m_loginWtPort.clear();
    m_loginIndex.clear();
    m_versions.clear();
    m_logins.clear();
    m_vkServerAddr.clear();
    m_vkServerPort.clear();
    m_chatImageAddr.clear();
    m_chatImagePort.clear();
    m_zones.clear();
    m_serial = 0;
}

bool FileServiceParser::IsCancelled() const {
    // A parser not on a pool is never cancelled; one whose pool has stopped is, which lets run()
    // end quietly during shutdown.
    return pool != nullptr && !pool->running();
}

int32_t FileServiceParser::ClampSource(int32_t index) const {
    // Example: with three sources, 5 becomes 2 and -1 becomes 0.
    return std::clamp(index, 0, static_cast<int32_t>(m_sources.size()) - 1);
}

void FileServiceParser::run() {
    // The preferred source goes first, then the rest in index order with it skipped; for example,
    // preferred 1 of three tries 1, then 0, then 2.
    int32_t first = ClampSource(m_preferredSource);
    int32_t used = first;
    bool ok = Fetch(first);
    for (int32_t i = 0; !ok && i < static_cast<int32_t>(m_sources.size()); ++i) {
        if (IsCancelled())
            return;
        if (i == first)
            continue;
        ok = Fetch(i);
        if (ok)
            used = i;
    }
    if (!ok) {
        if (IsCancelled())
            return;
        m_host.SetError(kListFailed);
        used = first;
    }
    // Set before the host is told, so IsDone already holds when the done message is handled.
    m_done = true;
    m_host.OnServerListDone(ok, used);
}

bool FileServiceParser::Fetch(int32_t index) {
    Reset();
    if (index < 0 || index >= static_cast<int32_t>(m_sources.size()))
        return false;
    const ServerListSource& source = m_sources[index];
    LogInfoW(u"begin parse file services:%d ip=%s", index, source.base);
    LogInfoW(u"FileServiceParser:%d begin", index);

    // Any earlier connection is dropped first; the list is always asked on port 80 of the source's
    // base.
    m_downloader.Close();
    if (!m_downloader.Connect(source.base, 80))
        return false;
    String path = source.PathOf(timeQuery(kListFile));
    LogInfoW(u"begin download '%s'", path);
    std::string text;
    ListTrust& trust = m_host.GetListTrust();
    // The body is capped at kMaxListBytes and must also pass the list trust's check before
    // parsing; the connection is closed whatever the result.
    bool ok = downloadText(m_downloader, path, kMaxListBytes, text) &&
              trust.Verify(m_downloader, path, text);
    m_downloader.Close();
    if (!ok)
        return false;

    // An error page of a proxy or a CDN is no server list, even when it is XML: without
    // this the list would be taken as an empty one and the other source never tried.
    if (!parse(text.c_str())) {
        LogErrorW(u"server list %d is not XML", index);
        Reset();
        return false;
    }
    if (m_zones.empty()) {
        LogErrorW(u"server list %d names no zone", index);
        Reset();
        return false;
    }
    if (m_gameType != kDefaultGameType && m_gameType != kOtherGameType) {
        LogErrorW(u"游戏类型错误");
        Reset();
        return false;
    }
    // Accept runs only after every check here has passed, so a rejected list never records its
    // serial with the list trust.
    if (!trust.IsCurrent(kSerialName, m_serial)) {
        Reset();
        return false;
    }
    trust.Accept(kSerialName, m_serial);
    LogInfoW(u"parse file services:%d success", index);
    LogInfoW(u"FileServiceParser:%d success", index);
    return true;
}

void FileServiceParser::Abort() {
    // Only the list downloader is aborted; GetPatchVersionText works with the caller's downloader,
    // which this does not reach.
    m_downloader.SetAbort(true);
}

bool FileServiceParser::GetZoneInfo(int32_t zoneId, bool useSecondNetwork, PatchServerInfo& patch,
                                    String& loginAddr, String& loginPort, String& patchKey) const {
    auto zone = std::find_if(m_zones.begin(), m_zones.end(),
                             [zoneId](const ZoneInfo& z) { return z.id == zoneId; });
    if (zone == m_zones.end())
        return false;
    patchKey = zone->patch;
    // When the list has no matching version or login entry, patch and the login pair keep the
    // caller's values while patchKey is still set.
    if (auto version = m_versions.find(zone->patch); version != m_versions.end())
        patch = version->second;
    if (auto login = m_logins.find(zone->login); login != m_logins.end()) {
        loginAddr = useSecondNetwork ? login->second.wtAddr : login->second.dxAddr;
        loginPort = useSecondNetwork ? login->second.wtPort : login->second.dxPort;
    }
    return true;
}

String FileServiceParser::GetPatchVersionText(IFileDownload& downloader, const String& patchKey) {
    String text;
    // The host's zone type picks the first source, clamped into range; the loop then walks every
    // source, that one included.
    if (FetchVersionText(downloader, ClampSource(m_host.GetZoneType()), patchKey, text))
        return text;
    for (int32_t i = 0; i < static_cast<int32_t>(m_sources.size()); ++i) {
        if (FetchVersionText(downloader, i, patchKey, text))
            return text;
    }
    return String();
}

String FileServiceParser::GetPatchVersionText(AutoSwitchDownload& downloader,
                                              const String& patchKey) {
    // The caller's switching setting is saved and put back after the fetch.
    bool autoSwitch = downloader.GetAutoSwitch();
    downloader.SetAutoSwitch(false);
    String text = GetPatchVersionText(static_cast<IFileDownload&>(downloader), patchKey);
    downloader.SetAutoSwitch(autoSwitch);
    return text;
}

bool FileServiceParser::FetchVersionText(IFileDownload& downloader, int32_t index,
                                         const String& patchKey, String& text) {
    const ServerListSource& source = m_sources[index];
    // Example: patch key "3" gives "vk2_patch3.txt" below the source's path, with the time query
    // added.
    String file = u"vk2_patch" + patchKey + u".txt";
    // The downloader is closed on every way out, so the next source starts from no connection.
    if (!downloader.Connect(source.base, 80)) {
        downloader.Close();
        return false;
    }
    String path = source.PathOf(timeQuery(file));
    LogInfoW(u"下载:%s", path);
    std::string body;
    bool ok = downloadText(downloader, path, kMaxVersionBytes, body);
    downloader.Close();
    if (!ok)
        return false;
    // Converted from the local code page and trimmed, so a trailing line break does not end up in
    // the version text.
    text = String::fromAnsi(body).trim();
    return true;
}

bool FileServiceParser::ApplyZoneStates(const std::string& reply) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(reply.data(), reply.data() + reply.size(), &root, &errors) ||
        !root.isObject()) {
        LogErrorA("zone state reply does not parse");
        return false;
    }
    const Json::Value& states = root["zonestate"];
    // A reply without a zonestate array still counts as an answer and leaves every zone as it was.
    if (!states.isArray())
        return true;
    for (const Json::Value& element : states) {
        int32_t state = 0, zoneId = 0;
        if (!element.isObject() || !readInt(element, "state", state) ||
            !readInt(element, "zoneid", zoneId)) {
            continue;
        }
        // Every zone with the matching realid is updated, not just the first; zones the reply does
        // not name keep their state.
        for (ZoneInfo& zone : m_zones) {
            if (zone.realid == zoneId)
                zone.state = state;
        }
    }
    return true;
}
