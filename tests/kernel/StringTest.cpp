/*
 * Tests the String class, the formatter and SafeBuffer by pinning exact outputs for edge inputs:
 * word lists, overflowing numbers, code page 936 bytes, printf-style conversions and out-of-range
 * indexing. Each case compares against a literal, and StringPrinter.h shows a failing String as
 * quoted UTF-8.
 */
#include <gtest/gtest.h>

#include "StringPrinter.h"
#include "kernel/String.h"
#include "kernel/tsSafeBuffer.h"

// The cases pin results that a plain yes/no reading would not give: "ru" reads true while "yes"
// and "否" read false.
TEST(String, ToBoolFollowsTheTrueWordList) {
    struct Case {
        const char* text;
        bool expected;
    } cases[] = {{"true", true}, {"1", true},    {"True", true},   {"是", true},
                 {"ru", true},   {"", true},     {"false", false}, {"0", false},
                 {",", false},   {"yes", false}, {"否", false}};
    // The case text is streamed after the check so a failure names the input that broke.
    for (const auto& c : cases) EXPECT_EQ(String(c.text).toBool(), c.expected) << c.text;
}

// A number that does not fit in 32 bits gives 0 rather than being clamped: "2147483647" is
// INT32_MAX but "2147483648" is 0.
TEST(String, ToIntParsesALeadingNumber) {
    struct Case {
        const char* text;
        int base;
        int32_t expected;
    } cases[] = {{"12abc", 10, 12},      {"abc", 10, 0},
                 {"99999999999", 10, 0}, {"2147483647", 10, INT32_MAX},
                 {"2147483648", 10, 0},  {"-2147483648", 10, INT32_MIN},
                 {"  -7", 10, -7},       {"ff", 16, 255},
                 {"0x1F", 16, 31},       {"", 10, 0}};
    // Base 16 accepts both "ff" and a "0x" prefix, and leading blanks before a sign are skipped.
    for (const auto& c : cases) EXPECT_EQ(String(c.text).toInt(c.base), c.expected) << c.text;
    EXPECT_EQ(String("4294967295").toUInt(), 4294967295u);
    // toUInt follows the same rule: one past 4294967295 and any negative text both give 0.
    EXPECT_EQ(String("4294967296").toUInt(), 0u);
    EXPECT_EQ(String("-1").toUInt(), 0u);
}

TEST(String, TextFunctions) {
    EXPECT_EQ(String(" \tx\r\n").trim(), String("x"));
    EXPECT_EQ(String("ABC.PAK").toLower(), String("abc.pak"));
    // toLower changes only ASCII letters, so "Ä" and "龍" stay as they are.
    EXPECT_EQ(String("ÄB龍").toLower(), String("Äb龍"));
    EXPECT_EQ(String("aXbXc").replace(u"X", u"XX"), String("aXXbXXc"));
    // split drops empty pieces, so the doubled and trailing commas add no empty Strings.
    EXPECT_EQ(String("a,,b,").split(u','), (std::vector<String>{"a", "b"}));
    EXPECT_EQ(String("a::b").split(String("::")), (std::vector<String>{"a", "b"}));
    // Only the text after the last dot is removed, and a dot before the backslash would not count.
    EXPECT_EQ(String("dir\\a.b.pak").withoutExtension(), String("dir\\a.b"));
    EXPECT_EQ(String("a.pak").extension(), String("pak"));
    EXPECT_EQ(String("a.pak").replaceExtension(u"temppack"), String("a.temppack"));
    EXPECT_EQ(String("noext").extension(), String());
}

TEST(String, CodePage936RoundTripAndReplacement) {
    String chinese("龍城\\資料.pak");
    std::string gbk = chinese.toAnsi();
    EXPECT_EQ(gbk.size(), 13u);  // four two-byte characters and five ASCII bytes
    EXPECT_EQ(String::fromAnsi(gbk), chinese);
    // Thai is not in code page 936: each such unit becomes "?" and the rest is kept.
    EXPECT_EQ(String("aกb").toAnsi(), "a?b");
    // A lone lead byte and an invalid pair do not stop the conversion.
    EXPECT_EQ(String::fromAnsi("a\x81"), String("a?"));
    // The bad pair becomes one "?" and the 0x7f byte is kept as its own character.
    EXPECT_EQ(String::fromAnsi("\x81\x7f!"), String("?\x7f!"));
    EXPECT_EQ(String::fromAnsi(std::string("x\xff")), String("x?"));
    // toUtf8 keeps characters that code page 936 cannot hold.
    EXPECT_EQ(String("€").toUtf8(), "€");
    EXPECT_TRUE(String().toAnsi().empty());
}

TEST(String, FormatKeepsTheMeaningOfEachConversion) {
    EXPECT_EQ(String::format(u"%s-%s-%s", String("寬"), "narrow", u"u16"), String("寬-narrow-u16"));
    // %x of -1 prints 8 digits, so the value is treated as a 32-bit unsigned number; %-3d pads 1
    // on the right to width 3.
    EXPECT_EQ(String::format(u"%d %u %x %X %05d %-3d|", -5, 7u, -1, 255, 42, 1),
              String("-5 7 ffffffff FF 00042 1  |"));
    // %.1f of 2.25 prints 2.2 as C printf does; %I64d accepts a plain int here.
    EXPECT_EQ(String::format(u"%lld %I64d %.1f %c %%", int64_t(1) << 40, 3, 2.25, u'好'),
              String("1099511627776 3 2.2 好 %"));
    // The narrow formatter writes a String argument as code page 936 bytes; %5s right-aligns "ab"
    // and %.2s cuts "xyz" to two characters.
    EXPECT_EQ(formatText<char>("%s|%5s|%.2s",
                               {FormatArg(String("龍")), FormatArg("ab"), FormatArg("xyz")}),
              String("龍").toAnsi() + "|   ab|xy");
    std::string longText(5000, 'a');
    // 5000 characters plus the two brackets shows that output is not limited to a small fixed
    // buffer.
    EXPECT_EQ(String::format(u"[%s]", longText).size(), 5002u);
    EXPECT_EQ(String::format(u"%d%s"), String());  // missing arguments print nothing
}

TEST(SafeBuffer, EmptyBufferHasNoValidIndex) {
    tessel::SafeBuffer<char> empty(0);
    EXPECT_EQ(empty.data(), nullptr);
    // A zero-size buffer has no valid index at all, and the bounds assertion aborts with its
    // message.
    EXPECT_DEATH(empty[0], "off < m_bufSize");
    tessel::SafeBuffer<unsigned char> four(4);
    four[3] = 9;
    EXPECT_EQ(four[3], 9);
    // The index equal to the size is the first one refused.
    EXPECT_DEATH(four[4], "Kernel/tsSafeBuffer, line 103");
}
