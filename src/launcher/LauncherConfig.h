#pragma once

#include <cstdint>
#include <vector>

#include "kernel/Mutex.h"
#include "kernel/String.h"
#include "launcher/IniFile.h"
#include "platform/Display.h"

// config.ini as the launcher uses it: the sections and keys it reads and writes are named
// here (the first display mode's rule lives in DisplayDefaults). Each change is saved at once. Any
// thread may call; one lock serialises readers and writers.
class LauncherConfig {
public:
    explicit LauncherConfig(const String& path);

    // [server] zone (the realid last played) and selectzone (the zone id chosen).
    int32_t Zone();
    int32_t SelectedZone(int32_t fallback);
    // The player's choice: also servername.
    void SaveZone(int32_t zone, int32_t selectedZone, const String& name);
    // [server] zonetype: the server-list source tried first.
    int32_t ZoneType();
    void SaveZoneType(int32_t index);
    // [server] entrytype: which of the zone's login address sets the game uses.
    bool EntryType();
    // entrytype, and entrytypesave = 1 (the player chose).
    void SaveEntryType(bool entryType);
    // entrytypesave = 1 alone.
    void SaveEntryTypeChosen();
    // [chatimageserver] addr and port.
    void SaveChatImageServer(const String& addr, const String& port);
    // What the game reads when an update begins: the entry type, the zone's login address
    // and port, the chat image server, and a first display mode when [video] has none.
    void SaveLogin(bool entryType, const String& address, const String& port,
                   const String& chatAddr, const String& chatPort,
                   const std::vector<platform::DisplayMode>& modes);
    // [video]: answers the windowed flag (default true), the window's width and height
    // (default 1024 x 768).
    bool Video(int32_t& width, int32_t& height);
    void SaveVideo(int32_t width, int32_t height, bool windowed);
    // The five [video] keys of a mode, without saving.
    static void WriteVideo(IniFile& ini, int32_t width, int32_t height, bool windowed);

private:
    void setChatImageServer(const String& addr, const String& port) REQUIRES(m_lock);
    void save() REQUIRES(m_lock);

    Mutex m_lock;
    const String m_path;
    IniFile m_ini GUARDED_BY(m_lock);
};
