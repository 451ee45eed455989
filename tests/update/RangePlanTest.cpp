#include <gtest/gtest.h>

#include "kernel/MemoryStream.h"
#include "launcher/update/LinkProfile.h"
#include "launcher/update/RangePlan.h"

namespace {

// Records at 100 (10 bytes), 110 (5, touching), 200 (10), 1000 (50).
std::vector<RangePlan::Record> fourRecords(std::vector<std::unique_ptr<MemoryStream>>& targets) {
    std::vector<RangePlan::Record> records;
    for (auto [pos, size] :
         {std::pair<uint64_t, uint64_t>{100, 10}, {110, 5}, {200, 10}, {1000, 50}}) {
        targets.push_back(std::make_unique<MemoryStream>(static_cast<uint32_t>(size), 0u));
        records.push_back({pos, size, targets.back().get()});
    }
    return records;
}

}  // namespace

TEST(RangePlanTest, GroupsRecordsByGapRangesAndBytes) {
    struct Case {
        const char* name;
        uint64_t gap;
        size_t ranges;
        uint64_t bytes;
        std::vector<std::vector<ByteRange>> requests;
    } cases[] = {
        {"no gap", 0, 8, 1000, {{{100, 15}, {200, 10}, {1000, 50}}}},
        {"gap of 85", 85, 8, 1000, {{{100, 110}, {1000, 50}}}},
        {"one range each", 0, 1, 1000, {{{100, 15}}, {{200, 10}}, {{1000, 50}}}},
        {"bytes", 1000, 8, 40, {{{100, 15}, {200, 10}}, {{1000, 50}}}},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<MemoryStream>> targets;
        RangePlan plan(fourRecords(targets));
        std::vector<std::vector<ByteRange>> requests;
        for (;;) {
            const std::vector<ByteRange>& next = plan.Next(c.gap, c.ranges, c.bytes);
            if (next.empty())
                break;
            requests.push_back(next);
        }
        EXPECT_EQ(requests, c.requests) << c.name;
    }
}

// The bytes of a merged range reach each record exactly, the gap's bytes none; each record
// is announced once, in the block that brings its last byte.
TEST(RangePlanTest, RoutesOnlyEachRecordsOwnBytes) {
    std::string file(1100, '\0');
    for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 7 + 3);
    std::vector<std::unique_ptr<MemoryStream>> targets;
    uint64_t fed = 0;  // the answer's bytes so far, as a position in the file
    std::vector<std::pair<size_t, uint64_t>> announced;
    uint64_t counted = 0;  // what the speed display was told, piece by piece
    RangePlan plan(
        fourRecords(targets), [&](size_t i) { announced.emplace_back(i, fed); },
        [&](uint64_t bytes) { counted += bytes; });
    const std::vector<ByteRange>& ranges = plan.Next(1000, 1, 10000);
    ASSERT_EQ(ranges.size(), 1u);
    ASSERT_EQ(ranges[0], (ByteRange{100, 950}));
    RangePlan::Single single{&plan, 0};
    for (uint64_t at = 100; at < 1050; at += 13) {
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(13, 1050 - at));
        fed = at + n;
        ASSERT_TRUE(RangePlan::TakeSingle(file.data() + at, n, &single));
        EXPECT_EQ(counted, fed - 100);
    }
    ASSERT_EQ(announced.size(), plan.size());
    for (size_t i = 0; i < plan.size(); ++i) {
        const RangePlan::Record& r = plan.record(i);
        EXPECT_EQ(announced[i].first, i);
        EXPECT_GE(announced[i].second, r.pos + r.size) << i;
        EXPECT_LT(announced[i].second, r.pos + r.size + 13) << i;
    }
    for (size_t i = 0; i < plan.size(); ++i) {
        const RangePlan::Record& r = plan.record(i);
        EXPECT_TRUE(plan.Complete(i)) << i;
        ASSERT_EQ(targets[i]->tell(), r.size) << i;
        EXPECT_EQ(std::string(static_cast<const char*>(targets[i]->getData()), r.size),
                  file.substr(r.pos, r.size))
            << i;
    }
    EXPECT_EQ(plan.WireBytes(), 950u);
}

TEST(LinkProfileTest, MergesOnlyWhereTheRoundTripCostsMoreThanTheGap) {
    LinkProfile link;
    EXPECT_EQ(link.MergeGapBytes(), 0u);  // nothing measured yet
    link.Measure({0.0002, 0.001, 1000000});
    EXPECT_EQ(link.MergeGapBytes(), 0u);  // a local link
    link.Reset();
    link.Measure({0.08, 0.01, 100000});  // a busy server's 80 ms
    link.Measure({0.05, 0.01, 100000});  // the link's 50 ms; 10 MB/s
    link.Measure({0.07, 0.01, 100000});
    EXPECT_NEAR(static_cast<double>(link.MergeGapBytes()), 500000.0, 100.0);
}

// An address is tried by one caller at a time until it answered or refused.
TEST(LinkProfileTest, OneCallerTriesSeveralRangesAtATime) {
    LinkProfile link;
    const String a = u"http://a/", b = u"http://b/";
    using Asking = LinkProfile::Asking;
    EXPECT_EQ(link.HowToAsk(a), Asking::Several);
    EXPECT_EQ(link.HowToAsk(a), Asking::Single);  // the first is still trying
    EXPECT_EQ(link.HowToAsk(b), Asking::Several);
    link.RangesAnswered(a, RangesResult::Failed);  // tells nothing
    EXPECT_EQ(link.HowToAsk(a), Asking::Several);
    link.RangesAnswered(a, RangesResult::Refused);
    EXPECT_EQ(link.HowToAsk(a), Asking::Merged);
    link.RangesAnswered(b, RangesResult::Complete);
    EXPECT_EQ(link.HowToAsk(b), Asking::Several);
    EXPECT_EQ(link.HowToAsk(b), Asking::Several);
}
