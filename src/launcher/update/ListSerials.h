#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "kernel/String.h"

// The newest serial of each signed list this installation has accepted, kept in a small file
// beside config.ini so that an older list replayed by a server is refused even after a
// restart. One line per list: the serial in decimal, a blank, the list's name. Any thread.
class ListSerials {
public:
    explicit ListSerials(String path) : m_path(std::move(path)) {}

    // 0 for a list never accepted (or when the file cannot be read).
    uint64_t Newest(const String& list);
    // Remembers serial when it is newer; written through a temporary file renamed over the
    // old one. False when the file could not be written (the serial is still held).
    bool Remember(const String& list, uint64_t serial);

private:
    // Reads the file on first use.
    void load();

    String m_path;
    std::mutex m_lock;  // guards m_serials and m_loaded; one change-and-save at a time
    std::map<String, uint64_t> m_serials;
    bool m_loaded = false;
};
