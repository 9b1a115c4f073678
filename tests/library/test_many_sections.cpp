/*
 * Operations 101-104: a run of sections' sizes and flags, one channel's
 * descriptions, one variable's values and one channel's elements in one
 * call. Each answers what operations 21, 24, 19, 17 and 20 give one
 * section at a time, writes nothing past the run it was asked for, and
 * refuses what those refuse.
 */
#include <sqlite3.h>

#include "cfs_test_support.h"

using namespace cfstest;

namespace {

/* path becomes a copy of the file `original` changed by the statements sql. */
void alter(const std::string &path, const std::string &original, const char *sql) {
    // Each call starts again from the original bytes, so the damage of one case does not carry
    // over into the next.
    spit(path, original);
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    // The message belongs to the connection and is gone once it closes, so it is copied first. The
    // check comes after the close, as a failed one returns from here and would leave the file
    // open.
    const std::string why = sqlite3_errmsg(db);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << why;
}

// The lookup happens at each use, which is why calls read getSections()(...): the first pair of
// brackets fetches the function and the second calls it.
const auto getSections = [] {
    return reinterpret_cast<CfsGetSectionsFn>(cfs().lookup(CFS_ORD_GET_SECTIONS));
};
const auto getChan = [] {
    return reinterpret_cast<CfsGetSectionsChanFn>(cfs().lookup(CFS_ORD_GET_SECTIONS_CHAN));
};
const auto getVar = [] {
    return reinterpret_cast<CfsGetSectionsVarFn>(cfs().lookup(CFS_ORD_GET_SECTIONS_VAR));
};
const auto getData = [] {
    return reinterpret_cast<CfsGetSectionsDataFn>(cfs().lookup(CFS_ORD_GET_SECTIONS_DATA));
};

/* Elements of channel c (of `width` bytes) in section n as operation 20
 * gives them, or its answer when it does not give all of them. */
std::vector<unsigned char> oneSection(int16_t h, int c, int32_t n, int32_t from, int32_t count,
                                      int width, int16_t *answer) {
    // The extra byte keeps the buffer from being empty when count is 0, and it is cut off again
    // before the return.
    std::vector<unsigned char> buf(static_cast<size_t>(count * width) + 1, 0);
    *answer = cfs().chanData(h, c, n, from, count, buf.data(), count * width);
    buf.resize(static_cast<size_t>(count * width));
    return buf;
}

constexpr int kSections = 6;

// Builds one file of six sections that the tests read, with two channels and three section
// variables whose values differ by section, except that section 4 repeats section 3. Section s
// holds 40 * s bytes, of which channel 0 covers 2 * s elements of 2 bytes from byte s, and channel
// 1 covers s elements of 4 bytes from byte 0. The file is open only to read, so a test that needs
// damaged data closes it and works on an altered copy.
class ManySections : public ::testing::Test {
protected:
    void SetUp() override {
        // A missing operation is caught here, before a test would call through a null pointer.
        ASSERT_NE(getSections(), nullptr);
        ASSERT_NE(getChan(), nullptr);
        ASSERT_NE(getVar(), nullptr);
        path_ = dir_.file("many.cfs");
        // The three kinds of value differ in width: 2 bytes, 8 bytes, and a text of up to 6 bytes
        // that needs a seventh for its terminator.
        CfsVarDesc ds[3] = {varDesc("Sweep", 2, "", 0), varDesc("Temp", 6, "C", 0),
                            varDesc("Note", 7, "", 6)};
        const int16_t w = cfs().create(path_.c_str(), "many", 0, 2, nullptr, ds, 0, 3);
        ASSERT_GE(w, 0);
        ASSERT_EQ(cfs().setFileChan(w, 1, "b", "", "", 4, 0, 4, 0), 0);
        // The texts include an empty one, one that fills all 6 bytes, and one whose accented
        // letters take 2 bytes each, 5 in all.
        const char *notes[kSections] = {"", "a", "abcdef", "xyz", "", "\xc3\xa9t\xc3\xa9"};
        for (int s = 1; s <= kSections; ++s) {
            ASSERT_EQ(writeAll(w, 0, 0, pattern(static_cast<size_t>(40 * s), s)), 0);
            if (s != 4) { /* section 4 keeps the descriptions and values of section 3 */
                ASSERT_EQ(cfs().setDSChan(w, 0, 0, s, 2 * s, 0.5f * s, -1.0f * s, 1e-4f, 0), 0);
                // The offset is negative zero, which equals 0 as a number but has other bits, so
                // the bytewise comparisons below can tell whether it was kept.
                ASSERT_EQ(cfs().setDSChan(w, 1, 0, 0, s, 1, 0, 2e-4f * s, -0.0f), 0);
                const int16_t sweep = static_cast<int16_t>(-1000 * s);
                const double temp = 20 + 0.25 * s;
                ASSERT_EQ(cfs().setVarVal(w, 0, 1, 0, &sweep), 0);
                ASSERT_EQ(cfs().setVarVal(w, 1, 1, 0, &temp), 0);
                ASSERT_EQ(cfs().setVarVal(w, 2, 1, 0, notes[s - 1]), 0);
            }
            // Flags run from 0x1111 for section 1 to 0x6666 for section 6, so a value from a
            // neighbouring section would not match.
            ASSERT_EQ(cfs().insertDS(w, 0, static_cast<int32_t>(0x1111u * s) & 0xFFFF), 0);
        }
        ASSERT_EQ(cfs().close(w), 0);
        h_ = cfs().open(path_.c_str(), 0, 0);
        ASSERT_GE(h_, 0);
        // Only refusals made by the test itself should be in the report.
        clearError();
    }
    void TearDown() override {
        if (h_ >= 0) {
            EXPECT_EQ(cfs().close(h_), 0);
        }
    }
    TempDir dir_;
    std::string path_;
    // A test that closes the file itself sets this to -1, and TearDown then leaves it alone.
    int16_t h_ = -1;
};

TEST_F(ManySections, AnswerAsTheOneSectionOperations) {
    // The runs are the whole file, a part from the middle, the last section alone, and an empty
    // run, for which even the first entry must stay untouched.
    for (const auto &[first, count] : {std::pair{1, kSections}, {2, 3}, {kSections, 1}, {4, 0}}) {
        SCOPED_TRACE("sections " + std::to_string(first) + " + " + std::to_string(count));
        // The arrays have room for one section more than the file holds, and the fill values in
        // the entry after the run show whether something was written too far.
        std::vector<int32_t> sizes(kSections + 1, -77), starts(kSections + 1, -77),
            points(kSections + 1, -77);
        std::vector<uint16_t> flags(kSections + 1, 0xABCD);
        // A section takes four floats in the order getDSChan gives them, so section k of the run
        // starts at index 4 * k.
        std::vector<float> scales(4 * (kSections + 1), -77.0f);
        std::vector<int16_t> sweeps(kSections + 1, 77);
        std::vector<double> temps(kSections + 1, 77.0);
        std::vector<char> notes(8 * (kSections + 1), '#');
        ASSERT_EQ(getSections()(h_, first, count, sizes.data(), flags.data()), 0);
        for (int c = 0; c < 2; ++c) {
            ASSERT_EQ(getChan()(h_, c, first, count, starts.data(), points.data(), scales.data()),
                      0);
            for (int k = 0; k < count; ++k) {
                int32_t start, n;
                float s[4];
                ASSERT_EQ(cfs().getDSChan(h_, c, first + k, &start, &n, &s[0], &s[1], &s[2], &s[3]),
                          0);
                EXPECT_EQ(starts[k], start);
                EXPECT_EQ(points[k], n);
                // Comparing bytes and not numbers also tells -0.0 from 0.0, as channel 1's offset
                // requires.
                EXPECT_EQ(std::memcmp(&scales[4 * static_cast<size_t>(k)], s, sizeof s), 0);
            }
            EXPECT_EQ(starts[count], -77);
            EXPECT_EQ(points[count], -77);
            EXPECT_EQ(scales[4 * static_cast<size_t>(count)], -77.0f);
        }
        // The last argument is the distance in bytes from one section's value to the next. For the
        // numbers it is their own width, and for the texts 8, enough for 6 bytes and the
        // terminator.
        ASSERT_EQ(getVar()(h_, 0, first, count, sweeps.data(), 2), 0);
        ASSERT_EQ(getVar()(h_, 1, first, count, temps.data(), 8), 0);
        ASSERT_EQ(getVar()(h_, 2, first, count, notes.data(), 8), 0);
        for (int k = 0; k < count; ++k) {
            const int32_t n = first + k;
            EXPECT_EQ(sizes[k], cfs().dsSize(h_, n));
            uint16_t f;
            ASSERT_EQ(cfs().dsFlags(h_, n, 0, &f), 0);
            EXPECT_EQ(flags[k], f);
            int16_t sweep;
            double temp;
            char note[CFS_VAR_VALUE_AREA];
            ASSERT_EQ(cfs().getVarVal(h_, 0, 1, n, &sweep), 0);
            ASSERT_EQ(cfs().getVarVal(h_, 1, 1, n, &temp), 0);
            ASSERT_EQ(cfs().getVarVal(h_, 2, 1, n, note), 0);
            EXPECT_EQ(sweeps[k], sweep);
            EXPECT_EQ(temps[k], temp);
            EXPECT_STREQ(&notes[8 * static_cast<size_t>(k)], note);
        }
        // Index count is the first entry after the run, whose fill value must still be there.
        EXPECT_EQ(sizes[count], -77);
        EXPECT_EQ(flags[count], 0xABCD);
        EXPECT_EQ(sweeps[count], 77);
        EXPECT_EQ(temps[count], 77.0);
        EXPECT_EQ(notes[8 * static_cast<size_t>(count)], '#');
    }
}

/* The channel rows that the checks of one run read are kept for operation
 * 102 of a file opened to read; 102 over a run that they cover in part, in
 * whole or not at all answers what one section at a time answers. */
TEST_F(ManySections, ChannelRowsKeptByOneRunServeTheNextAsOneAtATime) {
    // In turn, the checked run covers part of the one asked for, covers it whole, and twice has no
    // section in common with it. Sections 2 to 4 against 1 to 6, for example, leave 1, 5 and 6 to
    // be read afresh.
    const std::pair<int, int> runs[][2] = {
        {{2, 3}, {1, kSections}}, {{2, 4}, {3, 2}}, {{4, 3}, {1, 3}}, {{1, 2}, {5, 2}}};
    for (const auto &[checked, asked] : runs) {
        SCOPED_TRACE("101 over " + std::to_string(checked.first) + " + " +
                     std::to_string(checked.second) + ", 102 over " + std::to_string(asked.first) +
                     " + " + std::to_string(asked.second));
        // Reopening drops the rows kept for the previous pair, which would otherwise widen what
        // counts as already checked.
        ASSERT_EQ(cfs().close(h_), 0);
        h_ = cfs().open(path_.c_str(), 0, 0);
        ASSERT_GE(h_, 0);
        std::vector<int32_t> sizes(kSections);
        std::vector<uint16_t> flags(kSections);
        // This call is made for its side effect of checking the sections and keeping their channel
        // rows.
        ASSERT_EQ(getSections()(h_, checked.first, checked.second, sizes.data(), flags.data()), 0);
        for (int c = 0; c < 2; ++c) {
            std::vector<int32_t> starts(kSections, -77), points(kSections, -77);
            std::vector<float> scales(4 * kSections, -77.0f);
            ASSERT_EQ(getChan()(h_, c, asked.first, asked.second, starts.data(), points.data(),
                                scales.data()),
                      0);
            for (int k = 0; k < asked.second; ++k) {
                int32_t start, n;
                float one[4];
                ASSERT_EQ(cfs().getDSChan(h_, c, asked.first + k, &start, &n, &one[0], &one[1],
                                          &one[2], &one[3]),
                          0);
                // The single reads run on the same handle after the run, so they also show that
                // the kept rows did not change later answers.
                EXPECT_EQ(starts[k], start) << "channel " << c << " section " << asked.first + k;
                EXPECT_EQ(points[k], n) << "channel " << c << " section " << asked.first + k;
                EXPECT_EQ(std::memcmp(&scales[4 * static_cast<size_t>(k)], one, sizeof one), 0);
            }
        }
    }
}

/* Reads of a channel's data after operation 102 (which the library keeps
 * what it read for) give what they give without it, for that channel,
 * another one, and sections outside the run. */
/* A run of sections is checked at once; what it finds for each section,
 * and which failure it reports first, is what checking the sections one
 * at a time finds, with the damage in the middle of the run. */
TEST_F(ManySections, DamageInTheRunIsFoundAsOneAtATime) {
    ASSERT_EQ(cfs().close(h_), 0);
    // This tells TearDown that there is no handle left to close.
    h_ = -1;
    const std::string original = slurp(path_);
    struct Case {
        const char *what;
        const char *sql;
        // This is the first section that fails, which need not be the only one damaged.
        int firstBad; /* 0: none */
        int16_t code;
    };
// Section numbers and row ids are different things, so the statements find the id through the
// number. The macro pastes the number into the SQL text as a string.
#define ID(n) "(SELECT id FROM section WHERE number = " #n ")"
    // A sum that is missing, misplaced, of the wrong kind or at odds with its rows gives -12,
    // while a section whose own record cannot be valid gives -3. The intact case runs a statement
    // that changes nothing, to show that the copying does no harm.
    const Case cases[] = {
        {"intact", "SELECT 1", 0, 0},
        {"descriptions' sum",
         "UPDATE checksum SET sum = sum + 1 WHERE part = -1 AND owner = " ID(3), 3, -12},
        {"a row's sum missing", "DELETE FROM checksum WHERE part = 0 AND owner = " ID(3), 3, -12},
        {"a row's sum out of place",
         "UPDATE checksum SET part = 7 WHERE part = 0 AND owner = " ID(4), 4, -12},
        {"a sum not an integer", "UPDATE checksum SET sum = 'x' WHERE part = 0 AND owner = " ID(3),
         3, -12},
        {"a channel row changed",
         "UPDATE section_channel SET points = points + 1 WHERE chan = 1 AND "
         "section_id = " ID(4),
         4, -12},
        {"a channel row added",
         "INSERT INTO section_channel SELECT id, 2, 0, 0, 0, 0, 0, 0 FROM section "
         "WHERE number = 3",
         3, -12},
        {"a value changed",
         "UPDATE var_value SET value = x'0000' WHERE var_no = 0 AND owner = " ID(5), 5, -12},
        {"a value removed", "DELETE FROM var_value WHERE var_no = 2 AND owner = " ID(3), 3, -12},
        {"a section's row changed", "UPDATE section SET flags = flags + 1 WHERE number = 4", 4,
         -12},
        /* Rows of owners that are no section's, between those of the run. */
        {"rows of owners between sections",
         "INSERT INTO var_value VALUES(" ID(3) " + 0.5, 0, x'0000');"
                                               "INSERT INTO section_channel VALUES(" ID(
                                                   3) " + 0.5, 0, 0, 0, 0, 0, 0, 0);"
                                                      "INSERT INTO checksum VALUES(" ID(
                                                          3) " + 0.5, 0, 0)",
         0, 0},
        /* The run's records end at a damaged one; the sums before it are
         * still reported first. */
        {"a record damaged after a damaged sum",
         "UPDATE section SET size = -1 WHERE number = 5;"
         "UPDATE checksum SET sum = sum + 1 WHERE part = -1 AND owner = " ID(2),
         2, -12},
        {"a record damaged", "UPDATE section SET size = -1 WHERE number = 4", 4, -3},
    };
#undef ID
    const std::string path = dir_.file("altered.cfs");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A failed assertion inside alter ends only alter, so this wrapper is needed to stop the
        // test as well.
        ASSERT_NO_FATAL_FAILURE(alter(path, original, c.sql));
        /* One at a time: operation 24 checks each section's sums. */
        std::vector<int16_t> each(kSections + 1, 0);
        int16_t h = cfs().open(path.c_str(), 0, 0);
        ASSERT_GE(h, 0);
        uint16_t flag;
        for (int n = 1; n <= kSections; ++n) {
            each[static_cast<size_t>(n)] = cfs().dsFlags(h, n, 0, &flag);
        }
        ASSERT_EQ(cfs().close(h), 0);
        // The search starts at entry 1, so the distance from the beginning is the section number.
        // With entries 0, 0, 0, -12 it gives 3.
        const auto bad = std::find_if(each.begin() + 1, each.end(),
                                      [](int16_t r) { return r != 0; });
        // Before the runs are judged, this makes sure that the damage shows where the table says
        // and with its code. Otherwise both ways of reading could agree on nothing being wrong.
        ASSERT_EQ(bad == each.end() ? 0 : bad - each.begin(), c.firstBad);
        ASSERT_EQ(bad == each.end() ? 0 : *bad, c.code);
        /* Each of the run operations, on a file just opened, reports that
         * failure, and leaves every section answering as before. */
        std::vector<int32_t> ints(kSections), more(kSections);
        std::vector<uint16_t> flags(kSections);
        std::vector<float> scales(4 * kSections);
        std::vector<int16_t> sweeps(kSections);
        // These are operations 101, 102 and 103, in that order, each over all six sections.
        // Operation 102 asks for channel 1.
        const std::function<int16_t(int16_t)> runs[] = {
            [&](int16_t f) { return getSections()(f, 1, kSections, ints.data(), flags.data()); },
            [&](int16_t f) {
                return getChan()(f, 1, 1, kSections, ints.data(), more.data(), scales.data());
            },
            [&](int16_t f) { return getVar()(f, 0, 1, kSections, sweeps.data(), 2); },
        };
        for (size_t r = 0; r < 3; ++r) {
            SCOPED_TRACE("operation " + std::to_string(101 + r));
            // A new handle for each operation keeps it from leaning on checks that another one
            // already made.
            h = cfs().open(path.c_str(), 0, 0);
            ASSERT_GE(h, 0);
            EXPECT_EQ(runs[r](h), c.code);
            for (int n = 1; n <= kSections; ++n) {
                // A failed run must not spoil the sound sections or let the damaged ones pass, so
                // the answers from before the run are expected again.
                EXPECT_EQ(cfs().dsFlags(h, n, 0, &flag), each[static_cast<size_t>(n)]) << n;
            }
            EXPECT_EQ(cfs().close(h), 0);
        }
    }
}

