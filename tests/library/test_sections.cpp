/*
 * Data sections: writing the section being assembled and existing ones,
 * inserting, appending, clearing and removing, flags, and reading bytes
 * (operation 22) and channel elements (operation 20).
 */
#include "cfs_test_support.h"

using namespace cfstest;

namespace {

// Fixture that gives a test its own file in its own temporary directory. The open handle lives in
// h_, which the helpers and TearDown share, so a test that closes the file must store a new open
// handle there before it ends.
class Sections : public ::testing::Test {
protected:
    void SetUp() override {
        h_ = createBasic(dir_.file("s.cfs"));
        ASSERT_GE(h_, 0);
        clearError();
    }
    void TearDown() override { EXPECT_EQ(cfs().close(h_), 0); }
    // Section count as fileInfo reports it. It starts at -1, so a call that fails without storing
    // anything can't pass for a real count.
    int16_t sections() {
        int16_t c, f, d, s = -1;
        EXPECT_EQ(cfs().fileInfo(h_, &c, &f, &d, &s), 0);
        return s;
    }
    /* Inserts a section of n pattern bytes at position `at` (0: last). */
    void addSection(int32_t at, size_t n, unsigned seed, int32_t flags = 0) {
        ASSERT_EQ(writeAll(h_, 0, 0, pattern(n, seed)), 0);
        ASSERT_EQ(cfs().insertDS(h_, at, flags), 0);
    }
    TempDir dir_;
    int16_t h_ = -1;
};

TEST_F(Sections, WritesAnywhereInTheSectionBeingAssembledWithZeroGaps) {
    /* Pieces that start and end inside 1 MiB rows and cross their edges. */
    const int32_t mib = 1 << 20;
    const std::vector<unsigned char> a = pattern(70000, 1), b = pattern(5, 2),
                                     c = pattern(300000, 3);
    // The first write is far from offset 0 and leaves a gap before it. Of its 70000 bytes, 1000
    // land before the first 1 MiB edge and 69000 after it.
    ASSERT_EQ(writeAll(h_, 0, mib - 1000, a), 0);
    ASSERT_EQ(writeAll(h_, 0, 10, b), 0);
    // Starts 7 bytes before the third edge, so the section ends at 3145728 - 7 + 300000 = 3445721.
    ASSERT_EQ(writeAll(h_, 0, 3 * mib - 7, c), 0);
    EXPECT_EQ(cfs().dsSize(h_, 0), 3 * mib - 7 + 300000);
    /* Overwriting inside what was written changes only those bytes. */
    ASSERT_EQ(writeAll(h_, 0, mib - 2, b), 0);

    // Starts as zeros because the ranges that no write touched must read as zeros.
    std::vector<unsigned char> want(static_cast<size_t>(3 * mib - 7 + 300000), 0);
    std::copy(a.begin(), a.end(), want.begin() + (mib - 1000));
    std::copy(b.begin(), b.end(), want.begin() + 10);
    std::copy(c.begin(), c.end(), want.begin() + (3 * mib - 7));
    // Has to come last, as in the writes above: these five bytes overlap the first piece, two
    // before the edge and three after it.
    std::copy(b.begin(), b.end(), want.begin() + (mib - 2));
    EXPECT_EQ(readAll(h_, 0), want);
    ASSERT_EQ(cfs().insertDS(h_, 0, 0), 0);
    EXPECT_EQ(readAll(h_, 1), want);
    EXPECT_EQ(cfs().dsSize(h_, 0), 0);
}

TEST_F(Sections, WriteRefusals) {
    addSection(0, 100, 1);
    const unsigned char bytes[8] = {0};
    struct Case {
        const char *what;
        int32_t section, offset, bytes;
        const void *data;
        int16_t code;
    };
    // A bad section number gives -8, and a bad offset, count or pointer gives -10. Section 1 holds
    // 100 bytes, so 96 + 8 = 104 runs past its end. INT32_MAX - 4 + 8 doesn't fit in 32 bits, so
    // the end can't be checked with a plain int32_t sum.
    const Case cases[] = {
        {"negative section", -1, 0, 8, bytes, -8},
        {"section past the last", 2, 0, 8, bytes, -8},
        {"negative offset", 0, -1, 8, bytes, -10},
        {"negative count", 0, 0, -1, bytes, -10},
        {"no data", 0, 0, 8, nullptr, -10},
        {"past 2^31 - 1", 0, INT32_MAX - 4, 8, bytes, -10},
        {"past an existing section's end", 1, 96, 8, bytes, -10},
        {"starting past an existing section", 1, 101, 0, bytes, -10},
    };
    for (const Case &c : cases) {
        // Resets the error record so that the check below sees what this call left, not the
        // previous case.
        clearError();
        EXPECT_EQ(cfs().writeData(h_, c.section, c.offset, c.bytes, c.data), c.code) << c.what;
        EXPECT_RECORDED(h_, CFS_ORD_WRITE_DATA, c.code);
    }
    EXPECT_EQ(cfs().dsSize(h_, 0), 0);
    EXPECT_EQ(readAll(h_, 1), pattern(100, 1));
    /* Zero bytes is nothing to do, and so is not refused. */
    EXPECT_EQ(cfs().writeData(h_, 1, 100, 0, nullptr), 0);
    // A zero-byte write at 5000 must not grow the section, as the size check after it shows.
    EXPECT_EQ(cfs().writeData(h_, 0, 5000, 0, bytes), 0);
    EXPECT_EQ(cfs().dsSize(h_, 0), 0);
}

TEST_F(Sections, InsertPlacesAndRenumbers) {
    addSection(0, 10, 1, 1); /* [1] */
    addSection(0, 20, 2, 2); /* [1 2] */
    addSection(1, 30, 3, 3); /* [3 1 2] */
    addSection(3, 40, 4, 4); /* [3 1 4 2] */
    addSection(5, 50, 5, 5); /* [3 1 4 2 5]: n = count + 1 appends too */
    const unsigned order[] = {3, 1, 4, 2, 5};
    ASSERT_EQ(sections(), 5);
    // Size, bytes and flags all derive from the seed, so a section in the wrong place shows up in
    // each of them. Section 3, for example, must hold seed 4: 40 bytes with flags 4.
    for (int32_t n = 1; n <= 5; ++n) {
        unsigned seed = order[n - 1];
        EXPECT_EQ(readAll(h_, n), pattern(10 * seed, seed)) << n;
        uint16_t flags = 0;
        ASSERT_EQ(cfs().dsFlags(h_, n, 0, &flags), 0);
        EXPECT_EQ(flags, seed);
    }
    struct Case {
        int32_t section, flags;
        int16_t code;
    };
    // With five sections, position 6 would still append, so 7 is the first one refused. 65536 is
    // the first flags value that doesn't fit in 16 bits.
    for (const Case &c : {Case{-1, 0, -8}, Case{7, 0, -8}, Case{0, -1, -10}, Case{0, 65536, -10}}) {
        clearError();
        EXPECT_EQ(cfs().insertDS(h_, c.section, c.flags), c.code) << c.section << " " << c.flags;
        EXPECT_RECORDED(h_, CFS_ORD_INSERT_DS, c.code);
    }
    EXPECT_EQ(sections(), 5);
}

TEST_F(Sections, NextSectionKeepsDescriptionsAndValuesButNoBytes) {
    ASSERT_EQ(cfs().setDSChan(h_, 1, 0, 6, 12, 2, 3, 4, 5), 0);
    const int16_t sweep = -42;
    ASSERT_EQ(cfs().setVarVal(h_, 0, 1, 0, &sweep), 0);
    uint16_t flags = 9;
    // Sets flags 9 on the section being assembled. The insert below passes 0, and that must win
    // over the 9.
    ASSERT_EQ(cfs().dsFlags(h_, 0, 1, &flags), 0);
    addSection(0, 64, 1, 0);
    EXPECT_EQ(cfs().dsSize(h_, 0), 0);
    int32_t start, points;
    float ys, yo, xs, xo;
    ASSERT_EQ(cfs().getDSChan(h_, 1, 0, &start, &points, &ys, &yo, &xs, &xo), 0);
    EXPECT_EQ(start, 6);
    EXPECT_EQ(points, 12);
    EXPECT_EQ(xo, 5.0f);
    int16_t value = 0;
    ASSERT_EQ(cfs().getVarVal(h_, 0, 1, 0, &value), 0);
    EXPECT_EQ(value, -42);
    /* The section's flags are those that insert gave it. */
    ASSERT_EQ(cfs().dsFlags(h_, 1, 0, &flags), 0);
    EXPECT_EQ(flags, 0);
    /* Changing the new section leaves the inserted one as it was. */
    const int16_t other = 7;
    ASSERT_EQ(cfs().setVarVal(h_, 0, 1, 0, &other), 0);
    // Reads the same variable from section 1, which must still hold -42 although section 0 now
    // holds 7.
    ASSERT_EQ(cfs().getVarVal(h_, 0, 1, 1, &value), 0);
    EXPECT_EQ(value, -42);
}

TEST_F(Sections, AppendWithSizes) {
    ASSERT_EQ(writeAll(h_, 0, 0, pattern(100, 1)), 0);
    // Size 0 means the size as written, here 100 bytes, and not an empty section.
    ASSERT_EQ(cfs().appendDS(h_, 0, 3), 0); /* size as written */
    EXPECT_EQ(cfs().dsSize(h_, 1), 100);

    ASSERT_EQ(writeAll(h_, 0, 0, pattern(100, 2)), 0);
    ASSERT_EQ(cfs().appendDS(h_, (1 << 20) + 50, 0), 0); /* padded with zeros */
    std::vector<unsigned char> want = pattern(100, 2);
    want.resize((1 << 20) + 50, 0);
    EXPECT_EQ(readAll(h_, 2), want);

    /* Data written past the size is refused, not cut. */
    ASSERT_EQ(writeAll(h_, 0, 0, pattern(100, 3)), 0);
    // The section holds 100 bytes, so 99 is the largest size that would cut data.
    for (int32_t size : {99, 1, -1}) {
        clearError();
        EXPECT_EQ(cfs().appendDS(h_, size, 0), -10) << size;
        EXPECT_RECORDED(h_, CFS_ORD_APPEND_DS, -10);
    }
    EXPECT_EQ(cfs().appendDS(h_, 100, 65536), -10);
    EXPECT_EQ(sections(), 2);
    // A refused append leaves the bytes in section 0, so the next append can use them without
    // another write.
    EXPECT_EQ(readAll(h_, 0), pattern(100, 3));
    ASSERT_EQ(cfs().appendDS(h_, 100, 0xFFFF), 0);
    uint16_t flags = 0;
    ASSERT_EQ(cfs().dsFlags(h_, 3, 0, &flags), 0);
    EXPECT_EQ(flags, 0xFFFF);
    EXPECT_EQ(readAll(h_, 3), pattern(100, 3));
}

TEST_F(Sections, ClearEmptiesTheSectionBeingAssembledOnly) {
    addSection(0, 10, 1);
    ASSERT_EQ(cfs().setDSChan(h_, 0, 0, 2, 3, 1, 0, 1, 0), 0);
    // Two full 1 MiB rows of pattern, so bytes left over from before the clear would show in the
    // later read.
    ASSERT_EQ(writeAll(h_, 0, 0, pattern(2 << 20, 2)), 0);
    ASSERT_EQ(cfs().clearDS(h_), 0);
    EXPECT_EQ(cfs().dsSize(h_, 0), 0);
    EXPECT_EQ(readAll(h_, 1), pattern(10, 1));
    int32_t start, points;
    float ys, yo, xs, xo;
    ASSERT_EQ(cfs().getDSChan(h_, 0, 0, &start, &points, &ys, &yo, &xs, &xo), 0);
    // Clearing drops the bytes but keeps the channel description set above, with its 3 points.
    EXPECT_EQ(points, 3);
    /* Growing it again reads zeros, not the cleared bytes. */
    const unsigned char one = 1;
    ASSERT_EQ(cfs().writeData(h_, 0, 1000, 1, &one), 0);
    std::vector<unsigned char> want(1001, 0);
    want[1000] = 1;
    EXPECT_EQ(readAll(h_, 0), want);
}

TEST_F(Sections, RemoveRenumbers) {
    for (unsigned s = 1; s <= 4; ++s) {
        addSection(0, 10 * s, s, static_cast<int32_t>(s));
    }
    // Removing 2 leaves seeds 1, 3, 4 as sections 1 to 3, so removing 3 then takes seed 4 and
    // leaves 1 and 3.
    ASSERT_EQ(cfs().removeDS(h_, 2), 0);
    ASSERT_EQ(cfs().removeDS(h_, 3), 0); /* the one that was 4 */
    ASSERT_EQ(sections(), 2);
    EXPECT_EQ(readAll(h_, 1), pattern(10, 1));
    EXPECT_EQ(readAll(h_, 2), pattern(30, 3));
    // 0 is the section being assembled, which can't be removed, and 3 is now one past the last.
    for (int32_t n : {0, -1, 3}) {
        clearError();
        EXPECT_EQ(cfs().removeDS(h_, n), -8) << n;
        EXPECT_RECORDED(h_, CFS_ORD_REMOVE_DS, -8);
    }
    /* A section inserted after a removal gets its own bytes. */
    addSection(0, 5, 9);
    EXPECT_EQ(readAll(h_, 3), pattern(5, 9));
}

TEST_F(Sections, FlagsReadAndSet) {
    addSection(0, 4, 1, 0x0102);
    uint16_t flags = 0;
    ASSERT_EQ(cfs().dsFlags(h_, 1, 0, &flags), 0);
    EXPECT_EQ(flags, 0x0102);
    flags = 0xFFFF;
    ASSERT_EQ(cfs().dsFlags(h_, 1, 1, &flags), 0);
    // Zeroed so that the 0xFFFF checked below must come from the section and not from this
    // variable.
    flags = 0;
    /* Any setit but 1 reads. */
    ASSERT_EQ(cfs().dsFlags(h_, 1, 2, &flags), 0);
    EXPECT_EQ(flags, 0xFFFF);
    clearError();
    EXPECT_EQ(cfs().dsFlags(h_, 2, 0, &flags), -8);
    EXPECT_RECORDED(h_, CFS_ORD_DS_FLAGS, -8);
    EXPECT_EQ(cfs().dsFlags(h_, 1, 0, nullptr), -10);
    EXPECT_RECORDED(h_, CFS_ORD_DS_FLAGS, -10);
}

TEST_F(Sections, ReadDataCopiesExactlyOrRefusesWithoutWriting) {
    addSection(0, 3 << 20, 1);
    const std::vector<unsigned char> all = pattern(3 << 20, 1);
    // The 16 extra bytes of 0xEE are a guard: a read that copies more than 70000 bytes would
    // change them.
    std::vector<unsigned char> buf(70000 + 16, 0xEE);
    /* A piece across a 1 MiB row edge. */
    ASSERT_EQ(cfs().readData(h_, 1, (1 << 20) - 30000, 70000, buf.data()), 0);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 70000, all.begin() + ((1 << 20) - 30000)));
    EXPECT_EQ(std::count(buf.begin() + 70000, buf.end(), 0xEE), 16);

    struct Case {
        int32_t section, offset, bytes;
        int16_t code;
    };
    const int32_t size = 3 << 20;
    // The first case asks for 11 bytes where 10 remain. It must be refused whole, not shortened,
    // unlike chanData, which cuts a request to what is there.
    const Case cases[] = {{1, size - 10, 11, -10}, {1, -1, 10, -10}, {1, 0, -1, -10},
                          {1, size, 1, -10},       {2, 0, 1, -8},    {-1, 0, 1, -8}};
    for (const Case &c : cases) {
        std::fill(buf.begin(), buf.end(), 0xEE);
        clearError();
        EXPECT_EQ(cfs().readData(h_, c.section, c.offset, c.bytes, buf.data()), c.code)
            << c.section << " " << c.offset << " " << c.bytes;
        EXPECT_RECORDED(h_, CFS_ORD_READ_DATA, c.code);
        // The buffer must still be all 0xEE, which rules out a partial copy before the refusal.
        EXPECT_EQ(std::count(buf.begin(), buf.end(), 0xEE), static_cast<long>(buf.size()));
    }
    // Zero bytes exactly at the end is a valid read and needs no buffer, while one byte without a
    // buffer is refused.
    EXPECT_EQ(cfs().readData(h_, 1, size, 0, nullptr), 0);
    EXPECT_EQ(cfs().readData(h_, 1, 0, 1, nullptr), -10);
}

