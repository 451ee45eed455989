/*
 * Generates a reproducible patch set: version 1 packs written into the served directory and copied
 * aside, an installation made from those copies, and a version 2 that adds new content for a
 * chosen share of entries to the served packs. Every size, byte and choice comes from Random
 * seeded by key(seed, pack, entry, use), so the same options always give the same files. Calls go
 * in order: PublishVersion1, then InstallVersion1, then PublishVersion2; ChangedRecords and
 * DirectoryBytes then compare or measure the served packs against the installed ones.
 */
#include "PatchSet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numeric>

#include "PatchFixture.h"
#include "kernel/MemoryStream.h"
#include "pack/NameHash.h"
#include "pack/PackRecord.h"
#include "pack/xNameFile.h"
#include "pack/xWinInPack.h"
#include "pack/xWinOutPack.h"

namespace fs = std::filesystem;

namespace {

// splitmix64: fast, and the same numbers on every platform (unlike the standard
// distributions).
class Random {
public:
    // The same seed always gives the same sequence.
    explicit Random(uint64_t seed) : m_state(seed) {}
    uint64_t next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Reduces a draw modulo n, so n must not be 0; between includes both ends, e.g. between(128,
    // 6144) gives 128 to 6144.
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
    uint32_t between(uint32_t low, uint32_t high) { return low + below(high - low + 1); }

private:
    uint64_t m_state;
};

// Pack goes to bits 48 and up, entry to bits 16 to 47, use to the low bits, all XORed with the
// seed; e.g. pack 2, entry 5 with kContentV1 gives seed ^ (2 << 48) ^ (5 << 16) ^ 2.
uint64_t key(uint64_t seed, uint32_t pack, uint32_t entry, uint32_t use) {
    return seed ^ (uint64_t{pack} << 48) ^ (uint64_t{entry} << 16) ^ use;
}

// The uses start at 1: kSizes 1, kContentV1 2, kContentV2 3, kChoice 4, so each use seeds a
// different stream.
enum Use : uint32_t { kSizes = 1, kContentV1, kContentV2, kChoice };

// Mostly small files, a fifth of medium ones and a few large ones: about 11 KB on average.
std::vector<uint32_t> contentSizes(uint64_t seed, uint32_t pack, uint32_t count) {
    // Sizes depend only on the seed and the pack, so changePack recomputes exactly the sizes
    // writePack used.
    Random random(key(seed, pack, 0, kSizes));
    std::vector<uint32_t> sizes(count);
    for (uint32_t& size : sizes) {
        // Draws 0 to 77 (78 %) give small sizes, 78 to 97 (20 %) medium and 98 to 99 (2 %) large.
        uint32_t kind = random.below(100);
        if (kind < 78)
            size = random.between(128, 6 * 1024);
        else if (kind < 98)
            size = random.between(8 * 1024, 40 * 1024);
        else
            size = random.between(64 * 1024, 320 * 1024);
    }
    return sizes;
}

// Fills the string eight bytes per draw, then copies the leading bytes of one more draw for the
// tail; e.g. 13 bytes take one full draw and 5 bytes of the next, and a multiple of 8 copies 0
// bytes of the last draw.
void fillContent(std::string& out, uint32_t size, uint64_t seed) {
    out.resize(size);
    Random random(seed);
    size_t i = 0;
    for (; i + 8 <= out.size(); i += 8) {
        uint64_t v = random.next();
        std::memcpy(out.data() + i, &v, 8);
    }
    uint64_t v = random.next();
    std::memcpy(out.data() + i, &v, out.size() - i);
}

// Entry 1234 of pack 3 becomes "pack03\\group12\\entry01234.bin", one group per hundred entries.
String entryName(uint32_t pack, uint32_t entry) {
    return String::format(u"pack%02u\\group%02u\\entry%05u.bin", pack, entry / 100, entry);
}

// Builds the record with a payload CRC and adds it with its index; false when either step fails.
bool addEntry(xOutPack& out, const String& name, const std::string& content) {
    PackRecord record;
    if (!PackRecord::make(name, content, false, PackRecord::Crc::Payload, record).ok())
        return false;
    MemoryStream source(record.bytes.data(), static_cast<uint32_t>(record.bytes.size()));
    return out.addFileData(record.index, source).ok();
}

}  // namespace

PatchSet::PatchSet(PatchFixture& fixture, const Options& options)
    : m_fixture(fixture), m_options(options) {}

// Relative paths such as "data/pack00.pak", used both under the served directory and in the
// installation.
std::vector<std::string> PatchSet::packs() const {
    std::vector<std::string> out;
    for (uint32_t p = 0; p < m_options.packs; ++p) {
        char name[32];
        std::snprintf(name, sizeof name, "data/pack%02u.pak", p);
        out.emplace_back(name);
    }
    return out;
}

std::string PatchSet::servedPath(const std::string& pack) const {
    return m_fixture.patchPath(std::string(kPatchDir) + "/" + pack);
}

std::string PatchSet::keptPath(const std::string& pack) const {
    return m_fixture.root().path() + "/version1/" + pack;
}

// Removes any previous file so the pack is written from empty; each entry's hash and ANSI name are
// collected for the name list, which is added last.
bool PatchSet::writePack(uint32_t pack) {
    std::string path = servedPath(packs()[pack]);
    fs::create_directories(fs::path(path).parent_path());
    fs::remove(path);
    xWinOutPack out;
    if (!out.open(String::fromUtf8(path)))
        return false;
    std::vector<uint32_t> sizes = contentSizes(m_options.seed, pack, m_options.entriesPerPack);
    std::vector<std::pair<uint32_t, std::string>> names;
    std::string content;
    for (uint32_t i = 0; i < sizes.size(); ++i) {
        String name = entryName(pack, i);
        fillContent(content, sizes[i], key(m_options.seed, pack, i, kContentV1));
        if (!addEntry(out, name, content))
            return false;
        names.emplace_back(pack::nameHash(name.view()), name.toAnsi());
    }
    if (!addEntry(out, pack::kNameListName, xNameFile::encode(names)))
        return false;
    // recordBytes leaves out the name list's record, counting only content entries.
    m_entryCount += sizes.size();
    out.forEachIndex([&](const xFileIndex& fi) {
        if (fi.hash != pack::kNameListHash)
            m_recordBytes += fi.size;
    });
    out.close();
    return true;
}

// Resets the totals, writes every pack, then copies each to the kept version 1 place, which later
// rewrites of the served packs do not touch; the first failed copy stops with false.
bool PatchSet::PublishVersion1(const std::string& base) {
    m_entryCount = 0;
    m_recordBytes = 0;
    for (uint32_t p = 0; p < m_options.packs; ++p) {
        if (!writePack(p))
            return false;
    }
    std::error_code ec;
    for (const std::string& pack : packs()) {
        fs::create_directories(fs::path(keptPath(pack)).parent_path(), ec);
        fs::copy_file(servedPath(pack), keptPath(pack), fs::copy_options::overwrite_existing, ec);
        if (ec)
            return false;
    }
    m_fixture.PublishServerList(base, kPatchDir);
    m_fixture.PublishVersionText("v1\r\n");
    m_fixture.PublishFileList(kPatchDir, packs());
    return true;
}

// Installs from the kept copies rather than the served packs, so it still yields version 1 after
// PublishVersion2.
bool PatchSet::InstallVersion1() {
    std::error_code ec;
    for (const std::string& pack : packs()) {
        std::string target = m_fixture.installPath(pack);
        fs::create_directories(fs::path(target).parent_path(), ec);
        fs::copy_file(keptPath(pack), target, fs::copy_options::overwrite_existing, ec);
        if (ec)
            return false;
    }
    return true;
}

// Opens the served pack without removing it first, unlike writePack, and adds only the chosen
// entries under their version 1 names.
bool PatchSet::changePack(uint32_t pack) {
    xWinOutPack out;
    if (!out.open(String::fromUtf8(servedPath(packs()[pack]))))
        return false;
    std::vector<uint32_t> sizes = contentSizes(m_options.seed, pack, m_options.entriesPerPack);
    std::vector<uint32_t> order(sizes.size());
    std::iota(order.begin(), order.end(), 0);
    Random random(key(m_options.seed, pack, 0, kChoice));
    // Example: 1000 entries with a share of 0.1 gives lround(100.0) = 100 changed entries.
    auto changed = static_cast<size_t>(std::lround(sizes.size() * m_options.changedShare));
    // A partial Fisher-Yates shuffle: each of the first changed positions takes a distinct entry
    // from those not yet picked.
    for (size_t k = 0; k < changed; ++k)
        std::swap(order[k], order[k + random.below(order.size() - k)]);
    order.resize(changed);
    // Sorting puts the chosen entries back in ascending order before they are written.
    std::sort(order.begin(), order.end());

    std::string content;
    for (uint32_t i : order) {
        uint32_t size = sizes[i];
        // Draws 0 and 1 keep the size, 2 shrinks it to 50 to 99 % (at least 16 bytes) and 3 grows
        // it to 101 to 150 %; the division comes first, e.g. 6000 with 70 gives 6000 / 100 * 70 =
        // 4200.
        switch (random.below(4)) {
            case 2:
                size = std::max<uint32_t>(16, size / 100 * random.between(50, 99));
                break;
            case 3:
                size = size / 100 * random.between(101, 150);
                break;
            default:
                break;
        }
        // Content keyed by kContentV2 differs from version 1 even where the size is unchanged.
        fillContent(content, size, key(m_options.seed, pack, i, kContentV2));
        if (!addEntry(out, entryName(pack, i), content))
            return false;
    }
    out.close();
    return true;
}

// The version text and file list are published only after every pack has been changed.
bool PatchSet::PublishVersion2() {
    for (uint32_t p = 0; p < m_options.packs; ++p) {
        if (!changePack(p))
            return false;
    }
    m_fixture.PublishVersionText("v2\r\n");
    m_fixture.PublishFileList(kPatchDir, packs());
    return true;
}

// A served record counts as changed when the installed pack lacks its hash or has another crc or
// size; the name list is skipped, and an empty list is returned if either pack of any pair fails
// to open.
std::vector<PatchSet::Record> PatchSet::ChangedRecords() const {
    std::vector<Record> out;
    for (const std::string& pack : packs()) {
        xWinInPack served, installed;
        if (!served.open(String::fromUtf8(servedPath(pack))) ||
            !installed.open(String::fromUtf8(m_fixture.installPath(pack)))) {
            return {};
        }
        served.forEachIndex([&](const xFileIndex& fi) {
            if (fi.hash == pack::kNameListHash)
                return;
            const xFileIndex* local = installed.findIndex(fi.hash);
            if (!local || local->crc != fi.crc || local->size != fi.size)
                out.push_back({pack, fi.recordPos(), fi.size});
        });
    }
    return out;
}

// Each served pack that opens adds its head plus one index entry per entry; packs that fail to
// open add nothing.
uint64_t PatchSet::DirectoryBytes(const std::vector<std::string>& packs) const {
    uint64_t total = 0;
    for (const std::string& pack : packs) {
        xWinInPack served;
        if (served.open(String::fromUtf8(servedPath(pack))))
            total += pack::kHeadSize + uint64_t{served.indexCount()} * pack::kIndexEntrySize;
    }
    return total;
}
