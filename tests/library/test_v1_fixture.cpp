/*
 * Files of format version 1, written by version 0.2.0 of the library, keep
 * opening, reading and editing: tests/fixtures/v1.cfs (made as its README
 * says) is read whole against the content it was made with, then edited
 * (a section inserted, one removed, the comment changed) and read again.
 * An edit keeps the file at version 1.
 */
#include "cfs_test_support.h"
#include "v1_fixture_content.h"

using namespace cfstest;
using namespace v1fixture;

namespace {

// One section as the library should give it back. The size is not kept apart: it is bytes.size(),
// so clearing bytes is enough to describe an empty section. The descriptions in chans stay
// independent of it.
struct ExpectedSection {
    std::vector<unsigned char> bytes;
    uint16_t flags;
    DsChan chans[3];
    int16_t sweep;
    std::string label;
    double temp;
};

std::vector<ExpectedSection> fixtureSections() {
    std::vector<ExpectedSection> v;
    for (int s = 1; s <= 4; ++s) {
        const Section &d = kSections[s - 1];
        // The values follow the member order of ExpectedSection; the empty braces zero chans,
        // which the loop below then fills. Section numbers are 1-based here, so section s sits at
        // kSections[s - 1].
        ExpectedSection e{sectionBytes(s), d.flags, {}, d.sweep, d.label, d.temp};
        for (int c = 0; c < 3; ++c) {
            e.chans[c] = dsChan(s, c);
        }
        v.push_back(e);
    }
    return v;
}

// Gives the representation of a float, so that comparisons tell -0 from 0 and can match a NaN,
// which is unequal to itself under ==.
uint32_t bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

uint32_t formatVersion(const std::string &path) {
    // The version is the four bytes at offset 60, highest byte first: 00 00 00 01 gives 1. Each
    // goes through unsigned char, since a negative char would otherwise spread its sign over the
    // higher bits. A file shorter than 60 bytes makes substr throw.
    const std::string head = slurp(path).substr(60, 4);
    return (uint32_t{static_cast<unsigned char>(head[0])} << 24) |
           (uint32_t{static_cast<unsigned char>(head[1])} << 16) |
           (uint32_t{static_cast<unsigned char>(head[2])} << 8) |
           static_cast<unsigned char>(head[3]);
}

/* Elements of channel c gathered from a section's bytes. */
std::vector<unsigned char> gathered(const ExpectedSection &e, int c) {
    // Element widths by channel: an int16, an int32 and a double, matching types 2, 4 and 6 in
    // kChans.
    const int width = c == 0 ? 2 : c == 1 ? 4 : 8;
    std::vector<unsigned char> out;
    for (int32_t i = 0; i < e.chans[c].points; ++i) {
        // Spacing is the distance between element starts, not the width. Element 3 of channel 1 is
        // at 2 + 3 * 6 = 20 and takes bytes 20 to 23; byte 24 begins the next frame.
        const size_t at = static_cast<size_t>(e.chans[c].start) +
                          static_cast<size_t>(i) * kChans[c].spacing;
        out.insert(out.end(), e.bytes.begin() + static_cast<long>(at),
                   e.bytes.begin() + static_cast<long>(at) + width);
    }
    return out;
}

// Reads the whole file through the library and compares it with want, whose order is the section
// order. A failed ASSERT leaves this function alone, so the calling test still goes on with its
// later steps.
void expectFile(const std::string &path, const std::string &comment,
                const std::vector<ExpectedSection> &want) {
    const int16_t h = cfs().open(path.c_str(), 0, 0);
    ASSERT_GE(h, 0);
    Closer closer(h);
    char time[10], date[10], text[74];
    ASSERT_EQ(cfs().genInfo(h, time, date, text), 0);
    EXPECT_STREQ(time, kTime);
    EXPECT_STREQ(date, kDate);
    EXPECT_EQ(std::string(text), comment);
    int16_t channels, fileVars, dsVars, sections;
    ASSERT_EQ(cfs().fileInfo(h, &channels, &fileVars, &dsVars, &sections), 0);
    EXPECT_EQ(channels, 3);
    EXPECT_EQ(fileVars, 4);
    EXPECT_EQ(dsVars, 3);
    // Must be fatal: the section loop runs to the count the file reports and indexes want with it,
    // so a larger count would read past the vector.
    ASSERT_EQ(sections, static_cast<int16_t>(want.size()));
    for (int c = 0; c < 3; ++c) {
        char name[22], yUnits[10], xUnits[10];
        int8_t type, kind;
        int16_t spacing, other;
        ASSERT_EQ(cfs().getFileChan(h, c, name, yUnits, xUnits, &type, &kind, &spacing, &other), 0);
        EXPECT_STREQ(name, kChans[c].name);
        EXPECT_STREQ(yUnits, kChans[c].yUnits);
        EXPECT_STREQ(xUnits, kChans[c].xUnits);
        EXPECT_EQ(type, kChans[c].type);
        EXPECT_EQ(kind, kChans[c].kind);
        EXPECT_EQ(spacing, kChans[c].spacing);
        EXPECT_EQ(other, kChans[c].other);
    }
    // The same number picks the expected table and goes to varDesc: 0 for the four file variables,
    // 1 for the three section variables.
    for (int kind = 0; kind < 2; ++kind) {
        const Var *vars = kind == 0 ? kFileVars : kDsVars;
        for (int i = 0; i < (kind == 0 ? 4 : 3); ++i) {
            int16_t size;
            uint8_t type;
            char units[10], description[22];
            ASSERT_EQ(cfs().varDesc(h, i, kind, &size, &type, units, description), 0);
            EXPECT_STREQ(description, vars[i].description);
            EXPECT_STREQ(units, vars[i].units);
            EXPECT_EQ(type, vars[i].type);
            EXPECT_EQ(size, vars[i].size);
        }
    }
    // The starting values differ from the expected ones, so a call that reports success but stores
    // nothing still fails the comparison.
    int32_t stamp = 0;
    float gain = 0;
    char who[32] = "x";
    uint16_t count = 0;
    EXPECT_EQ(cfs().getVarVal(h, 0, 0, 0, &stamp), 0);
    EXPECT_EQ(cfs().getVarVal(h, 1, 0, 0, &gain), 0);
    EXPECT_EQ(cfs().getVarVal(h, 2, 0, 0, who), 0);
    EXPECT_EQ(cfs().getVarVal(h, 3, 0, 0, &count), 0);
    EXPECT_EQ(stamp, kStamp);
    EXPECT_EQ(gain, kGain);
    EXPECT_STREQ(who, kOperator);
    EXPECT_EQ(count, kCount);

    for (int32_t n = 1; n <= sections; ++n) {
        SCOPED_TRACE("section " + std::to_string(n));
        const ExpectedSection &e = want[static_cast<size_t>(n) - 1];
        EXPECT_EQ(cfs().dsSize(h, n), static_cast<int32_t>(e.bytes.size()));
        EXPECT_TRUE(readAll(h, n) == e.bytes);
        uint16_t flags = 0;
        ASSERT_EQ(cfs().dsFlags(h, n, 0, &flags), 0);
        EXPECT_EQ(flags, e.flags);
        for (int c = 0; c < 3; ++c) {
            int32_t start, points;
            float s[4];
            ASSERT_EQ(cfs().getDSChan(h, c, n, &start, &points, &s[0], &s[1], &s[2], &s[3]), 0);
            EXPECT_EQ(start, e.chans[c].start) << "channel " << c;
            EXPECT_EQ(points, e.chans[c].points) << "channel " << c;
            for (int i = 0; i < 4; ++i) {
                // Compared as bits for two reasons: section 4 has a NaN with a payload as the
                // first scale of channel 1, and the second scale of channel 0 is -1.25 * 0, which
                // is -0 and would equal 0 under ==.
                EXPECT_EQ(bits(s[i]), bits(e.chans[c].scales[i]))
                    << "channel " << c << " real " << i;
            }
            // This has to come before gathered(): the section appended in the edit test has no
            // bytes but still describes 50 points, and gathering those would read outside the
            // empty vector.
            if (e.bytes.empty()) {
                std::vector<unsigned char> buf(64);
                EXPECT_EQ(cfs().chanData(h, c, n, 0, 1, buf.data(), 64), 0); /* no element stored */
                clearError();
                continue;
            }
            /* The channel's elements, gathered from the frames by the library. */
            const std::vector<unsigned char> elems = gathered(e, c);
            const int width = c == 0 ? 2 : c == 1 ? 4 : 8;
            std::vector<unsigned char> got;
            // One call may return fewer elements than asked, so the loop goes on from where the
            // last one ended. Section 3 has 131100 doubles and the buffer holds 65536 / 8 = 8192,
            // which takes at least 17 calls.
            for (int32_t first = 0; first < points;) {
                std::vector<unsigned char> buf(65536);
                const int32_t k = cfs().chanData(h, c, n, first, points - first, buf.data(),
                                                 static_cast<int32_t>(buf.size()));
                // A return of 0 would leave first unchanged and the loop would never end, so this
                // stops it.
                ASSERT_GT(k, 0) << "channel " << c << " from " << first;
                // chanData counts elements, so the byte length is k * width.
                got.insert(got.end(), buf.begin(), buf.begin() + k * width);
                first += k;
            }
            EXPECT_TRUE(got == elems) << "elements of channel " << c;
        }
        int16_t sweep = 0;
        // Starts as "x" so that the empty label of section 2 has to be really written. The longest
        // label has 10 characters and fits with its terminator.
        char label[16] = "x";
        double temp = 0;
        EXPECT_EQ(cfs().getVarVal(h, 0, 1, n, &sweep), 0);
        EXPECT_EQ(cfs().getVarVal(h, 1, 1, n, label), 0);
        EXPECT_EQ(cfs().getVarVal(h, 2, 1, n, &temp), 0);
        EXPECT_EQ(sweep, e.sweep);
        EXPECT_EQ(std::string(label), e.label);
        // Section 2 stores -0.0, which == would accept as 0; comparing the eight bytes also checks
        // the sign.
        EXPECT_EQ(std::memcmp(&temp, &e.temp, 8), 0);
    }
    EXPECT_EQ(closer.close(), 0);
}

class V1Fixture : public ::testing::Test {
protected:
    // Each test works on its own copy, so edits never reach the shared fixture. If the version
    // check fails, the test body is not run.
    void SetUp() override {
        path_ = dir_.file("v1.cfs");
        spit(path_, slurp(CFS_FIXTURES "/v1.cfs"));
        ASSERT_EQ(formatVersion(path_), 1u);
    }
    TempDir dir_;
    std::string path_;
};

TEST_F(V1Fixture, ReadsAsWritten) {
    expectFile(path_, kComment, fixtureSections());
    /* Opening to edit and closing unchanged keeps every byte. */
    const std::string before = slurp(path_);
    const int16_t h = cfs().open(path_.c_str(), 1, 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(cfs().close(h), 0);
    EXPECT_TRUE(slurp(path_) == before);
}

TEST_F(V1Fixture, EditsAndStaysVersion1) {
    // want is changed below step by step as the file is. With A added and E empty, the sections go
    // from 1 2 3 4 to 1 A 2 3 4, then A 2 3 4, then A 2 3 4 E.
    std::vector<ExpectedSection> want = fixtureSections();
    /* A new section between the first two, with its own descriptions
     * (section 0 starts with those of the last section). */
    ExpectedSection added = want[3];
    // 50 frames of 6 bytes, then 20 doubles: 460 bytes in all, with the doubles starting at 300.
    added.bytes = distinctBytes(6 * 50 + 8 * 20, 77);
    added.flags = 0x0102;
    added.chans[0] = {0, 50, {3, 4, 5, 6}};
    // One point fewer than there are frames, so the two interleaved channels differ in length. The
    // last element starts at 2 + 48 * 6 = 290.
    added.chans[1] = {2, 49, {-1, 0, 1e-4f, 0}};
    added.chans[2] = {300, 20, {1, 0, 1, 0}};
    added.sweep = 4242;
    added.label = "added";
    added.temp = -273.15;
    {
        const int16_t h = cfs().open(path_.c_str(), 1, 0);
        ASSERT_GE(h, 0);
        ASSERT_EQ(writeAll(h, 0, 0, added.bytes), 0);
        for (int c = 0; c < 3; ++c) {
            const DsChan &k = added.chans[c];
            ASSERT_EQ(cfs().setDSChan(h, c, 0, k.start, k.points, k.scales[0], k.scales[1],
                                      k.scales[2], k.scales[3]),
                      0);
        }
        char label[16] = "added";
        ASSERT_EQ(cfs().setVarVal(h, 0, 1, 0, &added.sweep), 0);
        ASSERT_EQ(cfs().setVarVal(h, 1, 1, 0, label), 0);
        ASSERT_EQ(cfs().setVarVal(h, 2, 1, 0, &added.temp), 0);
        // Inserting comes before removing because both go by current section numbers. With section
        // 1 removed first, position 2 would lie after the old section 2.
        ASSERT_EQ(cfs().insertDS(h, 2, added.flags), 0);
        ASSERT_EQ(cfs().removeDS(h, 1), 0);
        ASSERT_EQ(cfs().setComment(h, "edited"), 0);
        ASSERT_EQ(cfs().commit(h), 0);
        /* After the commit, another section appended by size alone. */
        ASSERT_EQ(cfs().clearDS(h), 0);
        ASSERT_EQ(cfs().appendDS(h, 0, 9), 0);
        EXPECT_EQ(cfs().close(h), 0);
    }
    want.insert(want.begin() + 1, added);
    // Copied before the erase, which destroys the element; the search at the end still needs these
    // bytes.
    const std::vector<unsigned char> removed = want.front().bytes;
    want.erase(want.begin());
    ExpectedSection empty =
        added; /* section 0 went on with the descriptions of the one placed last */
    empty.bytes.clear();
    empty.flags = 9;
    want.push_back(empty);
    expectFile(path_, "edited", want);
    EXPECT_EQ(formatVersion(path_), 1u);
    // The 92 bytes of the removed section must be gone from the file itself, not just from its
    // list of sections. The search means something only because they are not empty: an empty
    // string is found at position 0.
    EXPECT_EQ(slurp(path_).find(std::string(removed.begin(), removed.end())), std::string::npos);
}

}  // namespace
