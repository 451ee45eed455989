// Feeds arbitrary text to every parser of a text the launcher reads whole from a server: the
// patch list, a pack's manifest, the server list and a zone-state reply. A list or manifest
// that parses must read back the same after it is written out again.
#include <cstdint>
#include <string>

#include "FakeUpdateHost.h"
#include "kernel/MemoryStream.h"
#include "launcher/update/FileServiceParser.h"
#include "pack/PackManifest.h"
#include "pack/PatchList.h"

namespace {

void patchList(const std::string& text) {
    MemoryStream in(const_cast<char*>(text.data()), static_cast<uint32_t>(text.size()));
    PatchList list;
    if (!list.decode(in))
        return;
    std::string written = list.encode();
    MemoryStream again(written.data(), static_cast<uint32_t>(written.size()));
    PatchList reread;
    if (!reread.decode(again) || reread.entries.size() != list.entries.size() ||
        reread.serial != list.serial)
        __builtin_trap();
    for (size_t i = 0; i < list.entries.size(); ++i) {
        const PatchList::Entry& a = list.entries[i];
        const PatchList::Entry& b = reread.entries[i];
        if (a.path != b.path || a.code != b.code || a.size != b.size || a.manifest != b.manifest)
            __builtin_trap();
    }
}

void manifest(const std::string& text) {
    PackManifest parsed;
    if (!PackManifest::parse(text, parsed))
        return;
    PackManifest reread;
    if (!PackManifest::parse(parsed.text(), reread) || reread.text() != parsed.text())
        __builtin_trap();
}

void serverList(const std::string& text) {
    FakeUpdateHost host;
    FileServiceParser parser(host);
    if (parser.parse(text.c_str()))
        parser.ApplyZoneStates(text);
    FileServiceParser fresh(host);
    fresh.ApplyZoneStates(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    patchList(text);
    manifest(text);
    serverList(text);
    return 0;
}
