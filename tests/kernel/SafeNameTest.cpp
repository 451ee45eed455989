/*
 * Tests the path-name check in table form. checkSafeName returns a Status of kind InvalidArgument
 * whose message names the reason, and isSafeName returns a bool. The UTF-16 and UTF-8 forms follow
 * one rule.
 */
#include <gtest/gtest.h>

#include "kernel/SafeName.h"

TEST(SafeName, TableOfNames) {
    // Each row gives a name, whether it is accepted, and words the refusal message must contain.
    struct Case {
        const char16_t* name;
        bool safe;
        const char16_t* why;  // part of the reason for a refused name
    } cases[] = {
        {u"a.txt", true, u""},
        {u"bin\\game.exe", true, u""},
        {u"bin/sub\\x.dll", true, u""},
        {u"..a\\b..", true, u""},
        {u"...", true, u""},
        {u"\u6587\u4EF6\\\u540D.txt", true, u""},
        {u"", false, u"empty"},
        {u"\\a", false, u"root"},
        {u"/etc/passwd", false, u"root"},
        {u"..", false, u"\"..\""},
        {u"a\\..\\..\\b", false, u"\"..\""},
        {u"a/../b", false, u"\"..\""},
        {u"a\\.\\b", false, u"\".\""},
        {u"C:\\a", false, u"drive"},
        {u"C:a", false, u"drive"},
        {u"a\\b:stream", false, u"colon"},
        {u"a\\\\b", false, u"empty component"},
        {u"a/", false, u"empty component"},
        {u"a\tb", false, u"control"},
        {u"a\x7f", false, u"control"},
        {u"\u0001", false, u"control"},
    };
    // Accepted rows show that mixed separators and non-ASCII names pass, and that dots are refused
    // only as a whole "." or ".." component ("..a", "b..", "..." pass). Refused rows cover empty
    // names, a leading separator, a drive prefix even without a separator ("C:a"), any other
    // colon, doubled or trailing separators, and control characters, DEL included.
    for (const Case& c : cases) {
        Status s = checkSafeName(std::u16string_view(c.name));
        String label = c.name;
        EXPECT_EQ(s.ok(), c.safe) << label.toUtf8();
        if (!c.safe) {
            // Every refusal has the same kind; only the message tells the reasons apart.
            EXPECT_EQ(s.kind(), Status::Kind::InvalidArgument) << label.toUtf8();
            EXPECT_TRUE(s.message().contains(c.why))
                << label.toUtf8() << ": " << s.message().toUtf8();
        }
    }
    // A NUL inside the name is a control character, not the end of it.
    EXPECT_FALSE(isSafeName(std::u16string_view(u"a\0b", 3)));
}

TEST(SafeName, Utf8FollowsTheSameRule) {
    EXPECT_TRUE(isSafeName(std::u16string_view(u"game/\u6587.pak")));
    // The UTF-8 bytes of the same CJK character are accepted as in the UTF-16 check.
    EXPECT_TRUE(checkSafeName(std::string_view("game/\xE6\x96\x87.pak")).ok());
    for (std::string_view bad : {"game/../x", "/x", "a\\..\\x", "a:b", "a//b", "a\rb"})
        EXPECT_FALSE(checkSafeName(bad).ok()) << bad;
    // The explicit length keeps the NUL inside the view.
    EXPECT_FALSE(checkSafeName(std::string_view("a\0b", 3)).ok());
}