/* Three channels interleaved in records of 16 bytes: an int16, an int32 and
 * a double, each with its own start offset and point count. */
class Interleaved : public Sections {
protected:
    // More than the 32767 elements one chanData call can return, so reading a whole channel takes
    // several calls.
    static constexpr int kRecords = 50000;
    // Replaces the base SetUp without calling it, since these tests need three channels. The
    // inherited TearDown still closes h_.
    void SetUp() override {
        h_ = createBasic(dir_.file("i.cfs"), 3);
        ASSERT_GE(h_, 0);
        ASSERT_EQ(cfs().setFileChan(h_, 0, "a", "", "", 2, 0, 16, 0), 0);
        ASSERT_EQ(cfs().setFileChan(h_, 1, "b", "", "", 4, 0, 16, 0), 0);
        ASSERT_EQ(cfs().setFileChan(h_, 2, "c", "", "", 6, 0, 16, 0), 0);
        std::vector<unsigned char> bytes(static_cast<size_t>(kRecords) * 16);
        for (int r = 0; r < kRecords; ++r) {
            // The cast wraps once r reaches 20923, where 32769 becomes -32767. The tests compute
            // expected values with the same cast.
            int16_t a = static_cast<int16_t>(r * 3 - 30000);
            int32_t b = r * -1000;
            double c = r + 0.25;
            std::memcpy(&bytes[r * 16 + 0], &a, 2);
            std::memcpy(&bytes[r * 16 + 4], &b, 4);
            std::memcpy(&bytes[r * 16 + 8], &c, 8);
        }
        /* 32 leading bytes of header before the records. */
        ASSERT_EQ(writeAll(h_, 0, 32, bytes), 0);
        // Start offsets are the 32 header bytes plus the field's place in the record: 32, 36 and
        // 40. The spacing of 16 set above steps from one record to the next.
        ASSERT_EQ(cfs().setDSChan(h_, 0, 0, 32, kRecords, 1, 0, 1, 0), 0);
        ASSERT_EQ(cfs().setDSChan(h_, 1, 0, 36, kRecords - 10, 1, 0, 1, 0), 0);
        /* More points than the bytes hold: the bytes limit reading. */
        ASSERT_EQ(cfs().setDSChan(h_, 2, 0, 40, kRecords + 100, 1, 0, 1, 0), 0);
        ASSERT_EQ(cfs().insertDS(h_, 0, 0), 0);
        clearError();
    }
};

