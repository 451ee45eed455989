/*
 * Tests GetFileVersionString against a small 64-bit Windows program built in memory with one
 * resource section holding a version resource. The helpers write little-endian fields and lay out
 * each version node with its 4-byte alignment. The reader must take strings from the language
 * named first in Translation, match keys without regard to case, and refuse other files and
 * truncated copies without reading past their end.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "kernel/StringPrinter.h"
#include "kernel/TempDir.h"
#include "launcher/FileVersion.h"

namespace {

// Writes v as two little-endian bytes at position at, which must already exist in out.
void put16(std::string& out, size_t at, uint32_t v) {
    out[at] = static_cast<char>(v & 0xFF);
    out[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
void put32(std::string& out, size_t at, uint32_t v) {
    put16(out, at, v & 0xFFFF);
    put16(out, at + 2, v >> 16);
}
void pad4(std::string& out) {
    // Rounds the size up to a multiple of 4 with zero bytes: a size of 22 becomes 24, and 24 stays
    // 24.
    out.resize((out.size() + 3) & ~size_t{3}, '\0');
}
// Each UTF-16 unit becomes two little-endian bytes, and a terminating zero unit is added.
std::string utf16z(const String& text) {
    std::string out;
    for (char16_t unit : text.str() + u'\0') {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
    return out;
}

// One node of a version resource, as a resource compiler lays it out.
std::string node(const String& key, const std::string& value, bool text, size_t valueLength,
                 const std::vector<std::string>& children = {}) {
    // The six-byte header of total length, value length and type is reserved now and filled in
    // last, once the total length is known.
    std::string out(6, '\0');
    out += utf16z(key);
    pad4(out);
    out += value;
    for (const std::string& child : children) {
        pad4(out);
        out += child;
    }
    // The total length covers key, value and every child with its padding.
    put16(out, 0, static_cast<uint32_t>(out.size()));
    put16(out, 2, static_cast<uint32_t>(valueLength));
    put16(out, 4, text ? 1 : 0);
    return out;
}
std::string textNode(const String& key, const String& value) {
    // For text the value length counts characters including the terminator, so "9.9" gives 4
    // rather than a byte count.
    return node(key, utf16z(value), true, value.size() + 1);
}

// The 040904b0 table holds a FileVersion of 9.9 that must never be returned, because Translation
// lists 0404 first.
std::string versionInfo() {
    std::string fixed(52, '\0');
    put32(fixed, 0, 0xFEEF04BD);
    std::string translations(8, '\0');
    put32(translations, 0, 0x04B00404);  // zh-TW, Unicode
    put32(translations, 4, 0x04B00409);  // en-US, never read
    return node(
        u"VS_VERSION_INFO", fixed, false, fixed.size(),
        {node(u"StringFileInfo", "", true, 0,
              {node(u"040904b0", "", true, 0, {textNode(u"FileVersion", u"9.9")}),
               node(u"040404b0", "", true, 0,
                    {textNode(u"ProductName", u"遊戲"), textNode(u"FileVersion", u"1.2.3.4")})}),
         node(u"VarFileInfo", "", true, 0,
              {node(u"Translation", translations, false, translations.size())})});
}

// A 64-bit Windows program with one section that holds only the resource directory:
// version type, name 1, language 0x404, then the version resource itself.
std::string peWithVersion() {
    // Section data starts at file offset 0x200 and is mapped at 0x1000; the PE header is at 0x40
    // and the optional header follows its 24-byte start.
    const uint32_t rva = 0x1000, raw = 0x200, pe = 0x40, optional = pe + 24;
    std::string resources(0x58, '\0');
    // Three 24-byte resource levels, each a 16-byte directory with one id entry: type at 0x00,
    // name at 0x18 and language at 0x30. The high bit on an entry offset marks a subdirectory, and
    // the last entry points to the data entry at 0x48.
    put16(resources, 0x0E, 1);
    put32(resources, 0x10, 16);
    put32(resources, 0x14, 0x80000018);
    put16(resources, 0x18 + 0x0E, 1);
    put32(resources, 0x18 + 0x10, 1);
    put32(resources, 0x18 + 0x14, 0x80000030);
    put16(resources, 0x30 + 0x0E, 1);
    put32(resources, 0x30 + 0x10, 0x404);
    put32(resources, 0x30 + 0x14, 0x48);
    std::string info = versionInfo();
    // The data entry gives the version data's address in memory: the data follows the 0x58-byte
    // directory, so it is 0x1000 + 0x58.
    put32(resources, 0x48, rva + 0x58);
    put32(resources, 0x4C, static_cast<uint32_t>(info.size()));
    resources += info;

    std::string file(raw, '\0');
    file[0] = 'M';
    file[1] = 'Z';
    put32(file, 0x3C, pe);
    file.replace(pe, 4, std::string("PE\0\0", 4));
    put16(file, pe + 4, 0x8664);
    put16(file, pe + 6, 1);
    // The optional header is declared 240 bytes long, so the one section header starts right after
    // it.
    put16(file, pe + 20, 240);
    put16(file, optional, 0x20b);
    put32(file, optional + 108, 16);
    // The resource directory slot is the third one, 16 bytes past the start of the directory table
    // at optional + 112.
    put32(file, optional + 112 + 16, rva);
    put32(file, optional + 112 + 20, static_cast<uint32_t>(resources.size()));
    const uint32_t section = optional + 240;
    file.replace(section, 5, ".rsrc");
    // The section's sizes in memory and in the file match, and its raw data starts at 0x200, where
    // the resources are appended.
    put32(file, section + 8, static_cast<uint32_t>(resources.size()));
    put32(file, section + 12, rva);
    put32(file, section + 16, static_cast<uint32_t>(resources.size()));
    put32(file, section + 20, raw);
    return file + resources;
}

}  // namespace

TEST(FileVersion, ReadsTheFirstTranslationsStrings) {
    TempDir dir;
    dir.write("velka2.exe", peWithVersion());
    String exe = dir.prefix() + u"velka2.exe";
    String text;
    ASSERT_TRUE(GetFileVersionString(exe, u"FileVersion", text));
    EXPECT_EQ(text, u"1.2.3.4");
    // The lower-case key still finds ProductName, so key lookup ignores case.
    ASSERT_TRUE(GetFileVersionString(exe, u"productname", text));
    EXPECT_EQ(text, u"遊戲");
    EXPECT_FALSE(GetFileVersionString(exe, u"CompanyName", text));
    // An empty key or an empty file name gives false instead of a value.
    EXPECT_FALSE(GetFileVersionString(exe, u"", text));
    EXPECT_FALSE(GetFileVersionString(u"", u"FileVersion", text));
}

TEST(FileVersion, OtherFilesHaveNone) {
    TempDir dir;
    // A real non-Windows program from the system must also be refused.
    std::filesystem::copy_file("/bin/sh", dir.path() + "/elf");
    std::string pe = peWithVersion();
    // Every cut of the program must be refused, never read past its end.
    for (size_t size : {size_t{0}, size_t{2}, size_t{0x40}, size_t{0x200}, pe.size() - 40})
        dir.write("cut" + std::to_string(size), pe.substr(0, size));
    String text;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        String path = String::fromUtf8(entry.path().string());
        // Every file in the folder is tried, including the copied one and each cut of the program.
        EXPECT_FALSE(GetFileVersionString(path, u"FileVersion", text)) << path.toUtf8();
    }
    EXPECT_FALSE(GetFileVersionString(dir.prefix() + u"missing.exe", u"FileVersion", text));
}