/* Operations 102 and 103 on a file opened to read step over a run's rows;
 * what each writes for the sections before a failure, and the failure,
 * are what operations 19 and 17 give one section at a time. */
TEST_F(ManySections, RunRowsAnswerAsOneAtATime) {
    ASSERT_EQ(cfs().close(h_), 0);
    h_ = -1;
    const std::string original = slurp(path_);
#define ID(n) "(SELECT id FROM section WHERE number = " #n ")"
    // In the last case ids are whole numbers, so an owner of section 3's id plus 0.5 sorts right
    // behind it. Such rows lie in the path of a walk in id order and must be skipped without being
    // given to a section.
    const std::pair<const char *, const char *> cases[] = {
        {"intact", "SELECT 1"},
        {"a value removed", "DELETE FROM var_value WHERE owner = " ID(3)},
        {"a channel row removed", "DELETE FROM section_channel WHERE section_id = " ID(4)},
        {"a record damaged", "UPDATE section SET size = -1 WHERE number = 5"},
        {"rows of owners between sections",
         "INSERT INTO var_value SELECT " ID(
             3) " + 0.5, var_no, value FROM var_value WHERE "
                "owner = " ID(4) "; INSERT INTO section_channel SELECT " ID(
                    3) " + 0.5, chan, 1, 2, 3, 4, 5, 6 FROM section_channel WHERE section_id = " ID(4)},
    };
#undef ID
    const std::string path = dir_.file("altered.cfs");
    for (const auto &[what, sql] : cases) {
        SCOPED_TRACE(what);
        ASSERT_NO_FATAL_FAILURE(alter(path, original, sql));
        for (int c = 0; c < 2; ++c) {
            std::vector<int32_t> starts(kSections, -77), points(kSections, -77);
            std::vector<float> scales(4 * kSections, -77.0f);
            // The run and the single reads each get a handle of their own, so neither profits from
            // rows the other has read.
            int16_t h = cfs().open(path.c_str(), 0, 0);
            ASSERT_GE(h, 0);
            const int16_t run = getChan()(h, c, 1, kSections, starts.data(), points.data(),
                                          scales.data());
            ASSERT_EQ(cfs().close(h), 0);
            h = cfs().open(path.c_str(), 0, 0);
            ASSERT_GE(h, 0);
            int16_t each = 0;
            // The loop stops at the first failure, leaving its code in each, just as a run is
            // expected to do.
            for (int k = 0; k < kSections && each == 0; ++k) {
                int32_t start, n;
                float s[4];
                each = cfs().getDSChan(h, c, k + 1, &start, &n, &s[0], &s[1], &s[2], &s[3]);
                if (each == 0) {
                    // Sections before the failure must have been filled in by the run even though
                    // it ended in an error.
                    EXPECT_EQ(starts[k], start) << "channel " << c << " section " << k + 1;
                    EXPECT_EQ(points[k], n) << "channel " << c << " section " << k + 1;
                    EXPECT_EQ(std::memcmp(&scales[4 * static_cast<size_t>(k)], s, sizeof s), 0);
                }
            }
            // If nothing failed both are 0, and if something did, both must carry the same code.
            EXPECT_EQ(run, each) << "channel " << c;
            ASSERT_EQ(cfs().close(h), 0);
        }
        for (int v = 0; v < 3; ++v) {
            // One stride serves all three variables, as 8 bytes hold the int16, the double, and
            // the longest text with its terminator.
            constexpr int32_t kStride = 8;
            std::vector<char> values(kStride * kSections, '#');
            int16_t h = cfs().open(path.c_str(), 0, 0);
            ASSERT_GE(h, 0);
            const int16_t run = getVar()(h, v, 1, kSections, values.data(), kStride);
            ASSERT_EQ(cfs().close(h), 0);
            h = cfs().open(path.c_str(), 0, 0);
            ASSERT_GE(h, 0);
            int16_t each = 0;
            for (int k = 0; k < kSections && each == 0; ++k) {
                char one[CFS_VAR_VALUE_AREA];
                each = cfs().getVarVal(h, v, 1, k + 1, one);
                // Only the bytes that belong to the value are compared. For a text that includes
                // the terminator, and what lies behind it within the stride is left open.
                const size_t width = v == 0 ? 2 : v == 1 ? 8 : std::strlen(one) + 1;
                if (each == 0) {
                    EXPECT_EQ(std::memcmp(&values[kStride * static_cast<size_t>(k)], one, width), 0)
                        << "variable " << v << " section " << k + 1;
                }
            }
            EXPECT_EQ(run, each) << "variable " << v;
            ASSERT_EQ(cfs().close(h), 0);
        }
    }
}

