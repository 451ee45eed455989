#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "kernel/Attributes.h"
#include "kernel/Status.h"
#include "kernel/String.h"

// "config.ini" in memory: sections in the order first seen or created, each an ordered map
// of keys to text values. The file is code page 936 with LF line ends. No lock of its own:
// the owner serialises readers on other threads with its setters and saves.
class IniFile {
public:
    // With createIfMissing, an empty file is made first when none exists. Then loads.
    IniFile(const String& path, bool createIfMissing);

    // Discards the content and reads the file again; false when it cannot be read.
    bool Load();
    // Writes the whole file through a temporary file renamed over it, so that a full disk
    // or a crash never leaves a truncated file. A failure leaves the old file in place and
    // says why.
    Status Save(const String& path);

    Attributes* GetSection(const String& section);
    bool GetBool(const String& section, const String& key, bool def);
    int32_t GetInt(const String& section, const String& key, int32_t def, int base = 10);
    String GetString(const String& section, const String& key, const String& def = String());
    bool HasKey(const String& section, const String& key);
    void SetString(const String& section, const String& key, const String& value);
    void SetInt(const String& section, const String& key, int32_t value);
    void SetBool(const String& section, const String& key, bool value);

    bool loaded() const { return m_loaded; }
    const String& path() const { return m_path; }
    // Section names in file order.
    std::vector<String> sectionNames() const;

private:
    Attributes& section(const String& name);

    std::vector<std::pair<String, std::unique_ptr<Attributes>>> m_sections;
    std::unordered_map<String, Attributes*> m_byName;
    bool m_loaded = false;
    String m_path;
};
