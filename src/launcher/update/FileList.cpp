/*
 * Downloads and checks the patch file list, turns each listed file into an updater, and runs the
 * analysis before handing the downloads to the task manager. run sets the order: first it releases
 * the previous updaters; then DownloadAndParse connects, fetches, verifies with the host's
 * ListTrust, decodes, refuses unsafe paths, sweeps stale and leftover files and creates updaters;
 * next come either the self-updater alone or the analysis of all others; last,
 * xTaskManager::Start. The updaters live in m_mustUpdater and m_updaters under m_updatersLock,
 * which Abort also takes, so an updater added later still sees the abort.
 */
#include "launcher/update/FileList.h"

#include <algorithm>
#include <ctime>
#include <thread>

#include "kernel/FileSystem.h"
#include "kernel/Log.h"
#include "kernel/MemoryStream.h"
#include "kernel/SafeName.h"
#include "launcher/update/ListTrust.h"
#include "launcher/update/UpdateHost.h"
#include "launcher/update/xDataPackUpdater.h"
#include "launcher/update/xTaskManager.h"
#include "net/DownloadSink.h"
#include "net/DownloadText.h"
#include "pack/PackJournal.h"
#include "pack/PatchList.h"
#include "platform/System.h"

namespace {

String nowText() {
    // Seconds since the epoch as decimal text, used as the list's query so that each request has a
    // fresh address.
    return String::format(u"%lld", static_cast<long long>(std::time(nullptr)));
}

bool isMustFile(const String& path) {
    // A path counts as the self-updater only for the file name "must" with the extension "unpack".
    return path.extension() == u"unpack" && fileNameOf(path).withoutExtension() == u"must";
}

}  // namespace

FileList::FileList(UpdateHost& host, xTaskManager& tasks, DamagedPackSet& damaged,
                   const UpdateOptions& options)
    : ThreadPool::Task(false),
      m_host(host),
      m_options(options),
      m_context{host, tasks, damaged, *this, m_options},
      m_queryText(nowText()) {
    m_versionDownloader.SetAutoSwitch(false);
}

FileList::~FileList() {
    release();
}

void FileList::SetServer(const String& baseUrl, const String& backupText, const String& patchDir,
                         const String& patchKey, uint16_t port) {
    m_baseUrl = baseUrl;
    m_backupText = backupText;
    m_patchDir = patchDir;
    m_patchKey = patchKey;
    m_port = port;
    // The backup addresses arrive as one text separated by ";".
    m_listDownloader.SetAddresses(baseUrl, backupText.split(u';'), port);
}

void FileList::release() {
    LogInfoA("FileList::release\n");
    std::unique_ptr<xMustUnPackUpdater> must;
    std::vector<std::unique_ptr<xPackUpdater>> updaters;
    {
        MutexLock guard(m_updatersLock);
        // Moving the updaters out leaves the members empty for the next run; the locals'
        // destructors close the packs when the function returns.
        must = std::move(m_mustUpdater);
        updaters.swap(m_updaters);
    }
    // Closed outside the lock: closing a pack writes its directory.
}

void FileList::Abort() {
    MutexLock guard(m_updatersLock);
    // Every downloader known now is aborted; CreateUpdater checks m_aborted under the same lock,
    // so an updater created afterwards is aborted as it is added.
    m_aborted = true;
    m_listDownloader.SetAbort(true);
    m_versionDownloader.SetAbort(true);
    if (m_mustUpdater)
        m_mustUpdater->remoteReader().downloader().SetAbort(true);
    for (auto& updater : m_updaters) updater->remoteReader().downloader().SetAbort(true);
}

bool FileList::aborted() const {
    return m_aborted;
}

uint32_t FileList::RequestKey(const String& path) const {
    for (const FileEntry& entry : m_entries) {
        if (entry.path == path)
            return entry.code;
    }
    // Returns the checksum of the listed file with exactly this path; for a path not in the list,
    // the list's time number cut to 32 bits.
    return static_cast<uint32_t>(m_listTime);
}

bool FileList::cancelled() const {
    // Also true once the pool the task runs on has stopped.
    return m_aborted || (pool && !pool->running());
}