TEST_F(Interleaved, EachChannelReadsBackInPieces) {
    /* Pieces as the module asks for them: every piece but the last full. */
    std::vector<int16_t> a(kRecords);
    for (int first = 0; first < kRecords; first += 32767) {
        int count = std::min(32767, kRecords - first);
        // The area is the room in bytes from this piece to the end of the buffer, so it shrinks as
        // first advances.
        int32_t area = (kRecords - first) * 2;
        ASSERT_EQ(cfs().chanData(h_, 0, 1, first, count, a.data() + first, area), count);
    }
    /* Asked for kRecords elements, channel 1 gives its point count: the
     * piece that reaches past it is cut to what remains. */
    std::vector<int32_t> b(kRecords);
    int stored = 0;
    for (int first = 0; first < kRecords; first += 16383) {
        int count = std::min(16383, kRecords - first);
        int16_t got = cfs().chanData(h_, 1, 1, first, count, b.data() + first,
                                     (kRecords - first) * 4);
        // The last piece starts at 49149 and asks for 851 elements, but 49990 points leave 841.
        ASSERT_EQ(got, std::max(0, std::min(count, kRecords - 10 - first))) << first;
        stored += got;
    }
    EXPECT_EQ(stored, kRecords - 10);
    std::vector<double> c(kRecords);
    int got = 0;
    for (int first = 0; first < kRecords; first += 8191) {
        int count = std::min(8191, kRecords - first);
        ASSERT_EQ(cfs().chanData(h_, 2, 1, first, count, c.data() + first, (kRecords - first) * 8),
                  count);
        got += count;
    }
    for (int r = 0; r < kRecords; ++r) {
        ASSERT_EQ(a[r], static_cast<int16_t>(r * 3 - 30000)) << r;
        ASSERT_EQ(c[r], r + 0.25) << r;
        // The last ten elements of b were never stored, because channel 1 has ten points fewer
        // than there are records.
        if (r < kRecords - 10) {
            ASSERT_EQ(b[r], r * -1000) << r;
        }
    }
    EXPECT_EQ(got, kRecords);
}

