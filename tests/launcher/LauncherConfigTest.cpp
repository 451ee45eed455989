/*
 * Checks that each LauncherConfig save call writes at once under the key names the game reads. A
 * fresh config on a missing file first yields the defaults: zone 0, the caller's fallback for the
 * selected zone, and 1024x768 video. After the saves, a plain IniFile reads every section and key
 * back, and a second LauncherConfig sees the stored selected zone and entry type.
 */
#include <gtest/gtest.h>

#include "kernel/StringPrinter.h"
#include "kernel/TempDir.h"
#include "launcher/IniFile.h"
#include "launcher/LauncherConfig.h"

// The keys the game and the next run read: each change lands in the file at once, under
// exactly these names.
TEST(LauncherConfig, ChangesAreSavedUnderTheGamesKeys) {
    TempDir dir;
    String path = dir.prefix() + u"config.ini";
    {
        // The scope ends before the file is read, so the config object is gone by then.
        LauncherConfig config(path);
        EXPECT_EQ(config.Zone(), 0);
        // With no stored key, SelectedZone returns its argument.
        EXPECT_EQ(config.SelectedZone(-1), -1);
        int32_t width = 0, height = 0;
        // Video reports success even when it only filled in the defaults.
        EXPECT_TRUE(config.Video(width, height));
        EXPECT_EQ(width, 1024);
        EXPECT_EQ(height, 768);

        // One call fills zone, selectzone and servername.
        config.SaveZone(7, 4, u"雙線一區");
        config.SaveZoneType(1);
        // Between them, SaveEntryType(true) and SaveLogin's leading false must leave
        // entrytypesave=1 and entrytype=0.
        config.SaveEntryType(true);
        // 1600x900 with window false goes into both the screen and window keys, plus window=0.
        config.SaveVideo(1600, 900, false);
        config.SaveLogin(false, u"10.1.2.3", u"9000", u"chat.example", u"81",
                         {{1920, 1080, 32, 60}});
    }
    IniFile ini(path, false);
    struct Key {
        const char16_t* section;
        const char16_t* key;
        const char16_t* value;
    };
    for (const Key& k : std::initializer_list<Key>{
             {u"server", u"zone", u"7"},
             {u"server", u"selectzone", u"4"},
             {u"server", u"servername", u"雙線一區"},
             {u"server", u"zonetype", u"1"},
             {u"server", u"entrytype", u"0"},
             {u"server", u"entrytypesave", u"1"},
             {u"server", u"loginaddress", u"10.1.2.3"},
             {u"server", u"loginport", u"9000"},
             {u"chatimageserver", u"addr", u"chat.example"},
             {u"chatimageserver", u"port", u"81"},
             // A mode was already chosen: the display's is not applied over it.
             {u"video", u"screenwidth", u"1600"},
             {u"video", u"windowwidth", u"1600"},
             {u"video", u"screenheight", u"900"},
             {u"video", u"windowheight", u"900"},
             {u"video", u"window", u"0"},
         }) {
        // On a mismatch, the key name is printed.
        EXPECT_EQ(ini.GetString(k.section, k.key), String(k.value)) << String(k.key).toUtf8();
    }
    LauncherConfig again(path);
    EXPECT_EQ(again.SelectedZone(-1), 4);
    // EntryType reads back the stored entrytype=0.
    EXPECT_FALSE(again.EntryType());
}
