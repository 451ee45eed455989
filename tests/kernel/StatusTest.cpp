/*
 * Tests Status. A default Status is Ok, with an empty message and the text "OK". Each factory sets
 * its kind, and toString gives a fixed prefix, a colon and the reason. fromSystem maps each case
 * in a shared table of system errors to a kind, and puts the given context in front of the
 * system's description.
 */
#include <gtest/gtest.h>

#include "StringPrinter.h"
#include "SystemErrorCases.h"
#include "kernel/Status.h"

TEST(Status, KindsAndTexts) {
    Status ok;
    EXPECT_TRUE(ok.ok());
    EXPECT_EQ(ok.kind(), Status::Kind::Ok);
    EXPECT_TRUE(ok.message().empty());
    EXPECT_EQ(ok.toString(), String(u"OK"));

    // Each row pairs a factory result with its expected kind and full text.
    struct Case {
        Status status;
        Status::Kind kind;
        const char16_t* text;
    } cases[] = {
        {Status::NotFound(u"a.pak"), Status::Kind::NotFound, u"not found: a.pak"},
        {Status::Corrupt(u"bad head"), Status::Kind::Corrupt, u"corrupt: bad head"},
        {Status::IOError(u"x"), Status::Kind::IOError, u"I/O error: x"},
        {Status::DiskFull(u"x"), Status::Kind::DiskFull, u"disk full: x"},
        {Status::TooLarge(u"x"), Status::Kind::TooLarge, u"too large: x"},
        {Status::InvalidArgument(u"x"), Status::Kind::InvalidArgument, u"invalid argument: x"},
        {Status::Aborted(u"x"), Status::Kind::Aborted, u"aborted: x"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.status.ok());
        EXPECT_EQ(c.status.kind(), c.kind);
        EXPECT_EQ(c.status.toString(), String(c.text));
        Status copy = c.status;  // copies keep kind and reason
        EXPECT_EQ(copy.toString(), String(c.text));
    }
}

TEST(Status, FromSystemErrorsNamesTheCause) {
    for (const SystemErrorCase& c : systemErrorCases()) {
        // The context must come first, verbatim, followed by ": ". The cause words are compared
        // without regard to case.
        Status s = Status::fromSystem(c.error, u"writing \"a.pak\"");
        EXPECT_EQ(s.kind(), c.kind) << c.error.code;
        EXPECT_TRUE(s.message().startsWith(u"writing \"a.pak\": ")) << s.message().toUtf8();
        EXPECT_TRUE(s.message().toLower().contains(String(c.words).toLower()))
            << s.message().toUtf8();
    }
}