bool FileList::DownloadAndParse() {
    // When no address is reachable, the list is not fetched at all.
    if (!m_listDownloader.ConnectFirstReachable())
        return false;
    // The version text, when a fetcher for it is set, comes through its own downloader with the
    // patch key.
    String version = m_versionText ? m_versionText(m_versionDownloader, m_patchKey) : String();
    // Without a version text the time keeps caches from answering with an old list.
    m_queryText = version.empty() ? nowText() : version;
    String path = String::format(u"%s/velka2.flist?%s", m_patchDir, m_queryText);
    LogInfoW(u"down:%s%s", m_baseUrl, path);
    std::string body;
    // PatchList::kMaxTextSize is passed as the size limit for the body.
    if (!downloadText(m_listDownloader, path, PatchList::kMaxTextSize, body))
        return false;
    ListTrust& trust = m_host.GetListTrust();
    // The list is used only after the host's ListTrust accepts the body fetched from this path.
    if (!trust.Verify(m_listDownloader, path, body))
        return false;
    m_entries.clear();
    // Anything but a <files> document (a portal's page, a CDN's error page) is no list, and
    // a list naming no file would make the stale-pack sweep delete the game.
    PatchList list;
    MemoryStream text(body.data(), static_cast<uint32_t>(body.size()));
    bool listed = list.decode(text);
    // The time number is read even from a list that fails to decode; RequestKey falls back to it.
    m_listTime = list.timeNumber();
    if (!listed || list.entries.empty()) {
        LogErrorW(u"file list of %s is not a file list or names no file", m_baseUrl);
        return false;
    }
    const String serialName = u"velka2.flist " + m_patchDir;
    // A serial that ListTrust does not take as current refuses the list; an accepted one is
    // recorded under the list's name and patch folder.
    if (!trust.IsCurrent(serialName, list.serial))
        return false;
    trust.Accept(serialName, list.serial);
    bool refused = false;
    for (const PatchList::Entry& listEntry : list.entries) {
        // The path becomes a file below the installation: a server's path that could leave
        // it (or open a device) is refused before anything is opened.
        if (Status safe = checkSafeName(listEntry.path.view()); !safe.ok()) {
            LogErrorW(u"file list entry %s refused: %s", listEntry.path, safe.message());
            // The refused entry is skipped, but the rest of the list is still used, and the host
            // is told the update is incomplete.
            m_host.MarkUpdateIncomplete(u"unsafe path in the file list: " + listEntry.path);
            refused = true;
            continue;
        }
        FileEntry entry;
        entry.path = listEntry.path;
        entry.code = listEntry.code;
        entry.size = static_cast<uint32_t>(listEntry.size);
        entry.manifest = listEntry.manifest;
        m_entries.push_back(entry);
    }
    // A list with a refused entry is not the whole truth: the pack it meant may look stale.
    if (!refused)
        RemoveStalePacks();
    RemoveLeftoverIncoming();
    for (const FileEntry& entry : m_entries) {
        // Entries with a zero checksum or a zero size get no updater.
        if (entry.code != 0 && entry.size != 0)
            CreateUpdater(entry);
    }
    return true;
}

void FileList::RemoveStalePacks() {
    std::vector<String> found;
    listFiles(m_options.installDir + u"data\\", String(), found, u".pak", false);
    for (const String& rel : found) {
        // Entry paths are lower case, so the found name is lowered before comparing.
        String candidate = (u"data\\" + rel).toLower();
        bool listed = false;
        for (const FileEntry& entry : m_entries) listed = listed || entry.path == candidate;
        if (listed)
            continue;
        LogInfoW(u"remove %s", candidate);
        deleteFile(m_options.installDir + u"data\\" + rel);
        // A journal left by an interrupted update of that pack goes with it.
        deleteFile(pack::journalPath(m_options.installDir + u"data\\" + rel));
    }
}

void FileList::RemoveLeftoverIncoming() {
    const String& root = m_options.installDir;
    std::vector<String> found;
    // Leftover incoming files are searched in the data folder and again from the installation
    // folder itself; each is deleted relative to the installation root.
    listFiles(root + u"data\\", String(), found, xPackUpdater::kIncomingExtension, false);
    for (String& rel : found) rel = u"data\\" + rel;
    listFiles(root, String(), found, xPackUpdater::kIncomingExtension, true);
    for (const String& rel : found) {
        LogInfoW(u"remove %s", rel);
        deleteFile(root + rel);
    }
}