TEST_F(Interleaved, StoresNoMoreThanCountPointsAreaOrBytesAllow) {
    struct Case {
        const char *what;
        int32_t channel, first, count, area;
        int16_t stored;
    };
    // Each case makes a different limit the smallest. An area of 9 bytes holds four int16 values,
    // 49990 points leave 3 from element 49987, and the section's bytes end two records after
    // 49998. The last case has room for 40000, but the int16_t result stops at 32767.
    const Case cases[] = {
        {"count", 0, 10, 5, 1000, 5},
        {"area in whole elements", 0, 10, 50, 9, 4},
        {"point count", 1, kRecords - 13, 100, 1000, 3},
        {"section bytes", 2, kRecords - 2, 100, 1000, 2},
        {"at most 32767 a call", 0, 0, 40000, 80000, 32767},
    };
    std::vector<unsigned char> buf(100000);
    for (const Case &c : cases) {
        std::fill(buf.begin(), buf.end(), 0xEE);
        EXPECT_EQ(cfs().chanData(h_, c.channel, 1, c.first, c.count, buf.data(), c.area), c.stored)
            << c.what;
        const int width = c.channel == 0 ? 2 : (c.channel == 1 ? 4 : 8);
        const size_t written = static_cast<size_t>(c.stored) * width;
        // Everything after the stored elements must be untouched, including a spare byte inside
        // the area, such as the ninth in the 9-byte case.
        EXPECT_EQ(std::count(buf.begin() + static_cast<long>(written), buf.end(), 0xEE),
                  static_cast<long>(buf.size() - written))
            << c.what;
    }
    double last;
    ASSERT_EQ(cfs().chanData(h_, 2, 1, kRecords - 1, 1, &last, 8), 1);
    EXPECT_EQ(last, kRecords - 1 + 0.25);
}

