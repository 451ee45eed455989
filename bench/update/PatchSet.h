#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PatchFixture;

// A patch set big enough to measure an update by: data packs of mixed-size entries (mostly
// small, a few large), stored uncompressed so that writing them stays quick, every byte made
// from a seed. Version 2 gives a share of each pack's entries new contents: half keep their
// size, a quarter shrink, a quarter grow (so the local packs get holes as in real life).
class PatchSet {
public:
    struct Options {
        uint32_t packs = 16;
        uint32_t entriesPerPack = 1280;  // at most 16381 with the name.list
        double changedShare = 0.2;
        uint64_t seed = 20261201;
    };

    // A record the update has to fetch, where it lies on the server.
    struct Record {
        std::string pack;  // below the patch directory: "data/pack00.pak"
        uint64_t pos = 0;  // in the pack file
        uint32_t size = 0;
    };

    PatchSet(PatchFixture& fixture, const Options& options);

    // The patch directory below the served folder, as the server list names it.
    static constexpr const char* kPatchDir = "zone1";

    // Version 1's packs and list, the server list for base and the version text.
    bool PublishVersion1(const std::string& base);
    // Copies version 1's packs into the installation, as a finished update leaves them; also
    // after version 2 is published (a copy of version 1 is kept aside).
    bool InstallVersion1();
    // Rewrites the changed share of every pack in place, then the list and version text.
    bool PublishVersion2();

    // The records of the served packs that the installation lacks (hash missing, or another
    // crc or size), in directory order, as the updaters queue them.
    std::vector<Record> ChangedRecords() const;
    // Header and directory bytes of the served packs: what opening them remotely reads.
    uint64_t DirectoryBytes(const std::vector<std::string>& packs) const;

    std::vector<std::string> packs() const;  // "data/pack00.pak", ...
    uint64_t entryCount() const { return m_entryCount; }
    uint64_t recordBytes() const { return m_recordBytes; }  // version 1, without name.lists

private:
    std::string servedPath(const std::string& pack) const;
    std::string keptPath(const std::string& pack) const;
    bool writePack(uint32_t pack);
    bool changePack(uint32_t pack);

    PatchFixture& m_fixture;
    Options m_options;
    uint64_t m_entryCount = 0;
    uint64_t m_recordBytes = 0;
};
