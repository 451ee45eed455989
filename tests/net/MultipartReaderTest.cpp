/*
 * Tests MultipartReader, which takes a boundary, the ranges asked for and an indexed sink, and
 * splits a multipart/byteranges body fed in arbitrary blocks. Each part's bytes go to the index of
 * its range, as they arrive. feed returns false once the body breaks the format and keeps
 * returning false. complete reports whether the closing boundary was seen, and error holds the
 * reason. boundaryOf pulls the boundary out of a Content-Type value and gives "" when there is
 * none.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/MultipartReader.h"

namespace {

struct Received {
    std::vector<std::string> parts;
};

bool collect(size_t index, const void* data, uint32_t size, void* context) {
    auto& parts = static_cast<Received*>(context)->parts;
    parts.at(index).append(static_cast<const char*>(data), size);
    return true;
}

// Each part opens with CR LF before "--boundary", then a head ending in a blank line, then the raw
// bytes.
std::string part(const std::string& boundary, const std::string& range, const std::string& bytes) {
    return "\r\n--" + boundary +
           "\r\nContent-Type: application/octet-stream\r\nContent-Range: " + range + "\r\n\r\n" +
           bytes;
}

// {10, 4} is bytes 10-13 and {100, 3} is bytes 100-102, matching the Content-Range lines below.
const std::vector<ByteRange> kRanges = {{10, 4}, {100, 3}};

// Body of the two ranges above, with "--" and CR LF inside the bytes, as parts may carry.
std::string twoParts(bool reversed = false) {
    // The bytes "--\r\n" look like the start of a boundary line, so the reader must not end the
    // part on them.
    std::string a = part("xyz", "bytes 10-13/500", "--\r\n");
    std::string b = part("xyz", "bytes 100-102/500", "x\ny");
    return (reversed ? b + a : a + b) + "\r\n--xyz--\r\n";
}

}  // namespace

// The media type is matched without regard to case, and a quoted boundary loses its quotes even
// with a parameter after it.
TEST(MultipartReaderTest, ReadsTheBoundaryOfTheContentType) {
    EXPECT_EQ(MultipartReader::boundaryOf("multipart/byteranges; boundary=3d6b6a416f9b5"),
              "3d6b6a416f9b5");
    EXPECT_EQ(MultipartReader::boundaryOf("Multipart/ByteRanges; boundary=\"a b\"; x=1"), "a b");
    EXPECT_EQ(MultipartReader::boundaryOf("application/octet-stream"), "");
    EXPECT_EQ(MultipartReader::boundaryOf("multipart/byteranges"), "");
}

// However the body is cut into blocks, each range gets exactly its bytes.
TEST(MultipartReaderTest, HandsEachPartItsBytesWhateverTheBlocks) {
    for (bool reversed : {false, true}) {
        std::string body = twoParts(reversed);
        // Blocks of 1, 2 and 7 bytes cut through boundaries and heads at every point; the last
        // block is shortened to what remains.
        for (size_t block : {size_t(1), size_t(2), size_t(7), body.size()}) {
            Received got{{"", ""}};
            MultipartReader reader("xyz", kRanges, collect, &got);
            for (size_t at = 0; at < body.size(); at += block)
                ASSERT_TRUE(reader.feed(body.data() + at, std::min(block, body.size() - at)));
            EXPECT_TRUE(reader.complete()) << block;
            EXPECT_EQ(got.parts[0], "--\r\n") << block;
            EXPECT_EQ(got.parts[1], "x\ny") << block;
        }
    }
}

// The cases, in order: a range never asked for; the same range twice; a head with no
// Content-Range; something other than a boundary after a part; a head line of 5000 bytes with no
// line end. Each must be refused.
TEST(MultipartReaderTest, RefusesWhatWasNotAskedFor) {
    struct Case {
        const char* name;
        std::string body;
    } cases[] = {
        {"range not asked", part("xyz", "bytes 11-14/500", "abcd")},
        {"range twice",
         part("xyz", "bytes 10-13/500", "abcd") + part("xyz", "bytes 10-13/500", "")},
        {"no content range", "--xyz\r\nContent-Type: a/b\r\n\r\nabcd"},
        {"no boundary after a part", part("xyz", "bytes 10-13/500", "abcd") + "\r\nnoise\r\n"},
        {"endless head line", "--xyz\r\n" + std::string(5000, 'h')},
    };
    for (const Case& c : cases) {
        Received got{{"", ""}};
        MultipartReader reader("xyz", kRanges, collect, &got);
        EXPECT_FALSE(reader.feed(c.body.data(), c.body.size())) << c.name;
        EXPECT_FALSE(reader.complete()) << c.name;
        EXPECT_FALSE(reader.error().empty()) << c.name;
        // After an error every later feed fails too, whatever is fed.
        EXPECT_FALSE(reader.feed("x", 1)) << c.name;
    }
}

TEST(MultipartReaderTest, AnAnswerCutShortIsIncompleteButKeepsTheWholeParts) {
    std::string body = twoParts();
    Received got{{"", ""}};
    MultipartReader reader("xyz", kRanges, collect, &got);
    // cut stops one byte into the second part, so only its "x" is fed.
    size_t cut = body.find("x\ny") + 1;
    ASSERT_TRUE(reader.feed(body.data(), cut));
    EXPECT_FALSE(reader.complete());
    EXPECT_EQ(got.parts[0], "--\r\n");
    // The first byte of the second part was already passed on; the reader does not hold a part
    // back until it ends.
    EXPECT_EQ(got.parts[1], "x");
}
