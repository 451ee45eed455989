#pragma once

#include <map>

#include "kernel/String.h"

// An ordered map of attribute names to values with typed getters. A missing name yields
// the default; a present one is converted with String's rules (an unparsable number is 0).
class Attributes {
public:
    virtual ~Attributes() = default;

    void set(const String& name, const String& value) { m_values[name] = value; }
    void setInt(const String& name, int32_t value);
    void setBool(const String& name, bool value);
    bool has(const String& name) const { return m_values.count(name) != 0; }
    String getString(const String& name, const String& def = String()) const;
    int32_t getInt(const String& name, int32_t def = 0, int base = 10) const;
    uint32_t getUInt(const String& name, uint32_t def = 0, int base = 10) const;
    bool getBool(const String& name, bool def = false) const;
    size_t count() const { return m_values.size(); }
    // The index-th pair in name order; empty beyond the count.
    String nameAt(size_t index) const;
    String valueAt(size_t index) const;

private:
    std::map<String, String> m_values;
};
