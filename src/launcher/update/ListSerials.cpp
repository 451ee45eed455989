/*
 * Keeps the newest accepted serial per list name in memory, reading the file on the first Newest
 * or Remember and rewriting the whole file each time a serial grows. Both public calls take the
 * mutex before load, so the first read and every save happen one at a time.
 */
#include "launcher/update/ListSerials.h"

#include <charconv>
#include <string>

#include "kernel/FileReplace.h"
#include "kernel/FileSystem.h"
#include "kernel/Log.h"

namespace {
constexpr uint64_t kMaxFileSize = 64 * 1024;
}

void ListSerials::load() {
    if (m_loaded)
        return;
    // Set before the read, so a missing, unreadable or oversized file is not tried again this run:
    // the map simply starts empty.
    m_loaded = true;
    std::string bytes;
    if (!readSmallFile(m_path, kMaxFileSize, bytes))
        return;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string_view line(bytes.data() + start, end - start);
        // Each line splits at its first blank, e.g. "12 main list" gives serial 12 for "main
        // list"; a line without a blank is skipped, and a later line with the same name overwrites
        // an earlier one.
        size_t blank = line.find(' ');
        uint64_t serial = 0;
        if (blank != std::string_view::npos &&
            std::from_chars(line.data(), line.data() + blank, serial).ptr == line.data() + blank) {
            m_serials[String::fromUtf8(std::string(line.substr(blank + 1)))] = serial;
        }
        start = end + 1;
    }
}

uint64_t ListSerials::Newest(const String& list) {
    std::lock_guard<std::mutex> guard(m_lock);
    load();
    auto it = m_serials.find(list);
    return it == m_serials.end() ? 0 : it->second;
}

bool ListSerials::Remember(const String& list, uint64_t serial) {
    std::lock_guard<std::mutex> guard(m_lock);
    load();
    // operator[] inserts 0 for an unknown list, so any first serial above 0 is stored; a serial
    // not above the held one returns true without writing.
    uint64_t& newest = m_serials[list];
    if (serial <= newest)
        return true;
    newest = serial;
    std::string text;
    // The whole map is written, in key order, not just the changed line.
    for (const auto& [name, value] : m_serials) {
        // A name is one line: a line end in it would forge another list's entry.
        String oneLine = name;
        oneLine.replace(u'\n', u' ').replace(u'\r', u' ');
        text += std::to_string(value) + " " + oneLine.toUtf8() + "\n";
    }
    // On failure the raised serial stays in memory, so Newest still refuses older lists for the
    // rest of the run.
    if (Status written = writeFileReplacing(m_path, text, u".part"); !written.ok()) {
        LogErrorW(u"cannot write %s", m_path);
        return false;
    }
    return true;
}