TEST_F(ManySections, ChannelDataAfterTheRunReadsAsWithout) {
    auto elements = [](int16_t h, int c, int32_t n) {
        std::vector<unsigned char> buf(4096, 0);
        // More elements are asked for than any section has, at most 12, so the answer is the
        // number stored. Even 1000 elements of 4 bytes fit the 4096-byte buffer.
        const int16_t got = cfs().chanData(h, c, n, 0, 1000, buf.data(), 4096);
        // Cutting the buffer to the elements delivered makes a wrong count show as a difference in
        // length.
        buf.resize(static_cast<size_t>(got) * (c == 0 ? 2 : 4));
        return buf;
    };
    std::vector<std::vector<unsigned char>> plain;
    for (int n = 1; n <= kSections; ++n) {
        for (int c = 0; c < 2; ++c) {
            // Results are stored by section and then by channel, so section n and channel c are
            // found at 2 * (n - 1) + c; section 3, channel 1 is entry 5.
            plain.push_back(elements(h_, c, n));
        }
    }
    const int16_t h = cfs().open(path_.c_str(), 0, 0);
    ASSERT_GE(h, 0);
    Closer closer(h);
    // With no arrays to fill, the call still reads channel 0 of sections 2 to 4, and that reading
    // is what the checks below depend on.
    ASSERT_EQ(getChan()(h, 0, 2, 3, nullptr, nullptr, nullptr), 0);
    // Going backwards, with channel 1 first, mixes sections inside and outside the run in another
    // order than the plain reads used.
    for (int n = kSections; n >= 1; --n) {
        for (int c = 1; c >= 0; --c) {
            EXPECT_EQ(elements(h, c, n), plain[static_cast<size_t>(2 * (n - 1) + c)])
                << "section " << n << " channel " << c;
        }
    }
    // Closing by hand lets the result be checked, which leaving it to the end of the scope would
    // not.
    EXPECT_EQ(closer.close(), 0);
}