TEST_F(Interleaved, RefusalsStoreNothingAndRecordTheReason) {
    struct Case {
        const char *what;
        int32_t channel, section, first, count, area;
        bool nullBuffer;
        int16_t code;
    };
    // A refusal returns 0, the same as storing nothing, so the recorded code is what tells the
    // reasons apart. Section 0 is a valid number and gives -10 for having no bytes, while section
    // 2 doesn't exist and gives -8. An area of 7 is one byte short of a double.
    const Case cases[] = {
        {"channel -1", -1, 1, 0, 1, 8, false, -7},
        {"channel past the last", 3, 1, 0, 1, 8, false, -7},
        {"section past the last", 0, 2, 0, 1, 8, false, -8},
        {"section being assembled is empty", 0, 0, 0, 1, 8, false, -10},
        {"negative first element", 0, 1, -1, 1, 8, false, -10},
        {"first element past the points", 0, 1, kRecords, 1, 8, false, -10},
        {"negative count", 0, 1, 0, -1, 8, false, -10},
        {"area below one element", 2, 1, 0, 1, 7, false, -10},
        {"negative area", 0, 1, 0, 1, -2, false, -10},
        {"no buffer", 0, 1, 0, 1, 8, true, -10},
    };
    for (const Case &c : cases) {
        unsigned char buf[8];
        std::memset(buf, 0xEE, sizeof buf);
        clearError();
        EXPECT_EQ(cfs().chanData(h_, c.channel, c.section, c.first, c.count,
                                 c.nullBuffer ? nullptr : buf, c.area),
                  0)
            << c.what;
        EXPECT_RECORDED(h_, CFS_ORD_GET_CHAN_DATA, c.code);
        EXPECT_EQ(std::count(buf, buf + 8, 0xEE), 8) << c.what;
    }
}

TEST_F(Interleaved, ReadsBackAfterReopen) {
    ASSERT_EQ(cfs().close(h_), 0);
    // The new handle goes into h_ so that TearDown closes the reopened file.
    h_ = cfs().open(dir_.file("i.cfs").c_str(), 0, 0);
    ASSERT_GE(h_, 0);
    std::vector<int32_t> b(1000);
    // Starts mid-channel, so a correct result needs the start offset and spacing to have survived
    // in the file along with the bytes. The first value must be -20000000.
    ASSERT_EQ(cfs().chanData(h_, 1, 1, 20000, 1000, b.data(), 4000), 1000);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(b[i], (20000 + i) * -1000);
    }
}

}  // namespace
