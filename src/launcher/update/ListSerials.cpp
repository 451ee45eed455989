#include "launcher/update/ListSerials.h"

#include <charconv>
#include <string>

#include "kernel/FileSystem.h"
#include "kernel/Log.h"
#include "kernel/WinStream.h"

namespace {
constexpr uint64_t kMaxFileSize = 64 * 1024;
}

void ListSerials::load() {
    if (m_loaded)
        return;
    m_loaded = true;
    WinStream file;
    if (!file.open(m_path, WinStream::kRead) || file.size() > kMaxFileSize)
        return;
    std::string bytes;
    file.readAll(bytes);
    if (!bytes.empty())
        bytes.pop_back();  // the terminating zero
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string_view line(bytes.data() + start, end - start);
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
    uint64_t& newest = m_serials[list];
    if (serial <= newest)
        return true;
    newest = serial;
    std::string text;
    for (const auto& [name, value] : m_serials) {
        // A name is one line: a line end in it would forge another list's entry.
        String oneLine = name;
        oneLine.replace(u'\n', u' ').replace(u'\r', u' ');
        text += std::to_string(value) + " " + oneLine.toUtf8() + "\n";
    }
    const String temp = m_path + u".part";
    WinStream file;
    bool ok = file.open(temp, WinStream::kWrite) &&
              file.write(text.data(), static_cast<uint32_t>(text.size())) && file.flush();
    ok = file.close() && ok;
    if (!ok || !moveFile(temp, m_path)) {
        deleteFile(temp);
        LogErrorW(u"cannot write %s", m_path);
        return false;
    }
    return true;
}