TEST_F(ManySections, TextsAreCutToTheStride) {
    /* Section 3's note is "abcdef", section 6's two accented letters. */
    char notes[2 * 4];
    std::memset(notes, '#', sizeof notes);
    // A stride of 4 leaves room for 3 bytes and the terminator, so "abcdef" becomes "abc" and the
    // fifth byte stays as it was.
    ASSERT_EQ(getVar()(h_, 2, 3, 1, notes, 4), 0);
    EXPECT_STREQ(notes, "abc");
    EXPECT_EQ(notes[4], '#');
    char one[1] = {'#'};
    // With a stride of 1 only the terminator fits, and the text "a" comes back empty without being
    // refused.
    ASSERT_EQ(getVar()(h_, 2, 2, 1, one, 1), 0);
    EXPECT_EQ(one[0], '\0');
}

TEST_F(ManySections, NullArraysAreNotWritten) {
    int32_t sizes[2] = {-1, -1};
    EXPECT_EQ(getSections()(h_, 1, 2, nullptr, nullptr), 0);
    EXPECT_EQ(getSections()(h_, 1, 2, sizes, nullptr), 0);
    EXPECT_EQ(sizes[1], cfs().dsSize(h_, 2));
    EXPECT_EQ(getChan()(h_, 0, 1, 2, nullptr, nullptr, nullptr), 0);
    // A stride of 0 is accepted when there is no array to write to; with an array the same stride
    // is refused for a text.
    EXPECT_EQ(getVar()(h_, 0, 1, 2, nullptr, 0), 0);
    // One look at the end covers all the calls above, since the report would have kept the first
    // refusal among them.
    const Reported rep = takeError();
    EXPECT_EQ(rep.result, 0) << rep.operation << " " << rep.error;
}

