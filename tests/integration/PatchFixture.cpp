/*
 * Builds the patch server's published tree and inspects installed packs for the integration tests.
 * Packs are written record by record through xWinOutPack, each record made by PackRecord::make,
 * with an optional name.list of name hashes. The file list then reopens each published pack for
 * its header code, size and a manifest written beside it. So packs must be published before the
 * list naming them, and lists signed only once final.
 */
#include "PatchFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "TestKeys.h"
#include "kernel/MemoryStream.h"
#include "kernel/SigningKey.h"
#include "kernel/StrongHash.h"
#include "pack/NameHash.h"
#include "pack/PackManifest.h"
#include "pack/PackRecord.h"
#include "pack/PatchList.h"
#include "pack/xNameFile.h"
#include "pack/xWinInPack.h"
#include "pack/xWinOutPack.h"

namespace {

void addRecord(xWinOutPack& out, const String& name, const std::string& content, bool compress,
               PackRecord::Crc rule) {
    PackRecord record;
    // Any failure aborts the test process: a fixture that cannot build its pack leaves nothing
    // meaningful to test.
    if (!PackRecord::make(name, content, compress, rule, record).ok())
        std::abort();
    MemoryStream source(record.bytes.data(), static_cast<uint32_t>(record.bytes.size()));
    if (!out.addFileData(record.index, source).ok())
        std::abort();
}

void writeText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file; a file that cannot be opened yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes file's manifest beside it and returns the manifest's hash.
StrongHash::Digest publishManifest(const std::string& file) {
    xWinInPack pack;
    PackManifest manifest;
    if (!pack.open(String::fromUtf8(file)) || !PackManifest::build(pack, manifest))
        std::abort();
    // The hash is taken over the same text that is written, so the hash the list records matches
    // the manifest file byte for byte.
    const std::string text = manifest.text();
    writeText(file + std::string(PackManifest::kExtension), text);
    return StrongHash::of(text);
}

}  // namespace

PatchFixture::PatchFixture() {
    std::filesystem::create_directories(m_root.path() + "/patch");
    std::filesystem::create_directories(m_root.path() + "/install");
}

void PatchFixture::WritePack(const std::string& file, const Entries& entries, bool unpack,
                             bool compress, bool withNameList) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::filesystem::remove(file);
    xWinOutPack out;
    if (!out.open(String::fromUtf8(file)))
        std::abort();
    // Unpack packs check the stored content, data packs the stored payload; the same rule is used
    // for every record, name.list included.
    auto rule = unpack ? PackRecord::Crc::Content : PackRecord::Crc::Payload;
    std::vector<std::pair<uint32_t, std::string>> names;
    // Entries come in the map's order, sorted by UTF-8 name; each name's hash and ANSI form are
    // kept for the name.list.
    for (const auto& [name, content] : entries) {
        String wide = String::fromUtf8(name);
        addRecord(out, wide, content, compress, rule);
        names.emplace_back(pack::nameHash(wide.view()), wide.toAnsi());
    }
    if (unpack || withNameList) {
        addRecord(out, pack::kNameListName, xNameFile::encode(names), compress, rule);
    }
    out.close();
}

void PatchFixture::PublishPack(const std::string& rel, const Entries& entries, bool unpack,
                               bool compress, bool withNameList) {
    WritePack(patchPath(rel), entries, unpack, compress, withNameList);
}

uint32_t PatchFixture::HeaderCode(const std::string& file) {
    xWinInPack pack;
    if (!pack.open(String::fromUtf8(file)))
        return 0;
    return pack.getHead().xorCode;
}

void PatchFixture::PublishFileList(const std::string& patchDirRel,
                                   const std::vector<std::string>& paths, const std::string& time,
                                   uint32_t serial) {
    PatchList list;
    list.time = String::fromUtf8(time);
    list.serial = serial;
    // Each path is relative to patchDirRel, and the list stores it with backslashes:
    // data/sub/b.pak becomes data\sub\b.pak.
    for (const std::string& rel : paths) {
        std::string file = patchPath(patchDirRel + "/" + rel);
        String winPath = String::fromUtf8(rel);
        winPath.replace(u'/', u'\\');
        // The manifest is written beside the pack during this call, so every pack named must
        // already be published.
        list.entries.push_back(
            {winPath, HeaderCode(file), std::filesystem::file_size(file), publishManifest(file)});
    }
    writeText(patchPath(patchDirRel + "/velka2.flist"), list.encode());
}

