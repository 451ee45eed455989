/*
 * Tests the XML reader's callback order, code page 936 attribute decoding, name-keyed handler
 * dispatch, failure on broken input and the Attributes container. Recorder turns each callback
 * into a line, keeping only the first attribute, so a whole parse compares as one vector.
 */
#include <gtest/gtest.h>

#include "StringPrinter.h"
#include "kernel/MemoryStream.h"
#include "kernel/XMLHandler.h"

namespace {

// Records every callback in order.
class Recorder : public XMLHandlerBase {
public:
    void onElementBegin(const String& name, const XMLAttributes& a) override {
        calls.push_back(
            "begin " + name.toUtf8() +
            (a.count() ? " " + a.nameAt(0).toUtf8() + "=" + a.valueAt(0).toUtf8() : ""));
    }
    void onElementEnd(const String& name) override { calls.push_back("end " + name.toUtf8()); }
    void onElementText(const String& name, const String& text) override {
        calls.push_back("text " + name.toUtf8() + ":" + text.toUtf8());
    }
    std::vector<std::string> calls;
};

}  // namespace

TEST(Xml, CallbacksFollowDocumentOrder) {
    Recorder r;
    // The declaration and the comment give no callbacks, an empty element like c still gives begin
    // and end, and a second top-level element d is accepted.
    ASSERT_TRUE(r.parse("<?xml version=\"1.0\"?><!-- c --><a k=\"1\"><b>hi</b><c/></a><d/>"));
    EXPECT_EQ(r.calls, (std::vector<std::string>{"begin a k=1", "begin b", "text b:hi", "end b",
                                                 "begin c", "end c", "end a", "begin d", "end d"}));
}

TEST(Xml, AttributesAreReadAsCodePage936) {
    Recorder r;
    // The attribute bytes are built as code page 936 so the parser must decode them back to the
    // same characters.
    std::string doc = "<zone name=\"" + String("龍城").toAnsi() + "\"/>";
    ASSERT_TRUE(r.parse(doc.c_str()));
    EXPECT_EQ(r.calls[0], "begin zone name=龍城");
}

TEST(Xml, HandlerDispatchesByNameAndVisitsUnregisteredChildren) {
    XMLHandler h;
    std::vector<std::string> seen;
    h.beginHandlers[u"file"] = [&](const XMLAttributes& a) {
        // getInt returns 0 for the unparsable "abc" but the default -1 for a missing key; getUInt
        // with base 16 reads "ff" as 255.
        seen.push_back(a.getString(u"path").toUtf8() + ":" + std::to_string(a.getInt(u"size", -1)) +
                       ":" + std::to_string(a.getInt(u"missing", -1)) + ":" +
                       std::to_string(a.getUInt(u"code", 0, 16)));
    };
    h.endHandlers[u"files"] = [&] { seen.push_back("end"); };
    h.textHandlers[u"file"] = [&](const String& t) { seen.push_back("text " + t.toUtf8()); };
    const char* doc =
        "<root><files><file path=\"a.pak\" size=\"abc\" code=\"ff\">t</file></files></root>";
    ASSERT_TRUE(h.parse(doc));
    // root and files have no begin handler yet are still walked, and the end of files comes after
    // the text of its child.
    EXPECT_EQ(seen, (std::vector<std::string>{"a.pak:0:-1:255", "text t", "end"}));
}

TEST(Xml, BrokenOrEmptyDocumentsMakeNoCallbacks) {
    Recorder r;
    EXPECT_FALSE(r.parse("<a><b></a>"));
    EXPECT_FALSE(r.parse(""));
    MemoryStream empty(0u, 0u);
    EXPECT_FALSE(r.parse(empty));
    // The mismatched document adds no partial calls, so failure is reported before any callback.
    EXPECT_TRUE(r.calls.empty());

    std::string text = "<x/>";
    MemoryStream s(text.data(), static_cast<uint32_t>(text.size()));
    EXPECT_TRUE(r.parse(s));
    // A self-closing element read from a stream gives exactly one begin and one end.
    EXPECT_EQ(r.calls.size(), 2u);
}

TEST(Attributes, TypedSettersAndIndexAccess) {
    Attributes a;
    a.setInt(u"b", -3);
    a.setBool(u"a", true);
    a.set(u"c", u"x");
    EXPECT_EQ(a.getInt(u"b"), -3);
    EXPECT_TRUE(a.getBool(u"a"));
    EXPECT_TRUE(a.getBool(u"none", true));
    // nameAt(0) is "a" although it was set second, so index order follows the names rather than
    // insertion order.
    EXPECT_EQ(a.nameAt(0), String(u"a"));
    EXPECT_EQ(a.valueAt(2), String(u"x"));
    // An index past the last of the three entries gives an empty String instead of failing.
    EXPECT_EQ(a.nameAt(3), String());
    EXPECT_TRUE(a.has(u"c"));
}
