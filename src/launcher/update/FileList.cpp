#include "launcher/update/FileList.h"

#include <ctime>

#include "kernel/FileSystem.h"
#include "kernel/Log.h"
#include "kernel/MemoryBlocksStream.h"
#include "launcher/update/UpdateHost.h"
#include "launcher/update/xDataPackUpdater.h"
#include "launcher/update/xTaskManager.h"
#include "net/DownloadSink.h"
#include "pack/PatchList.h"
#include "platform/System.h"

namespace {

String nowText() {
    return String::format(u"%lld", static_cast<long long>(std::time(nullptr)));
}

bool isMustFile(const String& path) {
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
    m_listDownloader.SetAddresses(baseUrl, backupText.split(u';'), port);
}

void FileList::release() {
    LogInfoA("FileList::release\n");
    std::unique_ptr<xMustUnPackUpdater> must;
    std::vector<std::unique_ptr<xPackUpdater>> updaters;
    {
        std::lock_guard<std::mutex> guard(m_updatersLock);
        must = std::move(m_mustUpdater);
        updaters.swap(m_updaters);
    }
    // Closed outside the lock: closing a pack writes its directory.
}

void FileList::Abort() {
    std::lock_guard<std::mutex> guard(m_updatersLock);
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
    return static_cast<uint32_t>(m_listTime);
}

bool FileList::cancelled() const {
    return m_aborted || (pool && !pool->running());
}

bool FileList::DownloadAndParse() {
    if (!m_listDownloader.ConnectFirstReachable())
        return false;
    String version = m_versionText ? m_versionText(m_versionDownloader, m_patchKey) : String();
    // Without a version text the time keeps caches from answering with an old list.
    m_queryText = version.empty() ? nowText() : version;
    String path = String::format(u"%s/velka2.flist?%s", m_patchDir, m_queryText);
    LogInfoW(u"down:%s%s", m_baseUrl, path);
    MemoryBlocksStream body;
    if (!m_listDownloader.Download(path, appendToStream, static_cast<Stream*>(&body)))
        return false;
    body.seek(0);
    m_entries.clear();
    // Anything but a <files> document (a portal's page, a CDN's error page) is no list: it
    // must never make the stale-pack sweep delete the game.
    PatchList list;
    bool listed = list.decode(body);
    m_listTime = list.timeNumber();
    if (!listed) {
        LogErrorW(u"file list of %s is not a file list", m_baseUrl);
        return false;
    }
    for (const PatchList::Entry& listEntry : list.entries) {
        FileEntry entry;
        entry.path = listEntry.path;
        entry.code = listEntry.code;
        entry.size = static_cast<uint32_t>(listEntry.size);
        m_entries.push_back(entry);
    }
    RemoveStalePacks();
    for (const FileEntry& entry : m_entries) {
        if (entry.code != 0 && entry.size != 0)
            CreateUpdater(entry);
    }
    return true;
}

void FileList::RemoveStalePacks() {
    std::vector<String> found;
    listFiles(m_options.installDir + u"data\\", String(), found, u".pak", false);
    for (const String& rel : found) {
        String candidate = (u"data\\" + rel).toLower();
        bool listed = false;
        for (const FileEntry& entry : m_entries) listed = listed || entry.path == candidate;
        if (listed)
            continue;
        LogInfoW(u"remove %s", candidate);
        deleteFile(m_options.installDir + u"data\\" + rel);
    }
}

void FileList::CreateUpdater(const FileEntry& entry) {
    std::unique_ptr<xPackUpdater> updater;
    if (isMustFile(entry.path)) {
        if (m_options.restarted)
            return;
        auto must = std::make_unique<xMustUnPackUpdater>(m_context);
        must->SetEntry(entry.path);
        must->SetPatchDir(m_patchDir);
        must->SetSize(entry.size);
        must->SetCode(entry.code);
        must->SetupRemote(m_baseUrl, m_backupText, m_port);
        if (must->IsUpToDate())
            return;  // the launcher's own files are those of this list already
        std::lock_guard<std::mutex> guard(m_updatersLock);
        if (m_aborted)
            must->remoteReader().downloader().SetAbort(true);
        m_mustUpdater = std::move(must);
        return;
    }
    for (const auto& existing : m_updaters) {
        if (existing->path() == entry.path)
            return;  // listed twice: one updater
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
    updater->SetEntry(entry.path);
    updater->SetupRemote(m_baseUrl, m_backupText, m_port);
    if (updater->IsUpToDate())
        return;
    std::lock_guard<std::mutex> guard(m_updatersLock);
    if (m_aborted)
        updater->remoteReader().downloader().SetAbort(true);
    m_updaters.push_back(std::move(updater));
}

void FileList::run() {
    LogInfoA("%p runFunc\n", static_cast<const void*>(this));
    release();
    m_entries.clear();
    if (cancelled())
        return;
    if (!DownloadAndParse()) {
        m_host.SetError(u"下載文件列表失敗。請切換網絡類型再次嘗試。");
        return;
    }
    // Downloads start while later packs are still being analysed.
    m_context.tasks.Begin();
    bool selfUpdate = m_options.selfUpdateAllowed && !platform::system().debuggerAttached();
    bool restarting = false;
    if (selfUpdate && m_mustUpdater) {
        m_mustUpdater->Analyse();
        if (m_mustUpdater->needCount() != 0) {
            m_host.SetSelfUpdatePending();
            m_host.SetProgress(50, u"等待重啟本應用程序", false);
            restarting = true;
        }
    }
    if (!restarting) {
        size_t n = m_updaters.size();
        for (size_t k = 0; k < n; ++k) {
            if (cancelled())
                return;
            m_host.SetProgress(static_cast<int32_t>(100 * k / n),
                               String::format(u"分析:%d/%d", k, n), false);
            m_updaters[k]->Analyse();
        }
    }
    if (cancelled())
        return;
    m_host.SetState(3);
    m_context.tasks.Start();
}