TEST_F(ManySections, RefusalsAreRecorded) {
    struct Case {
        const char *what;
        int ordinal;
        int32_t handle, item, first, count, stride;
        int16_t code;
    };
    // A handle of 0 in a row means the fixture's open file. The limits are tested from both sides:
    // 6 + 2 sections from section 6 pass the end, and INT32_MAX + 2 or 2 + INT32_MAX would wrap
    // around in 32 bits and look small, so the sum must not be formed that way. An empty run is
    // still held to a valid start, which makes 8 too far although 7 is allowed.
    const Case cases[] = {
        {"closed handle", CFS_ORD_GET_SECTIONS, 7, 0, 1, 1, 0, -5},
        {"handle out of range", CFS_ORD_GET_SECTIONS_CHAN, 128, 0, 1, 1, 0, -5},
        {"negative handle", CFS_ORD_GET_SECTIONS_VAR, -1, 0, 1, 1, 2, -5},
        {"first 0", CFS_ORD_GET_SECTIONS, 0, 0, 0, 1, 0, -8},
        {"first 0, count 0", CFS_ORD_GET_SECTIONS, 0, 0, 0, 0, 0, -8},
        {"past the last", CFS_ORD_GET_SECTIONS, 0, 0, kSections, 2, 0, -8},
        {"count 0 past the end", CFS_ORD_GET_SECTIONS, 0, 0, kSections + 2, 0, 0, -8},
        {"negative count", CFS_ORD_GET_SECTIONS_CHAN, 0, 0, 1, -1, 0, -10},
        {"first + count overflows", CFS_ORD_GET_SECTIONS, 0, 0, INT32_MAX, 2, 0, -8},
        {"count overflows", CFS_ORD_GET_SECTIONS_VAR, 0, 0, 2, INT32_MAX, 2, -8},
        {"negative first", CFS_ORD_GET_SECTIONS_CHAN, 0, 0, INT32_MIN, 1, 0, -8},
        {"no such channel", CFS_ORD_GET_SECTIONS_CHAN, 0, 2, 1, 1, 0, -7},
        {"negative channel", CFS_ORD_GET_SECTIONS_CHAN, 0, -1, 1, 1, 0, -7},
        {"no such variable", CFS_ORD_GET_SECTIONS_VAR, 0, 3, 1, 1, 8, -9},
        {"stride below the width", CFS_ORD_GET_SECTIONS_VAR, 0, 1, 1, 1, 7, -10},
        {"stride 0 for a text", CFS_ORD_GET_SECTIONS_VAR, 0, 2, 1, 1, 0, -10},
        {"negative stride", CFS_ORD_GET_SECTIONS_VAR, 0, 0, 1, 2, -2, -10},
    };
    clearError();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t handle = c.handle == 0 ? h_ : c.handle;
        // All output arrays lie within this one area, at bytes 0, 8 and 16 where they are needed,
        // so a single look at its fill shows whether a refused call wrote anything.
        std::vector<unsigned char> area(64, 0x5A);
        int32_t *ints = reinterpret_cast<int32_t *>(area.data());
        int16_t r = 0;
        if (c.ordinal == CFS_ORD_GET_SECTIONS) {
            r = getSections()(handle, c.first, c.count, ints,
                              reinterpret_cast<uint16_t *>(ints + 4));
        } else if (c.ordinal == CFS_ORD_GET_SECTIONS_CHAN) {
            r = getChan()(handle, c.item, c.first, c.count, ints, ints + 2,
                          reinterpret_cast<float *>(ints + 4));
        } else {
            r = getVar()(handle, c.item, c.first, c.count, area.data(), c.stride);
        }
        EXPECT_EQ(r, c.code);
        // Checking the report also empties it, so the next row starts clean.
        EXPECT_RECORDED(handle, c.ordinal, c.code);
        EXPECT_TRUE(
            std::all_of(area.begin(), area.end(), [](unsigned char b) { return b == 0x5A; }));
    }
    /* A count of 0 right after the last section is an empty run. */
    EXPECT_EQ(getSections()(h_, kSections + 1, 0, nullptr, nullptr), 0);
    EXPECT_EQ(takeError().result, 0);
}

