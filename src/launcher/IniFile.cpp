/*
 * Loads config.ini into ordered sections of key-value pairs and writes it back whole. m_sections
 * owns the sections and keeps their order, while m_byName indexes the same objects by name.
 * section() creates entries in both. The getters look sections up only through GetSection, so
 * reading never adds a section.
 */
#include "launcher/IniFile.h"

#include "kernel/FileReplace.h"
#include "kernel/FileSystem.h"
#include "kernel/Log.h"
#include "kernel/WinStream.h"

IniFile::IniFile(const String& path, bool createIfMissing) : m_path(path) {
    if (createIfMissing && !fileExists(path)) {
        WinStream create;
        // Opening for write makes the empty file; the stream leaves scope at the end of this
        // block, before Load reads.
        create.open(path, WinStream::kWrite);
    }
    Load();
}

bool IniFile::Load() {
    m_sections.clear();
    m_byName.clear();
    WinStream file;
    // On failure the content stays empty and loaded() keeps its previous value.
    if (!file.open(m_path, WinStream::kRead))
        return false;
    std::string bytes;
    file.readAll(bytes);
    bytes.pop_back();  // the terminating zero
    String text = String::fromAnsi(bytes);

    Attributes* current = nullptr;
    for (const String& line : text.split(u'\n')) {
        String trimmed = line.trim();
        // A header is a line that starts with "[": a value such as "[新]龍城" stays a value.
        size_t close = trimmed.find(u']');
        // E.g. "[video] x" names the section "video"; text after the bracket is dropped.
        if (trimmed.startsWith(u"[") && close != String::npos) {
            String name = trimmed.substr(1, close - 1);
            auto found = m_byName.find(name);
            if (found != m_byName.end()) {
                *found->second = Attributes();  // a repeated header empties the section
                current = found->second;
            } else {
                current = &section(name);
            }
            continue;
        }
        // Lines before the first header are dropped.
        if (!current)
            continue;
        size_t eq = line.find(u'=');
        if (eq == String::npos) {
            // A non-empty line without '=' becomes a key with an empty value.
            if (!trimmed.empty())
                current->set(trimmed, String());
        } else if (line.find(u'=', eq + 1) == String::npos) {
            String key = line.substr(0, eq).trim();
            String value = line.substr(eq + 1).trim();
            if (!key.empty())
                current->set(key, value);
        }
    }
    m_loaded = true;
    return true;
}

Status IniFile::Save(const String& path) {
    String text;
    // Writes sections in m_sections order and keys in their stored order; lines dropped while
    // loading are not written back.
    for (const auto& [name, values] : m_sections) {
        text += u"[" + name + u"]\n";
        for (size_t i = 0; i < values->count(); ++i) {
            text += values->nameAt(i) + u"=" + values->valueAt(i) + u"\n";
        }
    }
    Status status = writeFileReplacing(path, text.toAnsi(), u".tmp");
    if (!status.ok()) {
        LogErrorW(u"save %s failed (%s)", path, status.toString());
        return status;
    }
    // A successful save marks the file loaded, even when the first load failed.
    m_loaded = true;
    return status;
}

Attributes& IniFile::section(const String& name) {
    auto found = m_byName.find(name);
    if (found != m_byName.end())
        return *found->second;
    // The unique_ptr keeps each Attributes at a fixed address while m_sections grows, so
    // m_byName's pointers stay valid.
    m_sections.emplace_back(name, std::make_unique<Attributes>());
    Attributes* created = m_sections.back().second.get();
    m_byName[name] = created;
    return *created;
}

Attributes* IniFile::GetSection(const String& name) {
    auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : found->second;
}

bool IniFile::GetBool(const String& s, const String& key, bool def) {
    Attributes* a = GetSection(s);
    return a ? a->getBool(key, def) : def;
}

int32_t IniFile::GetInt(const String& s, const String& key, int32_t def, int base) {
    Attributes* a = GetSection(s);
    return a ? a->getInt(key, def, base) : def;
}

String IniFile::GetString(const String& s, const String& key, const String& def) {
    Attributes* a = GetSection(s);
    return a ? a->getString(key, def) : def;
}

bool IniFile::HasKey(const String& s, const String& key) {
    Attributes* a = GetSection(s);
    return a && a->has(key);
}

void IniFile::SetString(const String& s, const String& key, const String& value) {
    section(s).set(key, value);
}

void IniFile::SetInt(const String& s, const String& key, int32_t value) {
    section(s).setInt(key, value);
}

void IniFile::SetBool(const String& s, const String& key, bool value) {
    section(s).setBool(key, value);
}

std::vector<String> IniFile::sectionNames() const {
    std::vector<String> out;
    for (const auto& entry : m_sections) out.push_back(entry.first);
    return out;
}
