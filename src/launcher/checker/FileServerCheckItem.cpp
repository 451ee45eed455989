/*
 * Tests the update path in two stages with one downloader that does not switch addresses. First it
 * fetches and parses the server list from at most the first two sources, stopping at the first
 * that succeeds; that list fills m_patchServers. Then it tries those patch servers in order until
 * one serves a file list that parses and whose packs all verify on the server. The status text and
 * the error flag left by run() describe the last source or server tried. abort() may run on
 * another thread and reaches both the downloader and, under m_readerLock, the remote reader of the
 * pack being checked.
 */
#include "launcher/checker/FileServerCheckItem.h"

#include <ctime>

#include "kernel/Log.h"
#include "launcher/checker/CheckList.h"
#include "launcher/checker/xReadAheadReader.h"
#include "launcher/update/FileServiceParser.h"
#include "launcher/update/xRemoteReader.h"
#include "net/DownloadText.h"
#include "pack/PatchList.h"
#include "pack/xInPack.h"

namespace {

const String kListFile = u"velka2.slist";

}  // namespace

FileServerCheckItem::FSListXmlParser::FSListXmlParser(std::vector<PatchServer>& servers)
    : m_servers(servers) {
    // An element with index "A", addr "a1" and reserve "a2;a3" adds three servers under key "A",
    // all with the same path.
    beginHandlers[u"version"] = [this](const XMLAttributes& a) {
        String key = a.getString(u"index");
        String path = a.getString(u"path");
        add({key, a.getString(u"addr"), path});
        for (const String& reserve : a.getString(u"reserve").split(u';')) add({key, reserve, path});
    };
}

void FileServerCheckItem::FSListXmlParser::add(const PatchServer& server) {
    auto last = m_servers.end();
    // Finds the position just past the last server that already has this key; with none, last
    // stays at end() and a new key is appended. With [A, A, B], another A goes to index 2, giving
    // [A, A, A, B].
    for (auto it = m_servers.begin(); it != m_servers.end(); ++it) {
        if (it->key == server.key)
            last = it + 1;
    }
    m_servers.insert(last, server);
}

FileServerCheckItem::FListXmlParser::FListXmlParser() {
    beginHandlers[u"file"] = [this](const XMLAttributes& a) {
        records.push_back(
            {a.getString(u"path"), a.getUInt(u"code", 0, 16), a.getUInt(u"size", 0, 10)});
    };
}

uint32_t FileServerCheckItem::FListXmlParser::RequestKey(const String& path) const {
    for (const Record& record : records) {
        if (record.path == path)
            return record.code;
    }
    // A path that is not in the list yields 0.
    return 0;
}

FileServerCheckItem::FileServerCheckItem(CheckList& owner)
    : CheckItem(u"文件服務器列表檢查", owner) {
    // The list sources and patch servers are tested one address at a time.
    m_downloader.SetAutoSwitch(false);
}

void FileServerCheckItem::initUI() {
    CheckItem::initUI();
    setStatus(u"更新服務器檢查", false);
}

void FileServerCheckItem::abort() {
    m_downloader.SetAbort(true);
    MutexLock guard(m_readerLock);
    if (m_reader)
        m_reader->downloader().SetAbort(true);
}

void FileServerCheckItem::run() {
    LogInfoA("FileServerCheckItem::run");
    // Cleared because the list parser only appends; otherwise servers from an earlier run would
    // stay in the list.
    m_patchServers.clear();
    const auto sourceCount = static_cast<int32_t>(m_owner.context().serverList.GetSources().size());
    // Only the first two sources are tried. Progress reads 10 before the first and 12 before the
    // second, because 12.5 is truncated.
    for (int32_t i = 0; i < sourceCount && i < 2 && !stopped(); ++i) {
        m_owner.setProgress(static_cast<int32_t>(10 + 2.5 * i));
        if (testListSource(i))
            break;
    }
    // When no source delivers a list, n is 0 and no server is tested, so the error flag from the
    // last failed source stays set.
    const auto n = static_cast<int32_t>(m_patchServers.size());
    for (int32_t k = 0; k < n && !stopped(); ++k) {
        // With four servers, progress reads 20, 25, 30 and 35 before each test.
        m_owner.setProgress(20 + (20 * k) / n);
        if (testPatchServer(k, m_patchServers[k]))
            break;
    }
    m_owner.requestNext();
    m_owner.setProgress(35);
}