/* In a file being written, the section being assembled (0) is not one of
 * the runs; the placed ones are. */
TEST(ManySectionsWriting, RunsOfAFileBeingWritten) {
    TempDir dir;
    const std::string path = dir.file("w.cfs");
    const int16_t h = createBasic(path);
    ASSERT_GE(h, 0);
    Closer closer(h);
    auto get = reinterpret_cast<CfsGetSectionsFn>(cfs().lookup(CFS_ORD_GET_SECTIONS));
    ASSERT_EQ(writeAll(h, 0, 0, pattern(10, 1)), 0);
    // Section 0 holds 10 bytes at this point, but a run begins at section 1 at the earliest.
    EXPECT_EQ(get(h, 0, 1, nullptr, nullptr), -8);
    // The same bytes are not yet a placed section, so section 1 does not exist either.
    EXPECT_EQ(get(h, 1, 1, nullptr, nullptr), -8);
    // The two refusals above are dropped here, having been checked by their results alone.
    clearError();
    ASSERT_EQ(cfs().insertDS(h, 0, 5), 0);
    int32_t size = 0;
    uint16_t flags = 0;
    EXPECT_EQ(get(h, 1, 1, &size, &flags), 0);
    EXPECT_EQ(size, 10);
    EXPECT_EQ(flags, 5);
    EXPECT_EQ(closer.close(), 0);
}

/* Operation 104 delivers, end to end, what operation 20 gives for each
 * section of the run, and writes nothing past them. */
