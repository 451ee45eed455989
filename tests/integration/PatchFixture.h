#pragma once

#include <map>
#include <string>
#include <vector>

#include "kernel/String.h"
#include "kernel/TempDir.h"
#include "pack/xFileIndex.h"

// A patch server's tree and a player's installation in one temporary folder:
//   <root>/patch/      what the test server serves (server list, version text, packs, list)
//   <root>/install/    the installation (ExeDir)
class PatchFixture {
public:
    using Entries = std::map<std::string, std::string>;  // name (UTF-8) -> content

    PatchFixture();

    const TempDir& root() const { return m_root; }
    std::string patchPath(const std::string& rel) const { return m_root.path() + "/patch/" + rel; }
    std::string installPath(const std::string& rel) const {
        return m_root.path() + "/install/" + rel;
    }
    String installDir() const { return String::fromUtf8(m_root.path()) + u"\\install\\"; }

    // Writes a pack. Data packs carry the checksum of the stored payload and, unless
    // withNameList is false, a name.list; "unpack" packs always carry the content checksum
    // and a name.list.
    static void WritePack(const std::string& file, const Entries& entries, bool unpack,
                          bool compress = true, bool withNameList = true);
    // A pack below the patch folder ("zone1/data/a.pak").
    void PublishPack(const std::string& rel, const Entries& entries, bool unpack,
                     bool compress = true, bool withNameList = true);
    // velka2.flist in patchDirRel naming the given paths (relative to patchDirRel, lower
    // case), with code = header checksum, size = file size and the hash of the manifest
    // written beside each pack; the list carries serial.
    void PublishFileList(const std::string& patchDirRel, const std::vector<std::string>& paths,
                         const std::string& time = "2026-12-01 10:00:00", uint32_t serial = 1);
    // Writes rel + ".sig" below the patch folder: the signature of rel by the test publisher
    // or, with stranger, by a key nobody built in.
    void Sign(const std::string& rel, bool stranger = false);
    // The server list and the patch list of patchDirRel, signed by the test publisher.
    void SignLists(const std::string& patchDirRel);
    // The server list at "srv/velka2.slist" with one zone using patch key "p1" on base.
    void PublishServerList(const std::string& base, const std::string& patchDirRel,
                           const std::string& backups = "");
    void PublishVersionText(const std::string& text);

    // The entries of a pack but its name.list: the name hash in hex -> content.
    static Entries ReadPack(const std::string& file);
    static uint32_t HeaderCode(const std::string& file);
    // Changes the last payload byte of the pack's entry with the largest record, in place:
    // its directory and sub-head still agree. Returns that entry.
    static xFileIndex DamageOneEntry(const std::string& file);
    // A loopback port that nothing listens on (at the time of the call).
    static uint16_t FreePort();

private:
    TempDir m_root;
};