bool FileServerCheckItem::testListSource(int32_t index) {
    const ServerListSource& source = m_owner.context().serverList.GetSources()[index];
    const int32_t number = index + 1;
    String text = String::format(u"開始測試列表服務器%d", number);
    LogInfoW(u"%s", text);
    setStatus(text, false);

    // Closing first makes each source's test start on a new connection.
    m_downloader.Close();
    bool ok = m_downloader.Connect(source.base, 80);
    if (!ok) {
        LogErrorW(u"連接:%s 失敗", source.base);
    } else {
        // The current time, added as a query, makes each request's URL differ from the previous
        // one's.
        String path = source.PathOf(
            String::format(u"%s?%ld", kListFile, static_cast<int64_t>(std::time(nullptr))));
        std::string body;
        if (!(ok = downloadText(m_downloader, path, FileServiceParser::kMaxListBytes, body))) {
            LogErrorW(u"下載:%s 失敗", path);
        } else if (!(ok = FSListXmlParser(m_patchServers).parse(body.c_str()))) {
            LogErrorW(u"解析:%s 失敗", path);
        } else {
            setStatus(String::format(u"列表服務器%d正常", number), false);
            LogInfoW(u"列表服務器%d %s%s正常", number, source.base, path);
        }
    }
    // Every failure, whether in connecting, downloading or parsing, ends here with the error flag
    // set.
    if (!ok)
        setStatus(String::format(u"列表服務器%d不能正常下載", number), true);
    m_downloader.Close();
    return ok;
}

bool FileServerCheckItem::testPatchServer(int32_t number, const PatchServer& server) {
    setStatus(String::format(u"開始測試更新服務器%s", server.key), false);
    // Fetched through the same downloader before connecting to the server, and used as the file
    // list's query.
    String version = m_owner.context().serverList.GetPatchVersionText(m_downloader, server.key);
    LogInfoW(u"測試服務器：%s: addr:%s%s", server.key, server.addr, server.dir);
    std::string body;
    FListXmlParser list;
    // The tests run in order and the first failure skips the rest; the status and the flag are
    // then set once from the combined result.
    bool ok = m_downloader.Connect(server.addr, 80) &&
              downloadText(m_downloader, String::format(u"%s/velka2.flist?%s", server.dir, version),
                           PatchList::kMaxTextSize, body) &&
              list.parse(body.c_str()) && verifyPacks(server, list);
    // The number shown is one-based, so server index 0 appears as 1.
    setStatus(String::format(ok ? u"更新服務器%d正常" : u"更新服務器%d不能正常下載", number + 1),
              !ok);
    m_downloader.Close();
    return ok;
}

bool FileServerCheckItem::verifyPacks(const PatchServer& server, const FListXmlParser& list) {
    for (const FListXmlParser::Record& record : list.records) {
        if (stopped())
            return true;
        String line = u"check:" + server.addr + server.dir + record.path;
        xRemoteReader remote(list);
        {
            MutexLock guard(m_readerLock);
            // Published under the lock so abort() can stop this pack's download; it is cleared
            // under the lock before remote goes out of scope.
            m_reader = &remote;
        }
        xReadAheadReader reader(remote, pack::kSubHeadSize);
        xInPack pack(&reader);
        bool ok = false;
        if (!remote.Setup(server.addr, String(), 80, server.dir, record.size)) {
            line += u" init remote reader failured";
        } else if (!pack.open(record.path)) {
            line += u" open remote pack failured";
        } else {
            // The record positions of every index entry are given to the read-ahead reader before
            // checkAll, so it knows which positions the check will read.
            std::vector<uint64_t> subHeads;
            pack.forEachIndex([&](const xFileIndex& fi) { subHeads.push_back(fi.recordPos()); });
            reader.expect(std::move(subHeads));
            if (!pack.checkAll()) {
                line += u" verify remote pack failured";
            } else if (pack.getHead().xorCode != record.code) {
                line += u" verify remote pack's xorcode failured";
            } else {
                line += u" verify remote pack's xorcode successed";
                ok = true;
            }
        }
        {
            MutexLock guard(m_readerLock);
            m_reader = nullptr;
        }
        if (ok) {
            LogPlainW(line);
        } else {
            LogErrorW(u"%s", line);
            // The first failing pack ends this server's check, and its line is logged as an error.
            return false;
        }
    }
    return true;
}

void FileServerCheckItem::onFinished() {
    // A failure shows the last status text, which names the source or server that failed, rather
    // than a fixed text.
    if (hasError()) {
        m_row.shown = true;
        m_row.text = statusText();
        m_row.mark = Mark::kFailed;
        m_row.repairShown = true;
        ++m_owner.errorCount;
    } else {
        showVerdict(false, u"更新服務器連接正常");
    }
}
