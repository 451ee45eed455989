// Opens arbitrary bytes as a pack and reads everything a reader can reach: the full check,
// every entry with its checksums, the name list, the directory comparison. A pack that passes
// the full check is also copied entry by entry through a writer, whose result must check.
//
// Inputs shorter than a pack are laid out compactly: the header and directory come first and
// the rest is the data area, so the fuzzer need not grow 278530-byte inputs.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/MemoryBlocksStream.h"
#include "kernel/MemoryStream.h"
#include "pack/PackFormat.h"
#include "pack/PackRecord.h"
#include "pack/xInPack.h"
#include "pack/xNameFile.h"
#include "pack/xOutPack.h"
#include "pack/xPackStreamReadWriter.h"

using namespace pack;

namespace {

std::string packBytes(const uint8_t* data, size_t size) {
    std::string in(reinterpret_cast<const char*>(data), size);
    if (size >= kDataStart || size < 14)
        return in;
    size_t dirEnd = kHeadSize + size_t{loadU16(data + 12)} * kIndexEntrySize;
    if (dirEnd >= size)
        return in;
    return in.substr(0, dirEnd) + std::string(kDataStart - dirEnd, '\0') + in.substr(dirEnd);
}

void readEverything(xInPack& pack) {
    pack.checkAll();
    pack.getHoleSize();
    char buf[4096];
    pack.forEachIndex([&](const xFileIndex& fi) {
        String name;
        auto stream = pack.getStream(fi.hash, &name);
        if (!stream)
            return;
        uint32_t got = 0;
        while (stream->read(buf, sizeof(buf), &got) && got > 0) {
        }
        stream->checkCrc(fi.crc, fi.size);
        stream->contentCrc();
    });
    xNameFile names;
    names.init(pack);
    std::vector<IndexTriple> mine, theirs;
    pack.compareIndex(&pack, mine, theirs);
}

// Every writer operation on a sound pack must leave a sound pack.
void rewrite(xInPack& from) {
    MemoryBlocksStream memory;
    xPackStreamReadWriter carrier(memory);
    xOutPack out(&carrier);
    if (!out.open(u"copy"))
        __builtin_trap();
    from.forEachIndex([&](const xFileIndex& fi) { out.copySubFile(fi, from); });
    out.removeDuplicates();
    PackRecord extra;
    PackRecord::make(u"fuzz\\extra.txt", "extra content", true, PackRecord::Crc::Payload, extra);
    MemoryStream src(extra.bytes.data(), static_cast<uint32_t>(extra.bytes.size()));
    out.addFileData(extra.index, src);
    xFileIndex first;
    bool any = false;
    out.forEachIndex([&](const xFileIndex& fi) {
        if (!any)
            first = fi;
        any = true;
    });
    if (any)
        out.remove(first.hash);
    out.close();

    xPackStreamReadWriter again(memory);
    xInPack check(&again);
    if (!check.open(u"copy") || !check.checkAll())
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes = packBytes(data, size);
    MemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
    xPackStreamReadWriter carrier(stream);
    xInPack pack(&carrier);
    if (!pack.open(u"fuzz"))
        return 0;
    readEverything(pack);
    if (pack.checkAll() && pack.getHead().end <= bytes.size())
        rewrite(pack);
    return 0;
}
