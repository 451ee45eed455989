#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kernel/String.h"

// The operator's pack tool. Each command prints one clear line on standard error for bad
// input and leaves every file as it was; it returns the program's exit status.
class PakTool {
public:
    static constexpr int kOk = 0;
    static constexpr int kBadInput = 1;  // a damaged, missing or refused input
    static constexpr int kUsage = 2;

    // Options shared by the commands that store or check entries.
    struct EntryOptions {
        bool store = false;       // never compress
        bool unpack = false;      // crc of the content, the rule of "unpack" packs
        bool noNameList = false;  // write no name.list
        bool parents = false;     // make every missing folder of the pack's path
    };

    int create(const String& out, const String& dir, EntryOptions options);
    int list(const String& pak, bool longForm);
    int extract(const String& pak, const String& dir, bool parents);
    int verify(const String& pak, bool unpack);
    int add(const String& pak, const String& file, const String& name, EntryOptions options);
    int remove(const String& pak, const String& name);
    int compact(const String& pak);
    struct ListOptions {
        std::string time;                // the list's time text; now when empty
        std::optional<uint32_t> serial;  // the list's serial; now in seconds when unset
        bool allowEmpty = false;         // write a list that names no pack
    };

    // Writes velka2.flist and a manifest beside every pack below patchDir.
    int flist(const String& patchDir, const ListOptions& options);
    // Writes a new secret key to secretPath (readable by its owner only) and its public key to
    // secretPath + ".pub"; never overwrites either.
    int keygen(const String& secretPath);
    // Writes file + ".sig", the detached signature of each file, with the secret key.
    int sign(const String& secretPath, const std::vector<String>& files);

    // "unpack" packs are recognised by their extension as well as by the option.
    static bool isUnpackPack(const String& path);
};
