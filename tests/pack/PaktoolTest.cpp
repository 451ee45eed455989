/*
 * Runs the built paktool executable through the shell and checks its exit status, its output and
 * the files it leaves behind. paktool() quotes each argument, sends stdout and stderr to files in
 * the test's folder and reads them back; writeFixture and treeOf make and compare folder trees.
 * The tests cover round trips with Chinese names, entry types and checksum rules, exit codes with
 * one-line error messages, refusals that leave packs untouched, names escaping the extraction
 * folder, the file list with per-pack manifests, and key generation and signing. Many results are
 * checked with the library's own readers (xWinInPack, PackManifest, PatchList, PublisherKey)
 * rather than with the tool alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "PackTestSupport.h"
#include "kernel/MemoryStream.h"
#include "kernel/PublisherKey.h"
#include "kernel/StrongHash.h"
#include "pack/NameHash.h"
#include "pack/PackFormat.h"
#include "pack/PackManifest.h"
#include "pack/PatchList.h"
#include "pack/xWinInPack.h"
#include "pack/xWinOutPack.h"

using namespace pack;
namespace fs = std::filesystem;

namespace {

// status stays -1 when the process did not exit normally.
struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Shell single-quoting: each ' inside becomes '\'' (close the quote, an escaped quote, reopen), so
// it's turns into 'it'\''s' and no character is taken as shell syntax.
std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs the built paktool with the arguments, after the shell commands in setup.
Result paktool(const TempDir& dir, const std::vector<std::string>& args,
               const std::string& setup = "") {
    // setup is prepended verbatim, so it can run shell commands such as ulimit in the same shell
    // before the tool starts.
    std::string cmd = setup + shellQuote(PAKTOOL_PATH);
    for (const std::string& a : args) cmd += " " + shellQuote(a);
    cmd += " >" + shellQuote(dir.file(".out")) + " 2>" + shellQuote(dir.file(".err"));
    Result r;
    // std::system returns a wait status; WIFEXITED and WEXITSTATUS extract the exit code, and a
    // process ended by a signal gives -1.
    int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // Each run's redirections truncate .out and .err, so the readings belong to this run only.
    r.out = readFile(dir.file(".out"));
    r.err = readFile(dir.file(".err"));
    return r;
}

// A small tree with Chinese names, nested folders, an empty and a compressible file.
void writeFixture(const TempDir& dir, const std::string& root) {
    std::string numbers;
    // 3000 numbered lines make a repetitive file of several kilobytes, the one whose entry type
    // EntryKindsAndChecksumRules checks under each flag.
    for (int i = 0; i < 3000; ++i) numbers += std::to_string(i) + "\n";
    writeFile(dir.file(root + "/a.txt"), "hello\n");
    writeFile(dir.file(root + "/圖片/地圖.txt"), "地圖資料");
    writeFile(dir.file(root + "/音效/背景 音樂/主題.ogg"), std::string(5000, '\x7f'));
    writeFile(dir.file(root + "/empty.bin"), "");
    writeFile(dir.file(root + "/sub/numbers.txt"), numbers);
}

// Each file becomes a "relative path=content" string, and the list is sorted, so two trees compare
// equal only with the same files and bytes, whatever the iteration order; empty folders are not
// compared.
std::vector<std::string> treeOf(const std::string& root) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            out.push_back(fs::relative(e.path(), root).string() + "=" + readFile(e.path()));
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(Paktool, RoundTripsATreeWithChineseNames) {
    TempDir dir;
    writeFixture(dir, "src");
    const std::string pak = dir.file("game.pak");
    Result created = paktool(dir, {"create", pak, dir.file("src")});
    ASSERT_EQ(created.status, 0);
    // Five files and name.list, counted alike by create and verify.
    EXPECT_EQ(created.out, pak + ": 6 entries\n");
    EXPECT_EQ(paktool(dir, {"verify", pak}).out, pak + ": 6 entries, 0 damaged\n");

    Result listed = paktool(dir, {"list", pak});
    EXPECT_EQ(listed.status, 0);
    // Entry names in the listing use backslash separators, whatever the system's own separator.
    for (const char* name : {"a.txt", "圖片\\地圖.txt", "音效\\背景 音樂\\主題.ogg", "empty.bin",
                             "sub\\numbers.txt", "name.list"})
        EXPECT_NE(listed.out.find(name), std::string::npos) << name;
    EXPECT_EQ(paktool(dir, {"list", "--long", pak}).status, 0);

    ASSERT_EQ(paktool(dir, {"extract", pak, dir.file("out")}).status, 0);
    EXPECT_EQ(treeOf(dir.file("out")), treeOf(dir.file("src")));
    EXPECT_EQ(paktool(dir, {"verify", pak}).status, 0);

    writeFile(dir.file("extra.txt"), "extra content");
    ASSERT_EQ(paktool(dir, {"add", pak, dir.file("extra.txt"), "--name", "新\\加.txt"}).status, 0);
    ASSERT_EQ(paktool(dir, {"rm", pak, "a.txt"}).status, 0);
    listed = paktool(dir, {"list", pak});
    EXPECT_NE(listed.out.find("新\\加.txt"), std::string::npos);
    // The newline ties the match to the end of a line, so the removed a.txt must be gone from the
    // listing.
    EXPECT_EQ(listed.out.find("a.txt\n"), std::string::npos);

    // rm leaves the space of the removed entry in the file; compact must shrink the file and leave
    // a hole size of 0, as checked below.
    const auto before = fs::file_size(pak);
    ASSERT_EQ(paktool(dir, {"compact", pak}).status, 0);
    EXPECT_LT(fs::file_size(pak), before);
    EXPECT_EQ(paktool(dir, {"verify", pak}).status, 0);
    ASSERT_EQ(paktool(dir, {"extract", pak, dir.file("again")}).status, 0);
    // Backslashes in an entry name become folders on extraction.
    EXPECT_EQ(readFile(dir.file("again/新/加.txt")), "extra content");
    EXPECT_FALSE(fs::exists(dir.file("again/a.txt")));
    // The name list follows additions and removals.
    xWinInPack reader;
    ASSERT_TRUE(reader.open(String::fromUtf8(pak)));
    EXPECT_EQ(reader.getHoleSize(), 0u);
    // The name list is found by its fixed hash kNameListHash.
    EXPECT_NE(reader.findIndex(kNameListHash), nullptr);
}

TEST(Paktool, PackWrittenInsideItsFolderDoesNotPackItself) {
    TempDir dir;
    writeFixture(dir, "src");
    const std::string pak = dir.file("src/game.pak");
    ASSERT_EQ(paktool(dir, {"create", pak, dir.file("src")}).status, 0);
    // The second create runs with game.pak already inside the source folder, and the listing must
    // still not include the pack.
    ASSERT_EQ(paktool(dir, {"create", pak, dir.file("src")}).status, 0);
    Result listed = paktool(dir, {"list", pak});
    EXPECT_EQ(listed.out.find("game.pak"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("a.txt"), std::string::npos);
}

TEST(Paktool, EntryKindsAndChecksumRules) {
    TempDir dir;
    writeFixture(dir, "src");
    // One create per flag set, with the expected type of numbers.txt, the crc stored for the empty
    // entry and whether a name list is written; only --unpack stores kCrcStart rather than 0 for
    // the empty entry.
    struct Case {
        std::vector<std::string> flags;
        uint8_t numbersType;
        uint32_t emptyCrc;
        bool hasNameList;
    } cases[] = {
        {{}, kTypeCompressed, 0, true},
        {{"--store"}, kTypeStored, 0, true},
        {{"--unpack"}, kTypeCompressed, kCrcStart, true},
        {{"--no-namelist"}, kTypeCompressed, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"create", dir.file("p.pak"), dir.file("src")};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        ASSERT_EQ(paktool(dir, args).status, 0);
        xWinInPack pack;
        ASSERT_TRUE(pack.open(dir.at("p.pak")));
        const xFileIndex* numbers = pack.findIndex(nameHash(u"sub\\numbers.txt"));
        const xFileIndex* empty = pack.findIndex(nameHash(u"empty.bin"));
        ASSERT_TRUE(numbers && empty);
        EXPECT_EQ(numbers->type, c.numbersType);
        EXPECT_EQ(empty->type, kTypeEmpty);
        EXPECT_EQ(empty->crc, c.emptyCrc);
        EXPECT_EQ(pack.findIndex(kNameListHash) != nullptr, c.hasNameList);
        auto s = pack.getStream(numbers->hash);
        // With --unpack the stream's content crc must equal the directory crc; for the other flag
        // sets the comparison compares the value with itself.
        EXPECT_EQ(c.flags == std::vector<std::string>{"--unpack"} ? s->contentCrc() : numbers->crc,
                  numbers->crc);
        pack.close();
        // verify exits 1 for a .pak made with --unpack, yet 0 for the same content in a file
        // ending in .unpack.
        EXPECT_EQ(paktool(dir, {"verify", dir.file("p.pak")}).status,
                  c.flags == std::vector<std::string>{"--unpack"} ? 1 : 0);
    }
    // An unpack pack is recognised by its extension.
    ASSERT_EQ(paktool(dir, {"create", dir.file("p.unpack"), dir.file("src")}).status, 0);
    EXPECT_EQ(paktool(dir, {"verify", dir.file("p.unpack")}).status, 0);
}

TEST(Paktool, ExitStatusAndRefusals) {
    TempDir dir;
    writeFixture(dir, "src");
    const std::string pak = dir.file("p.pak");
    ASSERT_EQ(paktool(dir, {"create", pak, dir.file("src")}).status, 0);
    const std::string packBytes = readFile(pak);
    // 300000 bytes of 'x', a file with the pack extension that is not a pack.
    writeFile(dir.file("notapack.pak"), std::string(300000, 'x'));
    writeFile(dir.file("f.txt"), "data");
    // In "name too long", 252 ASCII bytes plus the two-character Chinese name take 256 bytes in
    // code page 936, one more than the limit of 255.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {"no command", {}, 2, "A subcommand is required"},
        {"unknown command",
         {"lst", pak},
         2,
         "unknown command \"lst\"; the commands are create, list, extract, verify, add, rm, "
         "compact, flist"},
        {"missing argument", {"list"}, 2, "PAK is required"},
        {"unknown option", {"list", pak, "--short"}, 2, "--short"},
        {"unknown option, argument missing", {"list", "--short"}, 2, "--short"},
        {"help", {"verify", "--help"}, 0, nullptr},
        {"version", {"--version"}, 0, nullptr},
        {"missing pack", {"verify", dir.file("none.pak")}, 1, "no file"},
        {"not a pack", {"list", dir.file("notapack.pak")}, 1, "is not a pack"},
        {"add to a non-pack",
         {"add", dir.file("notapack.pak"), dir.file("f.txt"), "--name", "x"},
         1,
         "is not a pack"},
        {"name too long",
         {"add", pak, dir.file("f.txt"), "--name", std::string(252, 'n') + "名字"},
         1,
         "longer than 255 bytes"},
        {"name outside code page 936",
         {"add", pak, dir.file("f.txt"), "--name", "emoji😀.txt"},
         1,
         "code page 936"},
        {"missing file to add",
         {"add", pak, dir.file("none.txt"), "--name", "x"},
         1,
         "cannot read"},
        {"remove a missing entry", {"rm", pak, "none.txt"}, 1, "no entry"},
        {"missing folder", {"create", dir.file("q.pak"), dir.file("nowhere")}, 1, "no folder"},
        {"pack in a made-up folder tree",
         {"create", dir.file("made/up/q.pak"), dir.file("src")},
         1,
         "--parents creates the missing folders"},
        {"extraction into a made-up folder tree",
         {"extract", pak, dir.file("made/up")},
         1,
         "--parents creates the missing folders"},
    };
    // Every case with a message must print exactly one line on stderr, holding that message.
    for (const Case& c : cases) {
        Result r = paktool(dir, c.args);
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        if (c.message) {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what;
        }
    }
    // None of the refused commands changed the pack or the non-pack, and none created q.pak or the
    // made folder.
    EXPECT_TRUE(readFile(pak) == packBytes);
    EXPECT_TRUE(readFile(dir.file("notapack.pak")) == std::string(300000, 'x'));
    EXPECT_FALSE(fs::exists(dir.file("q.pak")));
    EXPECT_FALSE(fs::exists(dir.file("made")));
    EXPECT_EQ(paktool(dir, {"--version"}).out.rfind("paktool ", 0), 0u);
    // 255 bytes in code page 936 is the longest name (258 in UTF-8).
    EXPECT_EQ(
        paktool(dir, {"add", pak, dir.file("f.txt"), "--name", std::string(251, 'n') + "名字"})
            .status,
        0);
}

TEST(Paktool, WriteBeyondTheFileSizeLimitNamesTheCauseAndKeepsTheOldPack) {
    TempDir dir;
    writeFixture(dir, "tree");
    ASSERT_EQ(paktool(dir, {"create", dir.file("out.pak"), dir.file("tree")}).status, 0);
    const std::string before = readFile(dir.file("out.pak"));
    // 100 blocks are well below the empty pack's directory: the first write meets the limit.
    Result r = paktool(dir, {"create", "--store", dir.file("out.pak"), dir.file("tree")},
                       "ulimit -f 100; ");
    // Under ulimit -f 100 the shell caps the size of files the tool may write.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    // The error must carry the system's own text for the limit, not a message mentioning 4 GiB.
    EXPECT_EQ(r.err.find("4 GiB"), std::string::npos) << r.err;
    // The old pack stays byte for byte the same and no out.pak.tmp is left behind.
    EXPECT_EQ(readFile(dir.file("out.pak")), before);
    EXPECT_FALSE(fs::exists(dir.file("out.pak.tmp")));
}

TEST(Paktool, MakesOnlyTheLastFolderUnlessAskedForParents) {
    TempDir dir;
    writeFixture(dir, "src");
    // The packs folder does not exist yet; a single missing last folder is created without
    // --parents.
    ASSERT_EQ(paktool(dir, {"create", dir.file("packs/p.pak"), dir.file("src")}).status, 0);
    ASSERT_EQ(paktool(dir, {"extract", dir.file("packs/p.pak"), dir.file("out")}).status, 0);
    EXPECT_EQ(treeOf(dir.file("out")), treeOf(dir.file("src")));

    ASSERT_EQ(
        paktool(dir, {"create", "--parents", dir.file("a/b/c/p.pak"), dir.file("src")}).status, 0);
    ASSERT_EQ(
        paktool(dir, {"extract", "--parents", dir.file("a/b/c/p.pak"), dir.file("x/y/z")}).status,
        0);
    EXPECT_EQ(treeOf(dir.file("x/y/z")), treeOf(dir.file("src")));
}

// A target that cannot be written ends the extraction with one line that says why.
TEST(Paktool, ExtractionStopsAtTheFirstTargetItCannotWrite) {
    TempDir dir;
    writeFixture(dir, "src");
    ASSERT_EQ(paktool(dir, {"create", dir.file("p.pak"), dir.file("src")}).status, 0);
    struct Case {
        const char* what;
        std::string blocker;  // a plain file where the extraction needs a folder
        const char* message;
    } cases[] = {
        {"the target folder is a file", "out", "cannot create the folder"},
        {"an entry's folder is a file", "out/圖片", "cannot create a folder for"},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir.file("out"));
        // A plain file stands where the extraction needs a folder, either the target itself or an
        // entry's subfolder.
        writeFile(dir.file(c.blocker), "in the way");
        Result r = paktool(dir, {"extract", dir.file("p.pak"), dir.file("out")});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        // The one line ends with the system's reason, that the path already exists.
        EXPECT_NE(r.err.find(": File exists"), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.what;
        // The blocking file is left exactly as it was.
        EXPECT_EQ(readFile(dir.file(c.blocker)), "in the way") << c.what;
    }
}

// A running launcher holds its packs for writing; the tool says so instead of calling the
// pack damaged.
TEST(Paktool, NamesAPackThatAnotherProgramHolds) {
    TempDir dir;
    writeFixture(dir, "src");
    const std::string pak = dir.file("p.pak");
    ASSERT_EQ(paktool(dir, {"create", pak, dir.file("src")}).status, 0);
    // holder keeps the pack open for writing while verify and list run, so both must report the
    // holder and exit 1.
    xWinOutPack holder;
    ASSERT_TRUE(holder.open(dir.at("p.pak")));
    for (const char* command : {"verify", "list"}) {
        Result r = paktool(dir, {command, pak});
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_EQ(r.err, "paktool: \"" + pak +
                             "\" is held by another program (a running launcher?); try again "
                             "once it has ended\n")
            << command;
    }
    holder.close();
    // Once the holder has closed the pack, the same pack verifies.
    EXPECT_EQ(paktool(dir, {"verify", pak}).status, 0);
}

TEST(Paktool, RefusesAFullPack) {
    TempDir dir;
    {
        xWinOutPack pack;
        ASSERT_TRUE(pack.open(dir.at("full.pak")));
        // Writes kMaxIndexCount - 1 empty entries named by their numbers; after that the tool
        // refuses to add a new name as full.
        for (uint32_t i = 0; i + 1 < kMaxIndexCount; ++i)
            ASSERT_TRUE(addRecord(pack, makeRecord({String::format(u"%d", i), ""})).ok());
        pack.close();
    }
    const std::string before = readFile(dir.file("full.pak"));
    writeFile(dir.file("f.txt"), "data");
    Result r = paktool(dir, {"add", dir.file("full.pak"), dir.file("f.txt"), "--name", "x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is full"), std::string::npos) << r.err;
    // Replacing an entry needs no slot.
    EXPECT_EQ(paktool(dir, {"add", dir.file("full.pak"), dir.file("f.txt"), "--name", "7"}).status,
              0);
    // Replacing entry "7" changed the file, so the add really wrote.
    EXPECT_FALSE(readFile(dir.file("full.pak")) == before);
}

TEST(Paktool, ExtractionRefusesNamesThatLeaveTheFolder) {
    // Each name tries to leave the output folder by parent steps, by a leading separator or by a
    // drive letter.
    for (const char16_t* evil : {u"..\\evil.txt", u"a\\..\\..\\evil.txt", u"\\abs.txt", u"/abs.txt",
                                 u"C:\\evil.txt", u"c:evil.txt"}) {
        TempDir dir;
        // buildPack writes the names as given, so the pack holds entries the tool itself would not
        // create.
        writeFile(dir.file("p.pak"), buildPack({{u"good.txt", "fine"}, {evil, "bad"}}));
        Result r = paktool(dir, {"extract", dir.file("p.pak"), dir.file("out/inner")});
        EXPECT_EQ(r.status, 1) << String(evil).toUtf8();
        EXPECT_NE(r.err.find("would leave"), std::string::npos) << r.err;
        // Not even the output folder exists afterwards, so the whole extraction is refused before
        // anything is written.
        EXPECT_FALSE(fs::exists(dir.file("out"))) << String(evil).toUtf8();
        EXPECT_FALSE(fs::exists(dir.file("evil.txt")));
    }
}

TEST(Paktool, FileListNamesEveryPackInCodePage936) {
    TempDir dir;
    writeFixture(dir, "src");
    ASSERT_EQ(
        paktool(dir, {"create", "--parents", dir.file("patch/data/中文.pak"), dir.file("src")})
            .status,
        0);
    ASSERT_EQ(paktool(dir, {"create", dir.file("patch/data/sub/b.unpack"), dir.file("src")}).status,
              0);
    writeFile(dir.file("patch/vk2_patch1.txt"), "1");
    // --time gives the list's time explicitly, so the check below can match it.
    ASSERT_EQ(paktool(dir, {"flist", dir.file("patch"), "--time", "2024-01-02 10"}).status, 0);
    const std::string list = readFile(dir.file("patch/velka2.flist"));
    xWinInPack pack;
    ASSERT_TRUE(pack.open(dir.at("patch/data/中文.pak")));
    const std::string manifest = readFile(dir.file("patch/data/中文.pak.manifest"));
    // The expected line holds the path relative to the patch folder in the ANSI code page with
    // backslashes, the head's xorCode as eight hex digits, the pack size, and the StrongHash of
    // the manifest file written beside the pack.
    const std::string expected =
        "<file path=\"" + String(u"data\\中文.pak").toAnsi() + "\"" +
        String::format(u" code=\"%08x\" size=\"%llu\"", pack.getHead().xorCode, pack.getSize())
            .toAnsi() +
        " manifest=\"" + StrongHash::toHex(StrongHash::of(manifest)) + "\"/>";
    EXPECT_NE(list.find(expected), std::string::npos) << list;
    EXPECT_NE(list.find("path=\"data\\sub\\b.unpack\""), std::string::npos) << list;
    EXPECT_NE(list.find("<files time=\"2024-01-02 10\" serial=\""), std::string::npos);
    PackManifest parsed;
    ASSERT_TRUE(PackManifest::parse(manifest, parsed));
    EXPECT_TRUE(parsed.describes(pack));
    // The patch text file is not a pack and must not appear in the list.
    EXPECT_EQ(list.find("vk2_patch"), std::string::npos);

    // The launcher's reader gets back every pack as written.
    std::string bytes = list;
    MemoryStream text(bytes.data(), static_cast<uint32_t>(bytes.size()));
    PatchList read;
    ASSERT_TRUE(read.decode(text));
    // The time "2024-01-02 10" reads back as the number 2024010210.
    EXPECT_EQ(read.timeNumber(), 2024010210);
    ASSERT_EQ(read.entries.size(), 2u);
    auto named = [&](const String& path) {
        auto it = std::find_if(read.entries.begin(), read.entries.end(),
                               [&](const PatchList::Entry& e) { return e.path == path; });
        // A missing path yields a default Entry, so the comparison fails plainly instead of
        // dereferencing end().
        return it == read.entries.end() ? PatchList::Entry() : *it;
    };
    EXPECT_EQ(named(u"data\\sub\\b.unpack").path, String(u"data\\sub\\b.unpack"));
    PatchList::Entry chinese = named(u"data\\中文.pak");
    EXPECT_EQ(chinese.code, pack.getHead().xorCode);
    EXPECT_EQ(chinese.size, pack.getSize());

    // A pack path that is not lower case is refused and no list is written.
    fs::remove(dir.file("patch/velka2.flist"));
    ASSERT_EQ(paktool(dir, {"create", dir.file("patch/data/Upper.pak"), dir.file("src")}).status,
              0);
    // Upper.pak is now among the packs, so flist must refuse the whole folder.
    Result r = paktool(dir, {"flist", dir.file("patch")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not lower case"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.file("patch/velka2.flist")));
}

TEST(Paktool, FileListOfAFolderWithoutPacksOnlyWhenAllowed) {
    TempDir dir;
    writeFile(dir.file("patch/vk2_patch1.txt"), "1");
    Result refused = paktool(dir, {"flist", dir.file("patch")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("no pack below"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(dir.file("patch/velka2.flist")));

    // --allow-empty lets a folder with no pack produce a list, and --serial sets the value written
    // to it.
    EXPECT_EQ(paktool(dir, {"flist", dir.file("patch"), "--allow-empty", "--serial", "7"}).status,
              0);
    EXPECT_NE(readFile(dir.file("patch/velka2.flist")).find("serial=\"7\""), std::string::npos);
}

TEST(Paktool, KeygenAndSignMakeSignaturesThePublicKeyAccepts) {
    TempDir dir;
    const std::string secret = dir.file("keys/publisher.key");
    fs::create_directories(dir.file("keys"));
    Result made = paktool(dir, {"keygen", secret});
    ASSERT_EQ(made.status, 0) << made.err;
    // The secret key file must be readable and writable by its owner alone.
    EXPECT_EQ(fs::status(secret).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    std::string publicText = readFile(secret + ".pub");
    // stdout carries the first 64 characters of the .pub file, the public key in hex, which
    // fromHex must accept.
    ASSERT_EQ(publicText.substr(0, 64) + "\n", made.out);
    std::optional<PublisherKey> key = PublisherKey::fromHex(publicText.substr(0, 64));
    ASSERT_TRUE(key);

    // A second keygen never replaces a key.
    const std::string before = readFile(secret);
    EXPECT_EQ(paktool(dir, {"keygen", secret}).status, 1);
    EXPECT_EQ(readFile(secret), before);

    writeFile(dir.file("velka2.flist"), "<files/>");
    writeFile(dir.file("velka2.slist"), "<config/>");
    ASSERT_EQ(
        paktool(dir, {"sign", "--key", secret, dir.file("velka2.flist"), dir.file("velka2.slist")})
            .status,
        0);
    EXPECT_TRUE(key->verify("<files/>", readFile(dir.file("velka2.flist.sig"))));
    EXPECT_TRUE(key->verify("<config/>", readFile(dir.file("velka2.slist.sig"))));
    // One added space in the text makes the same signature fail.
    EXPECT_FALSE(key->verify("<files />", readFile(dir.file("velka2.flist.sig"))));

    // A secret key cut to its first 100 bytes must be refused with its own message.
    writeFile(dir.file("broken.key"), before.substr(0, 100));
    Result broken =
        paktool(dir, {"sign", "--key", dir.file("broken.key"), dir.file("velka2.flist")});
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.err.find("is not a secret key"), std::string::npos) << broken.err;
}
