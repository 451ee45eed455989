/*
 * Opens one log file per run in the constructor, then appends stamped lines to it under the
 * object's lock. The constructor resolves the folder, creates it if needed, names the file from
 * the local time, prunes old logs and opens the file with retries. A failure is kept in
 * m_openFailure, and every later write is skipped.
 */
#include "kernel/LogWritter.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "kernel/FileSystem.h"
#include "platform/Clock.h"
#include "platform/Files.h"

namespace {

std::string timeText(const char* fmt) {
    platform::LocalTime t;
    // Empty when the local time is unavailable; writeLine then leaves out the stamp.
    if (!platform::clock().localTime(t))
        return {};
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, t.hour, t.minute, t.second);
    return buf;
}

}  // namespace

LogWritter::LogWritter(const String& dir, const String& prefix, int levelLimit, bool absolute)
    : m_levelLimit(levelLimit) {
    m_dir = absolute ? resolvePath(dir) : programDir() + dir;
    platform::SysError folderError;
    // True when the folder was just made or already existed; otherwise folderError holds the
    // cause, and the open failure names the folder instead of the file.
    bool folderMade = platform::files().createDirectory(m_dir.toUtf8(), &folderError) ||
                      platform::files().isDirectory(m_dir.toUtf8());
    // E.g. prefix "game" at 14:05:09 gives "game_14-05-09.log".
    m_fileName = String::format(u"%s_%s.log", prefix, timeText("%02d-%02d-%02d"));
    deleteOldLogs();
    // Appending: a launcher restarted within the same second adds to the same file. The
    // launcher that restarted it closes that file right after the start, so a refused
    // share is waited for a moment.
    for (int attempt = 0;; ++attempt) {
        // Seeking to the current size makes every write append after whatever an earlier run left.
        m_isOpen =
            m_file.open(m_dir + m_fileName, WinStream::kReadWrite) && m_file.seek(m_file.size());
        // This allows at most kShareRetries + 1 = 31 attempts, 100 ms apart, and keeps trying only
        // while the failure is a sharing violation.
        if (m_isOpen || !m_file.sharingViolation() || attempt == kShareRetries)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!m_isOpen) {
        // Named as the system spells the path: the player reads it on the console.
        String path = folderMade ? m_dir + m_fileName : m_dir;
        String native = String::fromUtf8(platform::files().nativePath(path.toUtf8()));
        m_openFailure = Status::fromSystem(folderMade ? m_file.lastError() : folderError,
                                           u"cannot open " + native);
    }
}

LogWritter::~LogWritter() {
    Lock guard(*this);
    m_file.close();
}

void LogWritter::deleteOldLogs() {
    int64_t now = platform::clock().utcNowMs();
    std::vector<platform::DirEntry> entries;
    platform::files().listDirectory(m_dir.toUtf8(), entries, nullptr);
    for (const auto& entry : entries) {
        if (entry.isDirectory || !entry.name.ends_with(".log"))
            continue;
        // This applies to every ".log" file in the folder, whatever its prefix; one last written
        // 3600001 ms ago is deleted.
        if (now - entry.lastWriteMs > kMaxLogAgeMs) {
            deleteFile(String::format(u"%s\\%s", m_dir, entry.name));
        }
    }
}

void LogWritter::write(int level, const String& text) {
    // With levelLimit 0 both levels pass; with -1 only level -1 (information) does.
    if (!m_isOpen || level > m_levelLimit)
        return;
    writeLine(text.toAnsi());
}

void LogWritter::write(int level, const std::string& text) {
    if (!m_isOpen || level > m_levelLimit)
        return;
    writeLine(text);
}

void LogWritter::writeLine(const std::string& ansiText) {
    Lock guard(*this);
    std::string line = "[" + timeText("%02d:%02d:%02d") + "]";
    if (line == "[]")
        line.clear();
    line += ":";
    line += ansiText;
    line += "\r\n";
    m_file.write(line.data(), static_cast<uint32_t>(line.size()));
}