TEST_F(ManySections, SectionsDataAnswersAsOperation20) {
    // SetUp does not look for this operation, so the test does it before the first call.
    ASSERT_NE(getData(), nullptr);
    struct Case {
        const char *what;
        int channel, first;
        std::vector<int32_t> from, counts;
    };
    /* Section s holds 2s int16 elements of channel 0 (section 4: 6) and s
     * int32 elements of channel 1 (section 4: 3). */
    const Case cases[] = {
        {"all of channel 0", 0, 1, {0, 0, 0, 0, 0, 0}, {2, 4, 6, 6, 10, 12}},
        {"all of channel 1", 1, 1, {0, 0, 0, 0, 0, 0}, {1, 2, 3, 3, 5, 6}},
        {"parts, from inside", 0, 2, {1, 5, 0, 9}, {3, 1, 6, 1}},
        {"counts of 0 between", 1, 2, {0, 2, 0, 1}, {2, 0, 0, 4}},
        {"one section", 0, kSections, {11}, {1}},
        {"only counts of 0", 0, 3, {0, 99}, {0, 0}},
        {"no section", 1, 4, {}, {}},
        {"no section after the last", 0, kSections + 1, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int width = c.channel == 0 ? 2 : 4;
        std::vector<unsigned char> want;
        for (size_t k = 0; k < c.counts.size(); ++k) {
            // A section with a count of 0 adds no bytes, so there is nothing to ask operation 20
            // for.
            if (c.counts[k] == 0) {
                continue;
            }
            int16_t answer;
            const auto one = oneSection(h_, c.channel, c.first + static_cast<int32_t>(k), c.from[k],
                                        c.counts[k], width, &answer);
            // The expected bytes are worth comparing only if the single read gave all the
            // elements.
            ASSERT_EQ(answer, c.counts[k]) << "section " << c.first + k;
            want.insert(want.end(), one.begin(), one.end());
        }
        clearError();
        // Eight bytes behind the expected data keep their fill if nothing is written too far, and
        // they also give the empty runs a buffer that is not null.
        std::vector<unsigned char> got(want.size() + 8, 0xA5);
        // The area is stated as exactly the size of the data, so a perfect fit has to be accepted.
        // For the empty runs the two vectors are empty and may hand over null pointers.
        const int16_t r = getData()(h_, c.channel, c.first, static_cast<int32_t>(c.counts.size()),
                                    c.from.data(), c.counts.data(), got.data(),
                                    static_cast<int32_t>(want.size()));
        // Success is 0 here and not a count, unlike the answer of operation 20.
        EXPECT_EQ(r, 0);
        EXPECT_EQ(std::vector<unsigned char>(got.begin(), got.begin() + want.size()), want);
        EXPECT_TRUE(std::all_of(got.begin() + want.size(), got.end(),
                                [](unsigned char b) { return b == 0xA5; }));
        EXPECT_EQ(takeError().result, 0);
    }
}

/* What operation 104 refuses, and that it records none of it: a caller
 * reads the run again with operation 20, which records its own. */
TEST_F(ManySections, SectionsDataRefusalsAreNotRecorded) {
    // Sections 1 to 3 hold 2, 4 and 6 elements of channel 0, so these counts take all of them: 12
    // elements of 2 bytes, the 24 bytes of area in the table.
    const int32_t from[3] = {0, 0, 0}, counts[3] = {2, 4, 6};
    // Each array is wrong in its middle entry, behind a valid one. Section 2 has 4 elements, so
    // starting at element 4 or asking for 5 goes beyond it. The 13 elements of the latter need 26
    // bytes, and the table grants them so that the area is not the reason for the refusal.
    const int32_t negative[3] = {0, -1, 0}, beyond[3] = {0, 4, 0}, more[3] = {2, 5, 6};
    struct Case {
        const char *what;
        int32_t handle, channel, first, count;
        const int32_t *from, *counts;
        bool buffer;
        int32_t area;
        int16_t code;
    };
    const Case cases[] = {
        {"closed handle", 7, 0, 1, 3, from, counts, true, 24, -5},
        {"negative handle", -1, 0, 1, 3, from, counts, true, 24, -5},
        {"no such channel", 0, 2, 1, 3, from, counts, true, 24, -7},
        {"first 0", 0, 0, 0, 3, from, counts, true, 24, -8},
        {"past the last", 0, 0, kSections - 1, 3, from, counts, true, 24, -8},
        {"negative count", 0, 0, 1, -1, from, counts, true, 24, -10},
        {"a negative element count", 0, 0, 1, 3, from, negative, true, 24, -10},
        {"a negative first element", 0, 0, 1, 3, negative, counts, true, 24, -10},
        {"no first elements", 0, 0, 1, 3, nullptr, counts, true, 24, -10},
        {"no counts", 0, 0, 1, 3, from, nullptr, true, 24, -10},
        {"no buffer", 0, 0, 1, 3, from, counts, false, 24, -10},
        {"an area one byte short", 0, 0, 1, 3, from, counts, true, 23, -10},
        {"more elements than the section holds", 0, 0, 1, 3, from, more, true, 26, -10},
        {"elements from beyond the section's", 0, 0, 1, 3, beyond, counts, true, 24, -10},
    };
    clearError();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> area(64, 0x5A);
        // As in the table of recorded refusals, 0 means the open file; the other values are passed
        // on as they are.
        const int32_t handle = c.handle == 0 ? h_ : c.handle;
        EXPECT_EQ(getData()(handle, c.channel, c.first, c.count, c.from, c.counts,
                            c.buffer ? area.data() : nullptr, c.area),
                  c.code);
        // The result alone tells the caller of the refusal, and the report stays empty for what
        // operation 20 may record afterwards.
        EXPECT_EQ(takeError().result, 0);
        int16_t h = 0, op = 0, code = 0;
        const auto last = reinterpret_cast<CfsLastFailureFn>(cfs().lookup(CFS_ORD_LAST_FAILURE));
        // The last failure is kept apart from the report. It may name some earlier operation, but
        // not this one.
        if (last(&h, &op, &code) == 1) {
            EXPECT_NE(op, CFS_ORD_GET_SECTIONS_DATA);
        }
    }
}

/* A damaged section in the run: operation 104 answers the failure that
 * operation 20 meets first, section by section, and records nothing; the
 * sections after it still read. */
