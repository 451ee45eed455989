/*
 * Tests the stream classes. MemoryStream works over its own buffer or a caller's, and
 * MemoryBlocksStream grows in blocks. The shared copyFrom and writeZeros helpers are checked.
 * WinStream is tested on real files for open modes, states, sharing and name lookup that ignores
 * case. File must forward to a file-system stream.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "StringPrinter.h"
#include "TempDir.h"
#include "kernel/File.h"
#include "kernel/MemoryBlocksStream.h"
#include "kernel/MemoryStream.h"
#include "kernel/WinStream.h"

TEST(MemoryStream, BoundsFollowTheCapacity) {
    // With capacity 10 and size 4, seeks up to the capacity succeed and one past it fails.
    MemoryStream s(10, 4);
    EXPECT_TRUE(s.isOpen());
    EXPECT_EQ(s.size(), 4u);
    EXPECT_TRUE(s.seek(10));
    EXPECT_FALSE(s.seek(11));
    ASSERT_TRUE(s.seek(4));
    char seven[7] = {};
    // From position 4, seven bytes would end at 11, past the capacity of 10, so the whole write is
    // refused. Six bytes end exactly at 10 and grow the size to 10.
    EXPECT_FALSE(s.write(seven, 7));
    EXPECT_TRUE(s.write(seven, 6));
    EXPECT_EQ(s.size(), 10u);
    // Reads are bounded by the buffer, and a read of nothing succeeds.
    ASSERT_TRUE(s.seek(8));
    uint32_t got = 99;
    char buf[8];
    // From 8 only two bytes remain, so got is 2 and the read still succeeds.
    EXPECT_TRUE(s.read(buf, 8, &got));
    EXPECT_EQ(got, 2u);
    EXPECT_TRUE(s.read(buf, 0, &got));
}

TEST(MemoryStream, WrapsACallersBufferWithoutOwningIt) {
    char data[5] = {'h', 'e', 'l', 'l', 'o'};
    {
        // The stream works on data in place, so the write at 0 changes data[0] after the stream is
        // gone.
        MemoryStream s(data, 5);
        std::string all;
        ASSERT_TRUE(s.readAll(all));
        // readAll returns the five bytes plus a trailing NUL, six in all.
        EXPECT_EQ(all, std::string("hello\0", 6));
        ASSERT_TRUE(s.seek(0));
        EXPECT_TRUE(s.write("J", 1));
    }
    EXPECT_EQ(data[0], 'J');
}

TEST(MemoryBlocksStream, AllocatesBlocksAsWritesReachThem) {
    MemoryBlocksStream s;
    ASSERT_TRUE(s.seek(8192));
    // A one-byte write at 8192 leaves three blocks and makes the size one past that byte.
    ASSERT_TRUE(s.write("x", 1));
    EXPECT_EQ(s.blockCount(), 3u);
    EXPECT_EQ(s.size(), 8193u);

    // A read that crosses block boundaries returns the bytes in order.
    std::string pattern(10000, '\0');
    // Each byte is the low eight bits of i*7, so a misplaced block would show up as a mismatch.
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(s.seek(100));
    // The 10000 bytes written from 100 overwrite the earlier "x" at 8192 and make the size 10100.
    ASSERT_TRUE(s.write(pattern.data(), static_cast<uint32_t>(pattern.size())));
    ASSERT_TRUE(s.seek(100));
    std::string back(pattern.size(), '\0');
    uint32_t got = 0;
    ASSERT_TRUE(s.read(back.data(), static_cast<uint32_t>(back.size()), &got));
    EXPECT_EQ(got, pattern.size());
    EXPECT_EQ(back, pattern);

    ASSERT_TRUE(s.seek(s.size() + 1));
    // A seek past the end is allowed, but a read there fails.
    EXPECT_FALSE(s.read(back.data(), 1, &got));

    MemoryBlocksStream moved(std::move(s));
    EXPECT_EQ(moved.size(), 10100u);
    // The moved-from stream is left empty, and reset frees every block.
    EXPECT_EQ(s.size(), 0u);
    moved.reset();
    EXPECT_EQ(moved.blockCount(), 0u);
}

TEST(Stream, CopyFromAndWriteZeros) {
    std::string source(10000, 'q');
    MemoryStream from(source.data(), static_cast<uint32_t>(source.size()));
    MemoryBlocksStream to;
    // copyFrom reads from the source's current position: 9000 bytes plus 5000 zeros gives 14000.
    // Copying zero bytes still succeeds at the end.
    EXPECT_TRUE(to.copyFrom(from, 9000));
    EXPECT_TRUE(to.writeZeros(5000));
    EXPECT_EQ(to.size(), 14000u);
    EXPECT_FALSE(to.copyFrom(from, 2000));  // only 1000 bytes are left
    EXPECT_TRUE(to.copyFrom(from, 0));
}

// Each test gets its own fresh temporary folder.
class WinStreamTest : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(WinStreamTest, ShortReadSetsStateTwoAndLeavesWritesWorking) {
    dir.write("a.bin", "abc");
    WinStream s;
    ASSERT_TRUE(s.open(dir.prefix() + u"a.bin", WinStream::kReadWrite));
    char buf[8];
    uint32_t got = 0;
    EXPECT_FALSE(s.read(buf, 0, &got));  // a read of nothing fails on a file
    EXPECT_FALSE(s.read(buf, 8, &got));
    EXPECT_EQ(got, 3u);
    // Reading 8 bytes from a 3-byte file returns false with got set to 3 and moves the state to
    // kShortRead.
    EXPECT_EQ(s.state(), WinStream::kShortRead);
    EXPECT_FALSE(s.read(buf, 1, &got));  // reads stay refused until reopened
    // The write lands at the end, after the three bytes read, so size and tell are both 4.
    EXPECT_TRUE(s.write("d", 1));
    EXPECT_EQ(s.size(), 4u);
    EXPECT_EQ(s.tell(), 4u);
    EXPECT_TRUE(s.close());
    EXPECT_EQ(s.state(), WinStream::kClosed);
    // After close, writes fail until the stream is reopened.
    EXPECT_FALSE(s.write("e", 1));
    EXPECT_EQ(dir.read("a.bin"), "abcd");
}

TEST_F(WinStreamTest, OpenModesAndFailureStates) {
    WinStream s;
    // A missing file in read mode fails with kSystemError.
    EXPECT_FALSE(s.open(dir.prefix() + u"missing.bin", WinStream::kRead));
    EXPECT_EQ(s.state(), WinStream::kSystemError);

    // Writing modes make the missing folders; mode 1 truncates, mode 3 keeps the content.
    String path = dir.prefix() + u"sub\\deeper\\f.bin";
    ASSERT_TRUE(s.open(path, WinStream::kWrite));
    ASSERT_TRUE(s.write("hello", 5));
    s.close();
    ASSERT_TRUE(s.open(path, WinStream::kAppend));
    // kAppend keeps the five bytes, while reopening with kWrite empties the file.
    EXPECT_EQ(s.size(), 5u);
    s.close();
    ASSERT_TRUE(s.open(path, WinStream::kWrite));
    EXPECT_EQ(s.size(), 0u);
    s.close();
    // A folder is not a file.
    EXPECT_FALSE(s.open(dir.prefix() + u"sub", WinStream::kRead));
    EXPECT_EQ(s.state(), WinStream::kSystemError);
}

TEST_F(WinStreamTest, WritersExcludeOthersAndReadersShare) {
    dir.write("p.pak", "data");
    String path = dir.prefix() + u"p.pak";
    WinStream reader1, reader2, writer;
    ASSERT_TRUE(reader1.open(path, WinStream::kRead));
    EXPECT_TRUE(reader2.open(path, WinStream::kRead));
    // A writer is refused while readers hold the file, and the refused open leaves the content
    // intact.
    EXPECT_FALSE(writer.open(path, WinStream::kWrite));
    EXPECT_EQ(writer.state(), WinStream::kSystemError);
    EXPECT_EQ(dir.read("p.pak"), "data");  // the refused writer truncated nothing
    reader1.close();
    reader2.close();
    ASSERT_TRUE(writer.open(path, WinStream::kReadWrite));
    WinStream second;
    // A read-write holder blocks a second opener in either mode.
    EXPECT_FALSE(second.open(path, WinStream::kReadWrite));
    EXPECT_FALSE(second.open(path, WinStream::kRead));
}

TEST_F(WinStreamTest, NamesResolveWithoutRegardToCase) {
    dir.write("Data/Sub/File.PAK", "x");
    WinStream s;
    // Each path component is matched without regard to case.
    EXPECT_TRUE(s.open(dir.prefix() + u"data\\SUB\\file.pak", WinStream::kRead));
    s.close();
    // New files keep the case given, inside the folder found.
    ASSERT_TRUE(s.open(dir.prefix() + u"DATA\\sub\\New.Txt", WinStream::kWrite));
    s.close();
    // The file is created as "New.Txt" inside the existing "Data/Sub", not in new "DATA/sub"
    // folders.
    EXPECT_EQ(dir.read("Data/Sub/New.Txt"), "");
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/Data/Sub/New.Txt"));
}

TEST_F(WinStreamTest, FileForwardsToTheFileSystemStream) {
    String path = dir.prefix() + u"f.txt";
    File f;
    ASSERT_TRUE(f.open(path, WinStream::kWrite));
    EXPECT_TRUE(f.write("abc", 3));
    EXPECT_NE(f.getHandle(), nullptr);
    EXPECT_EQ(f.getName(), path);
    // Reopening the same File for reading sees "abc", so the earlier write is on disk by then.
    ASSERT_TRUE(f.open(path, WinStream::kRead));
    std::string all;
    EXPECT_TRUE(f.readAll(all));
    // As with MemoryStream, readAll appends a NUL.
    EXPECT_EQ(all, std::string("abc\0", 4));
    // A failed open leaves the File closed rather than still attached to "f.txt".
    EXPECT_FALSE(f.open(dir.prefix() + u"none", WinStream::kRead));
    EXPECT_FALSE(f.isOpen());
}
