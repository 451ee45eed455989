/*
 * Keeps config.ini in an IniFile built from the given path and reads and writes the launcher's
 * keys in it. Every public getter and Save method takes m_lock. Each Save method changes its keys
 * and writes the file back to m_path before releasing the lock, so other callers of this object
 * see a group of keys either all changed or not changed at all.
 */
#include "launcher/LauncherConfig.h"

#include "launcher/DisplayDefaults.h"

LauncherConfig::LauncherConfig(const String& path) : m_path(path), m_ini(path, false) {}

// Called only with m_lock held. It writes the whole in-memory file to the path given at
// construction.
void LauncherConfig::save() {
    m_ini.Save(m_path);
}

int32_t LauncherConfig::Zone() {
    MutexLock guard(m_lock);
    return m_ini.GetInt(u"server", u"zone", 0);
}

// The fallback is used only when selectzone is absent. The constructor of MainLogic passes Zone(),
// so a file with zone=12 and no selectzone answers 12.
int32_t LauncherConfig::SelectedZone(int32_t fallback) {
    MutexLock guard(m_lock);
    return m_ini.GetInt(u"server", u"selectzone", fallback);
}

// All three keys are set and saved under one lock hold, so a reader never sees a new zone paired
// with an old name.
void LauncherConfig::SaveZone(int32_t zone, int32_t selectedZone, const String& name) {
    MutexLock guard(m_lock);
    m_ini.SetInt(u"server", u"zone", zone);
    m_ini.SetInt(u"server", u"selectzone", selectedZone);
    m_ini.SetString(u"server", u"servername", name);
    save();
}

int32_t LauncherConfig::ZoneType() {
    MutexLock guard(m_lock);
    return m_ini.GetInt(u"server", u"zonetype", 0);
}

void LauncherConfig::SaveZoneType(int32_t index) {
    MutexLock guard(m_lock);
    m_ini.SetInt(u"server", u"zonetype", index);
    save();
}

bool LauncherConfig::EntryType() {
    MutexLock guard(m_lock);
    return m_ini.GetBool(u"server", u"entrytype", false);
}

void LauncherConfig::SaveEntryType(bool entryType) {
    MutexLock guard(m_lock);
    m_ini.SetBool(u"server", u"entrytype", entryType);
    // entrytypesave is written as 1 on every save of the entry type. It is never cleared here.
    m_ini.SetInt(u"server", u"entrytypesave", 1);
    save();
}

// This marks the choice as made without touching entrytype itself.
void LauncherConfig::SaveEntryTypeChosen() {
    MutexLock guard(m_lock);
    m_ini.SetInt(u"server", u"entrytypesave", 1);
    save();
}

// Takes no lock of its own. Both callers hold m_lock, so SaveLogin writes these keys in the same
// single save as its other keys.
void LauncherConfig::setChatImageServer(const String& addr, const String& port) {
    m_ini.SetString(u"chatimageserver", u"addr", addr);
    m_ini.SetString(u"chatimageserver", u"port", port);
}

void LauncherConfig::SaveChatImageServer(const String& addr, const String& port) {
    MutexLock guard(m_lock);
    setChatImageServer(addr, port);
    save();
}

// ApplyDisplayDefaults edits m_ini only in memory. The one save() at the end writes it together
// with the login and chat keys.
void LauncherConfig::SaveLogin(bool entryType, const String& address, const String& port,
                               const String& chatAddr, const String& chatPort,
                               const std::vector<platform::DisplayMode>& modes) {
    MutexLock guard(m_lock);
    m_ini.SetBool(u"server", u"entrytype", entryType);
    m_ini.SetString(u"server", u"loginaddress", address);
    m_ini.SetString(u"server", u"loginport", port);
    setChatImageServer(chatAddr, chatPort);
    ApplyDisplayDefaults(modes, m_ini);
    save();
}

// Only the window* keys are read. WriteVideo sets the screen* keys to the same values.
bool LauncherConfig::Video(int32_t& width, int32_t& height) {
    MutexLock guard(m_lock);
    width = m_ini.GetInt(u"video", u"windowwidth", 1024);
    height = m_ini.GetInt(u"video", u"windowheight", 768);
    return m_ini.GetBool(u"video", u"window", true);
}

void LauncherConfig::SaveVideo(int32_t width, int32_t height, bool windowed) {
    MutexLock guard(m_lock);
    WriteVideo(m_ini, width, height, windowed);
    save();
}

// Static and lock-free, so it works on any IniFile. Saving is left to the caller, as SaveVideo
// does under m_lock.
void LauncherConfig::WriteVideo(IniFile& ini, int32_t width, int32_t height, bool windowed) {
    ini.SetInt(u"video", u"screenwidth", width);
    ini.SetInt(u"video", u"windowwidth", width);
    ini.SetInt(u"video", u"screenheight", height);
    ini.SetInt(u"video", u"windowheight", height);
    ini.SetBool(u"video", u"window", windowed);
}