void FileList::CreateUpdater(const FileEntry& entry) {
    std::unique_ptr<xPackUpdater> updater;
    if (isMustFile(entry.path)) {
        // After a restart, the self-updater is not created again.
        if (m_options.restarted)
            return;
        auto must = std::make_unique<xMustUnPackUpdater>(m_context);
        must->SetEntry(entry.path);
        must->SetPatchDir(m_patchDir);
        must->SetSize(entry.size);
        must->SetCode(entry.code);
        must->SetManifestHash(entry.manifest);
        must->SetupRemote(m_baseUrl, m_backupText, m_port);
        // An up-to-date updater is dropped here and never registered.
        if (must->IsUpToDate())
            return;  // the launcher's own files are those of this list already
        MutexLock guard(m_updatersLock);
        if (m_aborted)
            must->remoteReader().downloader().SetAbort(true);
        m_mustUpdater = std::move(must);
        return;
    }
    {
        MutexLock guard(m_updatersLock);
        for (const auto& existing : m_updaters) {
            if (existing->path() == entry.path)
                return;  // listed twice: one updater
        }
    }
    String ext = entry.path.extension();
    if (ext == u"unpack") {
        updater = std::make_unique<xUnPackUpdater>(m_context);
    } else if (ext == u"pak") {
        updater = std::make_unique<xDataPackUpdater>(m_context);
    } else {
        LogInfoW(u"%s is neither a pack nor an unpack file: left alone", entry.path);
        return;
    }
    updater->SetPatchDir(m_patchDir);
    updater->SetSize(entry.size);
    updater->SetCode(entry.code);
    updater->SetManifestHash(entry.manifest);
    updater->SetEntry(entry.path);
    updater->SetupRemote(m_baseUrl, m_backupText, m_port);
    // Like the self-updater, an ordinary updater that is already up to date is never registered.
    if (updater->IsUpToDate())
        return;
    MutexLock guard(m_updatersLock);
    if (m_aborted)
        updater->remoteReader().downloader().SetAbort(true);
    m_updaters.push_back(std::move(updater));
}

void FileList::run() {
    LogInfoA("%p runFunc\n", static_cast<const void*>(this));
    // A second run starts from an empty set: the previous updaters are closed and the old entries
    // forgotten.
    release();
    m_entries.clear();
    if (cancelled())
        return;
    if (!DownloadAndParse()) {
        // On failure the host shows the error and no task is started.
        m_host.SetError(u"下載文件列表失敗。請切換網絡類型再次嘗試。");
        return;
    }
    // Downloads start while later packs are still being analysed.
    m_context.tasks.Begin();
    // Analysed outside the lock so that Abort is never kept waiting; only this thread
    // changes the set, so the updaters outlive the loop.
    xMustUnPackUpdater* must = nullptr;
    std::vector<xPackUpdater*> updaters;
    {
        MutexLock guard(m_updatersLock);
        must = m_mustUpdater.get();
        for (const auto& updater : m_updaters) updaters.push_back(updater.get());
    }
    // Self-update is considered only when the options allow it and no debugger is attached.
    bool selfUpdate = m_options.selfUpdateAllowed && !platform::system().debuggerAttached();
    bool restarting = false;
    if (selfUpdate && must) {
        must->Analyse();
        // When the self-updater needs any file, the launcher waits for a restart and the other
        // packs are not analysed.
        if (must->needCount() != 0) {
            m_host.SetSelfUpdatePending();
            m_host.SetProgress(50, u"等待重啟本應用程序", false);
            restarting = true;
        }
    }
    if (!restarting)
        analyseAll(updaters);
    // An abort during analysis leaves the tasks unstarted and the host's state unchanged.
    if (cancelled())
        return;
    m_host.SetState(3);
    m_context.tasks.Start();
}

void FileList::analyseAll(const std::vector<xPackUpdater*>& updaters) {
    const size_t n = updaters.size();
    // Each thread claims the next index from next, so every updater is analysed once by whichever
    // thread takes it; cancellation stops a thread before its next claim.
    std::atomic<size_t> next{0};
    Mutex progressLock;
    size_t done = 0;
    auto report = [&](size_t k) {
        m_host.SetProgress(static_cast<int32_t>(100 * k / n), String::format(u"分析:%d/%d", k, n),
                           false);
    };
    auto work = [&] {
        for (size_t k = next++; k < n && !cancelled(); k = next++) {
            updaters[k]->Analyse();
            MutexLock guard(progressLock);
            // Progress counts finished analyses as 100*done/n, so 3 of 8 shows 37; the last
            // completion is not reported here.
            if (++done < n)
                report(done);
        }
    };
    // Without updaters nothing is reported, which also keeps report from dividing by zero.
    if (n == 0)
        return;
    report(0);
    std::vector<std::thread> helpers;
    // min(n, kAnalysisThreads) threads work in all, this one included; for two updaters, at most
    // one helper starts.
    for (size_t t = 1; t < std::min(n, kAnalysisThreads); ++t) helpers.emplace_back(work);
    work();
    // The helpers are joined before returning, since they use this frame's counters and lock by
    // reference.
    for (std::thread& helper : helpers) helper.join();
}
