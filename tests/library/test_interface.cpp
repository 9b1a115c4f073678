/*
 * The interface as a whole: the ordinal table, flag values, the error
 * report, handle validation in every operation, and what each file mode
 * allows.
 */
#include <functional>

#include "cfs_test_support.h"

using namespace cfstest;

namespace {

// The tests call the library through its table of ordinals and compare each answer with the error
// report, which keeps the first refusal until somebody takes it. Handle checks run a table of
// calls against handles that name no open file. The mode tests share makeSample, which builds a
// small file, and changes(), a list of edits that is run from top to bottom on one handle, so a
// later edit relies on the state the earlier ones left.
TEST(Export, AllTwentySixOrdinalsAndNothingElse) {
    int exported = 0;
    for (int ordinal = -2; ordinal <= 40; ++ordinal) {
        // Ordinals 2 to 28 are 27 numbers, and without 7 there are 26. The loop starts below 0 and
        // runs to 40 so that lookups outside the table are seen to give null.
        bool expected = ordinal >= 2 && ordinal <= 28 && ordinal != 7;
        EXPECT_EQ(cfs().lookup(ordinal) != nullptr, expected) << "ordinal " << ordinal;
        exported += cfs().lookup(ordinal) != nullptr;
    }
    EXPECT_EQ(exported, 26);
}

TEST(FlagValue, BitForEachFlagNumberAndZeroOutside) {
    for (int16_t n = 0; n <= 15; ++n) {
        // Flag 15 must come back as 32768, which a signed 16-bit result could not hold.
        EXPECT_EQ(cfs().flagValue(n), 1u << n);
    }
    clearError();
    for (int16_t n : {int16_t(-1), int16_t(16), int16_t(100), int16_t(INT16_MIN)}) {
        // The answer 0 is no error code, so the refusal can be seen only in the report.
        EXPECT_EQ(cfs().flagValue(n), 0) << n;
        EXPECT_RECORDED(-1, CFS_ORD_DS_FLAG_VALUE, -10);
    }
}

TEST(FileError, ReportsTheFirstRefusalOnceAndThenNothing) {
    clearError();
    // The 7s show that the three places are set to 0 even when there is nothing to report.
    int16_t h = 7, op = 7, err = 7;
    EXPECT_EQ(cfs().fileError(&h, &op, &err), 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(op, 0);
    EXPECT_EQ(err, 0);

    EXPECT_EQ(cfs().dsSize(40, 1), -5);
    // This second refusal is dropped, because the one for handle 40 has not been taken yet.
    EXPECT_EQ(cfs().commit(41), -5);
    EXPECT_RECORDED(40, CFS_ORD_GET_DS_SIZE, -5);
    EXPECT_EQ(takeError().result, 0);
    // Once the report has been taken, the same refusal is recorded.
    EXPECT_EQ(cfs().commit(41), -5);
    EXPECT_RECORDED(41, CFS_ORD_COMMIT_FILE, -5);

    /* As the module creates a file: a failed creation, then setting file
     * variable 0 with the result as the handle. The creation is reported. */
    const int32_t stamp = 1600;
    int16_t failed = cfs().create("", "", 1, 1, nullptr, nullptr, 0, 0);
    EXPECT_EQ(failed, -2);
    // The failed result -2 is used as a handle and refused with -5, yet the caller still learns
    // the real cause, since the first refusal stays.
    EXPECT_EQ(cfs().setVarVal(failed, 0, 0, 0, &stamp), -5);
    EXPECT_RECORDED(-1, CFS_ORD_CREATE_FILE, -2);

    /* Null places are skipped, and the report is still cleared. */
    EXPECT_EQ(cfs().readData(3, 1, 0, 0, nullptr), -5);
    // The answer 1 says that a refusal was waiting, even though no place was given to receive it.
    EXPECT_EQ(cfs().fileError(nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(takeError().result, 0);
}

/* Every operation that takes a handle refuses one that names no open file. */
TEST(Handles, EveryOperationRefusesAHandleOfNoOpenFile) {
    TempDir dir;
    // A closed handle is in range but free, which is a different case from a number that lies
    // outside the table.
    int16_t closed = createBasic(dir.file("closed.cfs"));
    ASSERT_GE(closed, 0);
    ASSERT_EQ(cfs().close(closed), 0);

    char t[10], d[10], c[74], name[22], yu[10], xu[10], units[10], desc[22];
    int16_t i16a, i16b, i16c, i16d;
    uint8_t type;
    int8_t i8a, i8b;
    int32_t i32a, i32b;
    float fa, fb, fc, fd;
    uint16_t flags = 0;
    unsigned char buf[16] = {0};
    int32_t value = 0;
    struct Op {
        int ordinal;
        std::function<int32_t(int32_t)> call;
    };
    // Create, open, flagValue and fileError take no handle and so are not listed. A new operation
    // on a handle needs a row here to be covered.
    const Op ops[] = {
        {3, [&](int32_t h) { return cfs().setFileChan(h, 0, "n", "y", "x", 2, 0, 2, 0); }},
        {4, [&](int32_t h) { return cfs().setDSChan(h, 0, 0, 0, 1, 1, 0, 1, 0); }},
        {5, [&](int32_t h) { return cfs().writeData(h, 0, 0, 4, buf); }},
        {6, [&](int32_t h) { return cfs().clearDS(h); }},
        {8, [&](int32_t h) { return cfs().insertDS(h, 0, 0); }},
        {9, [&](int32_t h) { return cfs().removeDS(h, 1); }},
        {10, [&](int32_t h) { return cfs().setComment(h, "c"); }},
        {11, [&](int32_t h) { return cfs().setVarVal(h, 0, 0, 0, &value); }},
        {12, [&](int32_t h) { return cfs().close(h); }},
        {14, [&](int32_t h) { return cfs().genInfo(h, t, d, c); }},
        {15, [&](int32_t h) { return cfs().fileInfo(h, &i16a, &i16b, &i16c, &i16d); }},
        {16, [&](int32_t h) { return cfs().varDesc(h, 0, 0, &i16a, &type, units, desc); }},
        {17, [&](int32_t h) { return cfs().getVarVal(h, 0, 0, 0, &value); }},
        {18,
         [&](int32_t h) {
             return cfs().getFileChan(h, 0, name, yu, xu, &i8a, &i8b, &i16a, &i16b);
         }},
        {19, [&](int32_t h) { return cfs().getDSChan(h, 0, 1, &i32a, &i32b, &fa, &fb, &fc, &fd); }},
        {20, [&](int32_t h) { return cfs().chanData(h, 0, 1, 0, 1, buf, sizeof buf); }},
        {21, [&](int32_t h) { return cfs().dsSize(h, 1); }},
        {22, [&](int32_t h) { return cfs().readData(h, 1, 0, 1, buf); }},
        {24, [&](int32_t h) { return cfs().dsFlags(h, 1, 0, &flags); }},
        {26, [&](int32_t h) { return cfs().commit(h); }},
        {27, [&](int32_t h) { return cfs().fileSize(h); }},
        {28, [&](int32_t h) { return cfs().appendDS(h, 0, 0); }},
    };
    for (const Op &op : ops) {
        // 65536 and INT32_MIN do not fit in 16 bits, so the handle has to be checked at its full
        // width.
        for (int32_t h : {int32_t(-1), int32_t(closed), int32_t(128), int32_t(65536), INT32_MIN}) {
            clearError();
            int32_t r = op.call(h);
            /* Operation 20 answers with a count: 0 stored. */
            EXPECT_EQ(r, op.ordinal == 20 ? 0 : -5) << "ordinal " << op.ordinal << " handle " << h;
            // The report holds the handle cut to 16 bits: 65536 and INT32_MIN both appear as 0.
            EXPECT_RECORDED(static_cast<int16_t>(h), op.ordinal, -5);
        }
    }
    // The reading operations were handed this buffer, and a refused call must leave it alone.
    EXPECT_EQ(std::memcmp(buf, std::vector<unsigned char>(16, 0).data(), 16), 0);
}

/* Two sections of 8 bytes, channel 0 over both. */
void makeSample(const std::string &path) {
    int16_t h = createBasic(path);
    // A failed assertion in a helper ends only the helper, so the caller goes on and fails at its
    // own open.
    ASSERT_GE(h, 0);
    ASSERT_EQ(cfs().setFileChan(h, 0, "ch0", "mV", "s", 2, 0, 2, 0), 0);
    for (int s = 0; s < 2; ++s) {
        ASSERT_EQ(writeAll(h, 0, 0, pattern(8, static_cast<unsigned>(s))), 0);
        // Four points of 2 bytes cover the section's 8 bytes exactly.
        ASSERT_EQ(cfs().setDSChan(h, 0, 0, 0, 4, 1, 0, 1, 0), 0);
        ASSERT_EQ(cfs().insertDS(h, 0, 0), 0);
    }
    ASSERT_EQ(cfs().close(h), 0);
}

struct Change {
    const char *what;
    int ordinal;
    /* A file opened to edit allows everything a file being written
     * allows, but a change of how stored bytes read. */
    bool allowedWhenEditing;
    // The ordinal above must be the one this call goes through, as the refusal is looked up under
    // it.
    std::function<int16_t(int16_t)> call;
};

const std::vector<Change> &changes() {
    // The calls capture nothing, so what they point to has to be static and outlive this function.
    static const int32_t value = 3;
    static const unsigned char bytes[4] = {1, 2, 3, 4};
    static uint16_t flags = 5;
    // The order matters. The second entry gives the channel the type and spacing it already has in
    // the sample, so editing allows it. Clear runs just before insert, which therefore places an
    // empty section. Insert comes before remove, so that section 2 still exists for the variable
    // and the flags: the sample's 2 sections become 3, then 2, and 3 again after the append.
    static const std::vector<Change> list = {
        {"file channel type", 3, false,
         [](int16_t h) { return cfs().setFileChan(h, 0, "n", "y", "x", 4, 0, 4, 0); }},
        {"file channel name", 3, true,
         [](int16_t h) { return cfs().setFileChan(h, 0, "n", "y", "x", 2, 0, 2, 0); }},
        {"section channel", 4, true,
         [](int16_t h) { return cfs().setDSChan(h, 0, 1, 2, 3, 2, 0, 1, 0); }},
        {"write into section", 5, true,
         [](int16_t h) { return cfs().writeData(h, 1, 2, 4, bytes); }},
        {"write section 0", 5, true, [](int16_t h) { return cfs().writeData(h, 0, 0, 4, bytes); }},
        {"clear", 6, true, [](int16_t h) { return cfs().clearDS(h); }},
        {"insert", 8, true, [](int16_t h) { return cfs().insertDS(h, 0, 0); }},
        {"remove", 9, true, [](int16_t h) { return cfs().removeDS(h, 1); }},
        {"comment", 10, true, [](int16_t h) { return cfs().setComment(h, "edited"); }},
        {"file variable", 11, true, [](int16_t h) { return cfs().setVarVal(h, 1, 0, 0, &value); }},
        {"section variable", 11, true,
         [](int16_t h) { return cfs().setVarVal(h, 0, 1, 2, &value); }},
        {"flags", 24, true, [](int16_t h) { return cfs().dsFlags(h, 2, 1, &flags); }},
        {"append", 28, true, [](int16_t h) { return cfs().appendDS(h, 0, 0); }},
    };
    return list;
}

TEST(Modes, ReadOnlyRefusesEveryChangeAndLeavesTheFileAlone) {
    TempDir dir;
    const std::string path = dir.file("ro.cfs");
    makeSample(path);
    const std::string before = slurp(path);
    int16_t h = cfs().open(path.c_str(), 0, 0);
    ASSERT_GE(h, 0);
    for (const Change &c : changes()) {
        clearError();
        EXPECT_EQ(c.call(h), -6) << c.what;
        EXPECT_RECORDED(h, c.ordinal, -6);
    }
    // Commit changes nothing, so a reader may call it and gets 0, not -6.
    EXPECT_EQ(cfs().commit(h), 0);
    EXPECT_EQ(cfs().close(h), 0);
    // The whole file is compared byte by byte, which would also catch a write that none of the
    // refused calls admitted to. Using a plain truth check keeps the raw bytes out of a failure
    // message.
    EXPECT_TRUE(slurp(path) == before);
}

TEST(Modes, EditingAllowsWhatWritingAllowsButReinterpretingStoredBytes) {
    TempDir dir;
    const std::string path = dir.file("edit.cfs");
    makeSample(path);
    int16_t h = cfs().open(path.c_str(), 1, 0);
    ASSERT_GE(h, 0);
    for (const Change &c : changes()) {
        clearError();
        int16_t r = c.call(h);
        // The one entry marked false gives channel 0 another type and spacing, under which the
        // bytes already stored would read as different numbers.
        if (c.allowedWhenEditing) {
            EXPECT_EQ(r, 0) << c.what;
        } else {
            EXPECT_EQ(r, -6) << c.what;
            EXPECT_RECORDED(h, c.ordinal, -6);
        }
    }
    /* Two sections, one inserted, one removed, one appended. */
    int16_t channels, fileVars, dsVars, sections;
    ASSERT_EQ(cfs().fileInfo(h, &channels, &fileVars, &dsVars, &sections), 0);
    EXPECT_EQ(sections, 3);
    // The append emptied section 0, and in a file opened to edit it answers with size 0 instead of
    // being refused.
    EXPECT_EQ(cfs().dsSize(h, 0), 0);
    EXPECT_EQ(cfs().close(h), 0);
}

TEST(Modes, WritingAllowsEveryChange) {
    TempDir dir;
    const std::string path = dir.file("w.cfs");
    int16_t h = createBasic(path);
    ASSERT_GE(h, 0);
    /* Two sections so that removing one still leaves section 2 for the rest. */
    for (int s = 0; s < 3; ++s) {
        ASSERT_EQ(writeAll(h, 0, 0, pattern(8, 1)), 0);
        ASSERT_EQ(cfs().insertDS(h, 0, 0), 0);
    }
    for (const Change &c : changes()) {
        // Here the change of the channel's type passes too, which is the one difference from
        // editing.
        EXPECT_EQ(c.call(h), 0) << c.what;
    }
    EXPECT_EQ(cfs().close(h), 0);
}

}  // namespace