TEST_F(ManySections, SectionsDataOfADamagedSectionAnswersAsOperation20) {
    ASSERT_EQ(cfs().close(h_), 0);
    h_ = -1;
    const std::string original = slurp(path_);
#define ID(n) "(SELECT id FROM section WHERE number = " #n ")"
    // The samples are replaced by zeros of the same length, so only the content changes and not
    // the size. The other cases damage a sum, the section's record and a channel's row.
    const std::pair<const char *, const char *> cases[] = {
        {"samples changed",
         "UPDATE chunk SET data = zeroblob(length(data)) WHERE id = " ID(3) " * 4096"},
        {"descriptions' sum",
         "UPDATE checksum SET sum = sum + 1 WHERE part = -1 AND owner = " ID(3)},
        {"a record damaged", "UPDATE section SET size = -1 WHERE number = 3"},
        {"a channel row removed",
         "DELETE FROM section_channel WHERE chan = 1 AND section_id = " ID(3)},
    };
#undef ID
    const std::string path = dir_.file("altered.cfs");
    for (const auto &[what, sql] : cases) {
        SCOPED_TRACE(what);
        ASSERT_NO_FATAL_FAILURE(alter(path, original, sql));
        for (int c = 0; c < 2; ++c) {
            SCOPED_TRACE("channel " + std::to_string(c));
            const int width = c == 0 ? 2 : 4;
            // One element from each section is enough to make the library look at all six.
            const int32_t from[kSections] = {0, 0, 0, 0, 0, 0};
            const int32_t counts[kSections] = {1, 1, 1, 1, 1, 1};
            int16_t h = cfs().open(path.c_str(), 0, 0);
            ASSERT_GE(h, 0);
            int16_t each = 0;
            std::vector<unsigned char> after;
            for (int n = 1; n <= kSections; ++n) {
                int16_t answer;
                const auto one = oneSection(h, c, n, 0, 1, width, &answer);
                // Operation 20 answers with a count, so a count other than 1 marks the failure and
                // its code has to be fetched from the report. Only the first is kept, as the run
                // is expected to stop there.
                if (answer != 1 && each == 0) {
                    each = takeError().error;
                }
                // Sections 4 to 6 are sound, and their bytes are what the second run below must
                // deliver.
                if (n > 3) {
                    after.insert(after.end(), one.begin(), one.end());
                }
            }
            ASSERT_EQ(cfs().close(h), 0);
            // The damage must be felt on both channels, even where only channel 1's row was
            // removed. Without a failure here the comparison below would show nothing.
            ASSERT_NE(each, 0);
            clearError();
            h = cfs().open(path.c_str(), 0, 0);
            ASSERT_GE(h, 0);
            std::vector<unsigned char> got(static_cast<size_t>(kSections * width));
            EXPECT_EQ(getData()(h, c, 1, kSections, from, counts, got.data(),
                                static_cast<int32_t>(got.size())),
                      each);
            EXPECT_EQ(takeError().result, 0);
            // The same handle is used after the failure, so a damaged section must not block those
            // behind it. This run fills only the first half of the buffer.
            EXPECT_EQ(getData()(h, c, 4, 3, from, counts, got.data(), 3 * width), 0);
            // The rest still belongs to the first run's buffer and is cut off before comparing.
            got.resize(after.size());
            EXPECT_EQ(got, after);
            EXPECT_EQ(cfs().close(h), 0);
        }
    }
}

/* Sections of interleaved channels, some of them longer than the library
 * reads from one statement over their rows, read by 104 twice (the second
 * time from rows already checked) as operation 20 reads them. */
TEST(ManySectionsData, InterleavedAndLongSectionsAnswerAsOperation20) {
    TempDir dir;
    const std::string path = dir.file("interleaved.cfs");
    const int16_t w = createBasic(path);
    ASSERT_GE(w, 0);
    for (int c = 0; c < 2; ++c) {
        // Elements of 2 bytes lie 4 bytes apart, so the two channels share a section in turn, 2
        // bytes each.
        ASSERT_EQ(cfs().setFileChan(w, c, "c", "", "", 2, 0, 4, 0), 0);
    }
    /* Section s holds sizes[s - 1] bytes: points of 4 bytes, channel 1's
     * elements at 2 + 4e. */
    const int32_t sizes[] = {400, 100000, 40, 262144, 8};
    for (int s = 1; s <= 5; ++s) {
        ASSERT_EQ(writeAll(w, 0, 0, pattern(static_cast<size_t>(sizes[s - 1]), s)), 0);
        for (int c = 0; c < 2; ++c) {
            // Channel 1 starts at byte 2. A section of 400 bytes gives each channel 100 points,
            // and one of 262144 bytes gives 65536.
            ASSERT_EQ(cfs().setDSChan(w, c, 0, 2 * c, sizes[s - 1] / 4, 1, 0, 1, 0), 0);
        }
        ASSERT_EQ(cfs().insertDS(w, 0, 0), 0);
    }
    ASSERT_EQ(cfs().close(w), 0);
    const int16_t h = cfs().open(path.c_str(), 0, 0);
    ASSERT_GE(h, 0);
    Closer closer(h);
    // The ranges mix inner parts with whole sections: 90 of 100 points from 3 on, all 25000, the
    // last 9 of 10, 32767 from 100 on, and both of the last section. The fourth count is the
    // largest that operation 20 can give back in its 16-bit answer.
    const int32_t from[5] = {3, 0, 1, 100, 0};
    const int32_t counts[5] = {90, 25000, 9, 32767, 2};
    for (int c = 0; c < 2; ++c) {
        std::vector<unsigned char> want;
        for (int s = 0; s < 5; ++s) {
            int16_t answer;
            const auto one = oneSection(h, c, s + 1, from[s], counts[s], 2, &answer);
            ASSERT_EQ(answer, counts[s]);
            want.insert(want.end(), one.begin(), one.end());
        }
        for (int time = 0; time < 2; ++time) {
            SCOPED_TRACE("channel " + std::to_string(c) + ", time " + std::to_string(time));
            /* A file just opened the first time: no row checked yet. */
            const int16_t f = time == 0 ? cfs().open(path.c_str(), 0, 0) : h;
            ASSERT_GE(f, 0);
            std::vector<unsigned char> got(want.size(), 0);
            EXPECT_EQ(
                getData()(f, c, 1, 5, from, counts, got.data(), static_cast<int32_t>(got.size())),
                0);
            EXPECT_EQ(got, want);
            // The handle that stays open is left to the closer; only the one opened for this pass
            // is closed here.
            if (f != h) {
                EXPECT_EQ(cfs().close(f), 0);
            }
        }
    }
    EXPECT_EQ(closer.close(), 0);
}

}  // namespace
