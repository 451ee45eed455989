/*
 * Every value is stored as text. The typed setters format it as decimal, and the typed getters
 * look the name up once and convert the stored string. The default is returned only when the name
 * is absent, not when the text fails to parse.
 */
#include "kernel/Attributes.h"

void Attributes::setInt(const String& name, int32_t value) {
    set(name, String::format(u"%d", value));
}

// A bool is stored as "1" or "0".
void Attributes::setBool(const String& name, bool value) {
    set(name, String::format(u"%d", value ? 1 : 0));
}

String Attributes::getString(const String& name, const String& def) const {
    auto it = m_values.find(name);
    return it == m_values.end() ? def : it->second;
}

int32_t Attributes::getInt(const String& name, int32_t def, int base) const {
    auto it = m_values.find(name);
    return it == m_values.end() ? def : it->second.toInt(base);
}

uint32_t Attributes::getUInt(const String& name, uint32_t def, int base) const {
    auto it = m_values.find(name);
    return it == m_values.end() ? def : it->second.toUInt(base);
}

bool Attributes::getBool(const String& name, bool def) const {
    auto it = m_values.find(name);
    return it == m_values.end() ? def : it->second.toBool();
}

// Steps index times from the first name, so a full pass by index costs quadratic time.
String Attributes::nameAt(size_t index) const {
    if (index >= m_values.size())
        return String();
    return std::next(m_values.begin(), static_cast<std::ptrdiff_t>(index))->first;
}

String Attributes::valueAt(size_t index) const {
    if (index >= m_values.size())
        return String();
    return std::next(m_values.begin(), static_cast<std::ptrdiff_t>(index))->second;
}
