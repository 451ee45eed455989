/*
 * Builds the demo game's report as one UTF-8 string: Report writes the arguments and folders, then
 * passes the same output string to reportPack for each .pak under data\, to reportLooseFiles and
 * to reportLogin, each of which appends its lines. Pack entries are read whole through the pack
 * reader by readEntry, and preview turns each one into a short quoted first line or "(binary)".
 * Nothing is written to disk here; the caller prints or saves the string.
 */
#include "DemoGame.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "kernel/FileSystem.h"
#include "pack/NameHash.h"
#include "pack/xWinInPack.h"

namespace {

// The first line of a text entry, shortened; binary content is described, not shown.
std::string preview(const std::string& content) {
    // Any control byte other than newline, carriage return or tab marks the content as binary;
    // empty content passes and is shown as "".
    for (unsigned char c : content) {
        if (c < 0x20 && c != '\n' && c != '\r' && c != '\t')
            return "(binary)";
    }
    // find_first_of gives npos when there is no line break, and substr with npos keeps the whole
    // text.
    std::string line = content.substr(0, content.find_first_of("\r\n"));
    // A line of 61 characters or more keeps 57 and gains "...", so a preview line never passes 60
    // characters; e.g. 100 characters become 57 plus "...".
    if (line.size() > 60)
        line = line.substr(0, 57) + "...";
    return "\"" + line + "\"";
}

// ok is false when the entry cannot be opened or its bytes come up short; an entry that opens with
// size zero counts as readable with empty content.
std::string readEntry(xInPack& pack, uint32_t hash, String& name, bool& ok) {
    std::string content;
    std::unique_ptr<xSubStream> stream = pack.getStream(hash, &name);
    ok = stream != nullptr;
    if (ok && stream->size() > 0) {
        content.resize(stream->size());
        uint32_t got = 0;
        ok = stream->read(content.data(), static_cast<uint32_t>(content.size()), &got) &&
             got == content.size();
    }
    return content;
}

}  // namespace

DemoGame::DemoGame(std::string installDir) : m_installDir(std::move(installDir)) {}

std::string DemoGame::Report(const std::vector<std::string>& args) const {
    std::string out = "velka2 demo game\n";
    out += "  arguments (" + std::to_string(args.size()) + "):";
    for (const std::string& arg : args) out += " [" + arg + "]";
    out += "\n  working directory: " + std::filesystem::current_path().string() + "\n";
    out += "  installation:      " + m_installDir + "\n";

    std::vector<String> packs;
    // The pack paths come back relative to the installation, which is why reportPack joins them
    // onto m_installDir again.
    listFiles(String::fromUtf8(m_installDir), u"data\\", packs, u".pak", false);
    out += "  packs in data\\ (" + std::to_string(packs.size()) + "):\n";
    for (const String& pack : packs) reportPack(pack, out);
    reportLooseFiles(out);
    reportLogin(out);
    return out;
}

void DemoGame::reportPack(const String& relPath, std::string& out) const {
    xWinInPack pack;
    if (!pack.open(String::fromUtf8(m_installDir) + relPath)) {
        out += "    " + relPath.toUtf8() + ": cannot be read\n";
        return;
    }
    out += "    " + relPath.toUtf8() + ": " + std::to_string(pack.indexCount()) + " entries\n";
    size_t shown = 0;
    pack.forEachIndex([&](const xFileIndex& fi) {
        // The name list is neither shown nor counted against kEntriesShown.
        if (fi.hash == pack::kNameListHash)
            return;
        // shown counts every entry reached; only the first one past the limit prints "...", so
        // with 6 shown the seventh adds "..." and later ones add nothing.
        if (++shown > kEntriesShown) {
            if (shown == kEntriesShown + 1)
                out += "      ...\n";
            return;
        }
        String name;
        bool ok = false;
        std::string content = readEntry(pack, fi.hash, name, ok);
        if (!ok) {
            // With no readable content the entry is named by its hash in eight hex digits.
            out += String::format(u"      %08x: damaged\n", fi.hash).toUtf8();
            return;
        }
        out += "      " + name.toUtf8() + " (" + std::to_string(content.size()) +
               " bytes): " + preview(content) + "\n";
    });
}

void DemoGame::reportLooseFiles(std::string& out) const {
    std::vector<String> all;
    listFiles(String::fromUtf8(m_installDir), u"", all, u"", false);
    std::vector<String> loose;
    for (const String& file : all) {
        String lower = file.toLower();
        // Lower-casing first makes the test ignore case, so "Data\" and "LOG\" are left out too.
        if (!lower.startsWith(u"data\\") && !lower.startsWith(u"log\\"))
            loose.push_back(file);
    }
    out += "  loose files (" + std::to_string(loose.size()) + "):";
    for (size_t i = 0; i < loose.size() && i < kFilesShown; ++i) out += " " + loose[i].toUtf8();
    out += loose.size() > kFilesShown ? " ...\n" : "\n";
}

void DemoGame::reportLogin(std::string& out) const {
    // A missing config.ini leaves the stream failed, so bytes is empty and the line shows only its
    // heading.
    std::ifstream in(m_installDir + "config.ini", std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    // The keys the game logs in with; config.ini is in code page 936.
    const String keys[] = {u"servername=", u"loginaddress=", u"loginport="};
    out += "  login (config.ini):";
    for (const String& line : String::fromAnsi(bytes).split(u'\n')) {
        for (const String& key : keys) {
            // A key counts only at the start of the trimmed line, so indented settings match but a
            // key later in a line does not.
            if (line.trim().startsWith(key))
                out += " " + line.trim().toUtf8();
        }
    }
    out += "\n";
}