void PatchFixture::Sign(const std::string& rel, bool stranger) {
    // A stranger key is freshly generated on each call; otherwise the test publisher's secret key
    // signs.
    const SigningKey key = stranger ? SigningKey::generate() : *SigningKey::fromHex(kTestSecretKey);
    // The file is read as it stands when signed, so signing must follow its last change.
    writeText(patchPath(rel + ".sig"), key.sign(readText(patchPath(rel))) + "\n");
}

void PatchFixture::SignLists(const std::string& patchDirRel) {
    Sign("srv/velka2.slist");
    Sign(patchDirRel + "/velka2.flist");
}

void PatchFixture::PublishServerList(const std::string& base, const std::string& patchDirRel,
                                     const std::string& backups) {
    // The version entry p1 points at base, with backups as its reserve and patchDirRel as its
    // path; the zone refers to p1 and login l1.
    std::string xml =
        "<serverlist>\n"
        "  <config gametype=\"45\"/>\n"
        "  <version index=\"p1\" addr=\"" +
        base + "\" reserve=\"" + backups + "\" path=\"" + patchDirRel +
        "\"/>\n"
        "  <login index=\"l1\"><dx addr=\"10.0.0.1\" port=\"7000\"/><wt addr=\"10.0.0.2\" "
        "port=\"7001\"/></login>\n"
        "  <gameserver default=\"1\"/>\n"
        "  <vkserver addr=\"" +
        base +
        "\" port=\"80\"/>\n"
        "  <chatimageserver addr=\"chat.example\" port=\"8080\"/>\n"
        "  <zone name=\"" +
        String("龍城").toAnsi() +
        "\" patch=\"p1\" login=\"l1\" id=\"1\" realid=\"7\"/>\n"
        "</serverlist>\n";
    writeText(patchPath("srv/velka2.slist"), xml);
}

void PatchFixture::PublishVersionText(const std::string& text) {
    writeText(patchPath("srv/vk2_patchp1.txt"), text);
}

PatchFixture::Entries PatchFixture::ReadPack(const std::string& file) {
    Entries out;
    xWinInPack pack;
    if (!pack.open(String::fromUtf8(file)))
        return out;
    // The name.list record is skipped; every other entry is keyed by its name hash as eight hex
    // digits, so hash 0x1a2b gives 00001a2b.
    pack.forEachIndex([&](const xFileIndex& fi) {
        if (fi.hash == pack::kNameListHash)
            return;
        auto stream = pack.getStream(fi.hash);
        std::string content;
        if (stream && stream->size() > 0) {
            content.resize(stream->size());
            uint32_t got = 0;
            stream->read(content.data(), static_cast<uint32_t>(content.size()), &got);
        }
        out[String::format(u"%08x", fi.hash).toUtf8()] = content;
    });
    return out;
}

uint16_t PatchFixture::FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Binding to port 0 on loopback lets the system pick a free port, read back by getsockname;
    // closing the socket leaves nothing listening there.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

xFileIndex PatchFixture::DamageOneEntry(const std::string& file) {
    xFileIndex largest;
    {
        // The reader lives in its own block, so the pack is closed before it is opened again for
        // writing.
        xWinInPack in;
        if (!in.open(String::fromUtf8(file)))
            return largest;
        in.forEachIndex([&](const xFileIndex& fi) {
            if (fi.size > largest.size)
                largest = fi;
        });
    }
    // Offset of the entry's last byte: record start plus its size minus one.
    auto last = static_cast<std::streamoff>(largest.recordPos() + largest.size - 1);
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(last);
    char c = static_cast<char>(f.get());
    f.seekp(last);
    // XOR with 0x20 flips one bit, so the byte always differs from what was read.
    f.put(static_cast<char>(c ^ 0x20));
    return largest;
}
