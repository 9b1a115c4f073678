/*
 * Channel descriptions (file and section level) and variables: texts cut
 * to their fields, values in their types' widths, and the refusals.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>

#include "cfs_test_support.h"

using namespace cfstest;

namespace {

// Checks, through the library's own calls, how channel descriptions, variable descriptions,
// variable values and the comment are stored and read back. Each test gets a new file in its own
// temporary directory, with channels 0 to 2, file variables 0 to 5, section variables 0 and 1, and
// only section 0. Tests write through the shared handle h_, read back into buffers filled
// beforehand with a marker, and compare both the result and the bytes that should be untouched.
// Refusal tests clear the recorded error before a call and check its code afterwards. TearDown
// expects the handle to close with 0 even after refusals.
class Descriptions : public ::testing::Test {
protected:
    void SetUp() override {
        /* File variables of every type; section variables of two. The
         * description and units fields are full, with no terminating zero. */
        CfsVarDesc fileVars[6];
        const uint8_t types[6] = {2, 3, 4, 5, 6, 7};
        for (int i = 0; i < 6; ++i) {
            // Variable i has type code i + 2. Only the last, type 7, is a text and takes a size,
            // here 6; the number types are described with size 0.
            fileVars[i] = varDesc("", types[i], "", i == 5 ? 6 : 0);
            // A letter of its own for each variable shows when a call answers with another
            // variable's description: variable 4 reads as twenty times 'E'.
            std::memset(fileVars[i].description, 'A' + i, sizeof fileVars[i].description);
            std::memset(fileVars[i].units, 'a' + i, sizeof fileVars[i].units);
        }
        CfsVarDesc dsVars[2] = {varDesc("Level", 6, "mV", 0), varDesc("Note", 7, "", 4)};
        h_ = cfs().create(dir_.file("d.cfs").c_str(), "", 1, 3, fileVars, dsVars, 6, 2);
        // A fatal failure here skips the test body, though TearDown still runs.
        ASSERT_GE(h_, 0);
        clearError();
    }
    void TearDown() override { EXPECT_EQ(cfs().close(h_), 0); }
    TempDir dir_;
    int16_t h_ = -1;
};

TEST_F(Descriptions, FileChannelTextsAreCutAndFieldsKeepTheirWidths) {
    // One name is five characters over the field's 20 and one fills it exactly, so both the cut
    // and the longest uncut name are seen.
    const std::string name25(25, 'n'), name20(20, 'm');
    ASSERT_EQ(cfs().setFileChan(h_, 0, name25.c_str(), "123456789", "", 3, -56, 32767, -32768), 0);
    ASSERT_EQ(cfs().setFileChan(h_, 2, name20.c_str(), "mV", "ms", 6, 127, 8, 2), 0);
    struct Want {
        int32_t channel;
        std::string name, yUnits, xUnits;
        int8_t type, kind;
        int16_t spacing, other;
    };
    // Channel 1 is never set: it must show the values of a new file, type 2 with spacing 2, and so
    // also that setting its neighbours left it alone.
    const Want wants[] = {{0, std::string(20, 'n'), "12345678", "", 3, -56, 32767, -32768},
                          {1, "", "", "", 2, 0, 2, 0},
                          {2, name20, "mV", "ms", 6, 127, 8, 2}};
    for (const Want &w : wants) {
        // The buffers have room for the full field, its zero and one byte more: 20 + 1 + 1 and 8 +
        // 1 + 1.
        char name[22], yu[10], xu[10];
        std::memset(name, 'X', sizeof name);
        std::memset(yu, 'X', sizeof yu);
        std::memset(xu, 'X', sizeof xu);
        int8_t type = 0, kind = 0;
        int16_t spacing = 0, other = 0;
        ASSERT_EQ(cfs().getFileChan(h_, w.channel, name, yu, xu, &type, &kind, &spacing, &other),
                  0);
        // The zero must be found inside the array before a std::string is built from it, or
        // building it would read past the end.
        ASSERT_EQ(std::memchr(name, 0, sizeof name) != nullptr, true);
        EXPECT_EQ(std::string(name), w.name);
        EXPECT_EQ(std::string(yu), w.yUnits);
        EXPECT_EQ(std::string(xu), w.xUnits);
        EXPECT_EQ(type, w.type);
        EXPECT_EQ(kind, w.kind);
        EXPECT_EQ(spacing, w.spacing);
        EXPECT_EQ(other, w.other);
    }
}

TEST_F(Descriptions, FileChannelRefusals) {
    struct Case {
        const char *what;
        // All are 32 bits wide so that a case can pass a value just outside the narrower field,
        // such as 32768 for a 16-bit one.
        int32_t channel, type, kind, spacing, other;
        int16_t code;
    };
    // Each case spoils one argument of an otherwise accepted call. A bad channel number gives -7,
    // any other bad value here -10. Type 7, a text, is allowed for variables but not for channels;
    // spacing 3 is refused for type 4 because its elements take 4 bytes.
    const Case cases[] = {
        {"channel -1", -1, 2, 0, 2, 0, -7},
        {"channel past the last", 3, 2, 0, 2, 0, -7},
        {"type 1", 0, 1, 0, 2, 0, -10},
        {"type 7", 0, 7, 0, 8, 0, -10},
        {"spacing below the element", 0, 4, 0, 3, 0, -10},
        {"spacing above 16 bits", 0, 2, 0, 32768, 0, -10},
        {"kind above 8 bits", 0, 2, 128, 2, 0, -10},
        {"other above 16 bits", 0, 2, 0, 2, 32768, -10},
    };
    for (const Case &c : cases) {
        // Without this, the record left by the case before could satisfy the check below.
        clearError();
        EXPECT_EQ(
            cfs().setFileChan(h_, c.channel, "n", "y", "x", c.type, c.kind, c.spacing, c.other),
            c.code)
            << c.what;
        EXPECT_RECORDED(h_, CFS_ORD_SET_FILE_CHAN, c.code);
    }
    char name[22], yu[10], xu[10];
    int8_t type, kind;
    int16_t spacing, other;
    EXPECT_EQ(cfs().getFileChan(h_, 3, name, yu, xu, &type, &kind, &spacing, &other), -7);
    EXPECT_EQ(cfs().getFileChan(h_, 0, nullptr, yu, xu, &type, &kind, &spacing, &other), -10);
    ASSERT_EQ(cfs().getFileChan(h_, 0, name, yu, xu, &type, &kind, &spacing, &other), 0);
    // Channel 0 was named in the refused calls with types 1, 7 and 4; still reading type 2 shows
    // that none of them was partly applied.
    EXPECT_EQ(type, 2);
}

TEST_F(Descriptions, SectionChannelKeepsEveryBitOfTheReals) {
    const float values[4] = {std::nanf(""), -0.0f, INFINITY, 0.1f};
    ASSERT_EQ(cfs().setDSChan(h_, 2, 0, 7, 1000, values[0], values[1], values[2], values[3]), 0);
    int32_t start = 0, points = 0;
    float got[4];
    ASSERT_EQ(cfs().getDSChan(h_, 2, 0, &start, &points, &got[0], &got[1], &got[2], &got[3]), 0);
    EXPECT_EQ(start, 7);
    EXPECT_EQ(points, 1000);
    // Compared as bytes because a NaN is not equal even to itself, and -0.0f equals 0.0f, so
    // comparing as floats would fail on the first and miss a lost sign on the second.
    EXPECT_EQ(std::memcmp(got, values, sizeof got), 0);

    struct Case {
        const char *what;
        int32_t channel, section, start, points;
        int16_t code;
    };
    // A new file has no section but 0, so section 1 is already past the last.
    const Case cases[] = {{"channel", 3, 0, 0, 0, -7},
                          {"section", 0, 1, 0, 0, -8},
                          {"section -1", 0, -1, 0, 0, -8},
                          {"start", 0, 0, -1, 0, -10},
                          {"points", 0, 0, 0, -1, -10}};
    for (const Case &c : cases) {
        clearError();
        EXPECT_EQ(cfs().setDSChan(h_, c.channel, c.section, c.start, c.points, 1, 0, 1, 0), c.code)
            << c.what;
        EXPECT_RECORDED(h_, CFS_ORD_SET_DS_CHAN, c.code);
    }
    EXPECT_EQ(cfs().getDSChan(h_, 0, 1, &start, &points, &got[0], &got[1], &got[2], &got[3]), -8);
    EXPECT_EQ(cfs().getDSChan(h_, 0, 0, &start, &points, nullptr, &got[1], &got[2], &got[3]), -10);
}

TEST_F(Descriptions, VariableDescriptionsAreReadWithinTheirFields) {
    const uint8_t types[6] = {2, 3, 4, 5, 6, 7};
    for (int i = 0; i < 6; ++i) {
        int16_t size = -1;
        // The second byte is a marker: the type must be given back as one byte, leaving 0xEE in
        // place.
        uint8_t type[2] = {0, 0xEE};
        char units[10], description[22];
        ASSERT_EQ(cfs().varDesc(h_, i, 0, &size, type, units, description), 0);
        EXPECT_EQ(type[0], types[i]);
        EXPECT_EQ(type[1], 0xEE);
        EXPECT_EQ(size, i == 5 ? 6 : 0);
        // The stored field has no zero, so exactly 20 letters here means that the reader stopped
        // at the field's end and added the zero itself.
        EXPECT_EQ(std::string(description), std::string(20, static_cast<char>('A' + i)));
        EXPECT_EQ(std::string(units), std::string(8, static_cast<char>('a' + i)));
    }
    int16_t size;
    uint8_t type;
    char units[10], description[22];
    ASSERT_EQ(cfs().varDesc(h_, 1, 5, &size, &type, units, description), 0); /* any kind but 0 */
    EXPECT_STREQ(description, "Note");
    EXPECT_EQ(size, 4);
    // Variable 2 exists in the file but not in a section, where the numbers end at 1; so the range
    // depends on the kind.
    for (auto [varNo, kind] : {std::pair{6, 0}, std::pair{-1, 0}, std::pair{2, 1}}) {
        clearError();
        EXPECT_EQ(cfs().varDesc(h_, varNo, kind, &size, &type, units, description), -9);
        EXPECT_RECORDED(h_, CFS_ORD_GET_VAR_DESC, -9);
    }
    EXPECT_EQ(cfs().varDesc(h_, 0, 0, &size, &type, nullptr, description), -10);
}

TEST_F(Descriptions, ValuesKeepTheirTypesWidths) {
    /* Each value is handed over in a wider area than its type, to show
     * that only the type's width is taken and given back. */
    const int16_t v2 = -2;
    const uint16_t v3 = 0xFFFF;
    const int32_t v4 = -123456789;
    const float v5 = 0.1f;
    const double v6 = -1.0 / 3.0;
    const void *values[5] = {&v2, &v3, &v4, &v5, &v6};
    // In bytes, for the types 2 to 6 of file variables 0 to 4.
    const int widths[5] = {2, 2, 4, 4, 8};
    for (int i = 0; i < 5; ++i) {
        unsigned char in[16];
        // This filler differs from the one in out, so a byte taken from beyond the value and given
        // back would change out visibly.
        std::memset(in, 0x5A, sizeof in);
        std::memcpy(in, values[i], static_cast<size_t>(widths[i]));
        ASSERT_EQ(cfs().setVarVal(h_, i, 0, 0, in), 0) << i;
        unsigned char out[16];
        std::memset(out, 0xEE, sizeof out);
        ASSERT_EQ(cfs().getVarVal(h_, i, 0, 0, out), 0) << i;
        EXPECT_EQ(std::memcmp(out, values[i], static_cast<size_t>(widths[i])), 0) << i;
        // For variable 0, two bytes wide, the other 14 must still be 0xEE. The array is unsigned
        // because a signed char holding that byte would compare as a negative number and never
        // match.
        EXPECT_EQ(std::count(out + widths[i], out + 16, 0xEE), 16 - widths[i]) << i;
    }
}

TEST_F(Descriptions, TextValuesAreCutToTheVariableSize) {
    struct Case {
        const char *in;
        std::string out;
    };
    /* File variable 5 holds at most 6 characters. */
    for (const Case &c : {Case{"", ""}, Case{"abc", "abc"}, Case{"sixsix", "sixsix"},
                          Case{"much longer text", "much l"}}) {
        ASSERT_EQ(cfs().setVarVal(h_, 5, 0, 0, c.in), 0) << c.in;
        char out[16];
        std::memset(out, 'X', sizeof out);
        ASSERT_EQ(cfs().getVarVal(h_, 5, 0, 0, out), 0);
        EXPECT_EQ(std::string(out), c.out);
        /* The text and its zero, and nothing after them. */
        EXPECT_EQ(std::count(out + c.out.size() + 1, out + 16, 'X'),
                  static_cast<long>(16 - c.out.size() - 1));
    }
    /* Only the variable's size is read from the caller's text. */
    const char unterminated[4] = {'w', 'x', 'y', 'z'};
    // Kind 1 selects section variable 1, whose size is 4: there is no zero to stop at, so the size
    // must end the read.
    ASSERT_EQ(cfs().setVarVal(h_, 1, 1, 0, unterminated), 0);
    char out[8];
    ASSERT_EQ(cfs().getVarVal(h_, 1, 1, 0, out), 0);
    EXPECT_STREQ(out, "wxyz");
}

/* Memory whose last readable byte is followed by a page that faults on
 * any access: a value placed to end at that byte is read past only by a
 * crash. */
class GuardedArea {
public:
    GuardedArea() {
        // Protection works on whole pages, so the size is asked of the system; the second of the
        // two pages becomes the guard.
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void *p = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1,
                       0);
        // The order matters: mprotect is tried only on a mapping that succeeded. A constructor
        // cannot use the fatal assertions, which return from the function, so failure ends the
        // process.
        if (p == MAP_FAILED || mprotect(static_cast<char *>(p) + page_, page_, PROT_NONE) != 0) {
            std::abort();
        }
        base_ = static_cast<unsigned char *>(p);
    }
    ~GuardedArea() { munmap(base_, 2 * page_); }
    /* Places bytes so that the last of them is the last readable byte. */
    const void *place(const void *bytes, size_t n) {
        // With pages of 4096 bytes and n = 2, the bytes go to offsets 4094 and 4095, and offset
        // 4096 faults. n must not exceed one page. Each call writes over the same end, so an
        // earlier result holds its bytes only until the next call.
        unsigned char *at = base_ + page_ - n;
        std::memcpy(at, bytes, n);
        return at;
    }

private:
    size_t page_ = 0;
    // Owned: the start of both pages, unmapped together by the destructor.
    unsigned char *base_ = nullptr;
};

TEST_F(Descriptions, ValuesAreReadByTheFilesDescriptionAndNoFurther) {
    /* Each value ends at a guard page: the library reads 2, 4 or 8 bytes by
     * type code, and for a text at most the variable's size (6 here, so an
     * unterminated text of 6 characters), up to its first zero. */
    struct Case {
        int32_t varNo;
        std::vector<unsigned char> bytes;
        // What must come back. It is longer than bytes only for the full text of six characters,
        // which gains a zero when read.
        std::vector<unsigned char> stored;
    };
    const Case cases[] = {
        {0, {0x34, 0x12}, {0x34, 0x12}},
        {1, {0xFF, 0xFF}, {0xFF, 0xFF}},
        {2, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {3, {0, 0, 0x80, 0x3F}, {0, 0, 0x80, 0x3F}},
        {4, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {5, {'s', 'i', 'x', 's', 'i', 'x'}, {'s', 'i', 'x', 's', 'i', 'x', 0}},
        {5, {'a', 'b', 0}, {'a', 'b', 0}},
        {5, {0}, {0}},
    };
    GuardedArea guard;
    for (const Case &c : cases) {
        ASSERT_EQ(cfs().setVarVal(h_, c.varNo, 0, 0, guard.place(c.bytes.data(), c.bytes.size())),
                  0)
            << c.varNo;
        std::vector<unsigned char> out(16, 0xEE);
        ASSERT_EQ(cfs().getVarVal(h_, c.varNo, 0, 0, out.data()), 0) << c.varNo;
        EXPECT_TRUE(std::equal(c.stored.begin(), c.stored.end(), out.begin())) << c.varNo;
        // After "sixsix" the shorter "ab" must give back 3 bytes and leave 13 markers, so nothing
        // of the longer text reappears.
        EXPECT_EQ(std::count(out.begin() + static_cast<long>(c.stored.size()), out.end(), 0xEE),
                  static_cast<long>(16 - c.stored.size()))
            << c.varNo;
    }
    /* A section variable the same way: section 0's text of size 4. */
    const unsigned char note[4] = {'w', 'x', 'y', 'z'};
    ASSERT_EQ(cfs().setVarVal(h_, 1, 1, 0, guard.place(note, sizeof note)), 0);
    char text[8];
    ASSERT_EQ(cfs().getVarVal(h_, 1, 1, 0, text), 0);
    EXPECT_STREQ(text, "wxyz");
}

TEST_F(Descriptions, KindIsReadByItsLow16Bits) {
    /* File variable 4 is a double; section variable 0 is a double too, so
     * only the kind decides which one a call reaches. */
    struct Case {
        int32_t kind;
        bool file;
    };
    // 65536 is 0x10000 and INT32_MIN is 0x80000000: their low 16 bits are 0, so they mean the
    // file. 0x18000 leaves 0x8000, and -1 leaves 0xFFFF: not 0, so they mean a section.
    const Case cases[] = {{0, true},          {65536, true},   {INT32_MIN, true}, {-65536, true},
                          {0x7FFF0000, true}, {1, false},      {65537, false},    {-1, false},
                          {0xFFFF, false},    {0x18000, false}};
    double n = 0;
    for (const Case &c : cases) {
        // A new number for every case, so a value left by an earlier one cannot pass for this
        // write.
        n += 1;
        SCOPED_TRACE(c.kind);
        int16_t size = -1;
        uint8_t type = 0;
        char units[10], description[22];
        ASSERT_EQ(cfs().varDesc(h_, c.file ? 4 : 0, c.kind, &size, &type, units, description), 0);
        EXPECT_EQ(std::string(description), c.file ? std::string(20, 'E') : std::string("Level"));
        /* Variable 2 is a section variable only (a file variable 2 is an
         * int32): a file kind reaches the int32. */
        ASSERT_EQ(cfs().varDesc(h_, 2, c.kind, &size, &type, units, description), c.file ? 0 : -9);

        // Index 0 is file variable 4 and index 1 is section variable 0, both read with the plain
        // kinds 0 and 1, whatever kind is under test.
        double before[2], after[2];
        ASSERT_EQ(cfs().getVarVal(h_, 4, 0, 0, &before[0]), 0);
        ASSERT_EQ(cfs().getVarVal(h_, 0, 1, 0, &before[1]), 0);
        ASSERT_EQ(cfs().setVarVal(h_, c.file ? 4 : 0, c.kind, 0, &n), 0);
        ASSERT_EQ(cfs().getVarVal(h_, 4, 0, 0, &after[0]), 0);
        ASSERT_EQ(cfs().getVarVal(h_, 0, 1, 0, &after[1]), 0);
        EXPECT_EQ(after[c.file ? 0 : 1], n);
        // The variable that was not addressed must keep its value, which shows that the write went
        // to one place only.
        EXPECT_EQ(after[c.file ? 1 : 0], before[c.file ? 1 : 0]);
        double again = -1;
        ASSERT_EQ(cfs().getVarVal(h_, c.file ? 4 : 0, c.kind, 0, &again), 0);
        EXPECT_EQ(again, n);
    }
}

TEST_F(Descriptions, VariableRefusals) {
    const double value = 1;
    struct Case {
        const char *what;
        int32_t varNo, kind, section;
        bool nullValue;
        int16_t code;
    };
    // A bad variable number gives -9, a bad section -8 and a null value -10. Every case is tried
    // both for setting and for getting, and each call must record its own operation.
    const Case cases[] = {
        {"file variable -1", -1, 0, 0, false, -9},
        {"file variable past the last", 6, 0, 0, false, -9},
        {"section variable past the last", 2, 1, 0, false, -9},
        {"section past the last", 0, 1, 1, false, -8},
        {"negative section", 0, 1, -1, false, -8},
        {"no value", 0, 1, 0, true, -10},
    };
    for (const Case &c : cases) {
        clearError();
        EXPECT_EQ(cfs().setVarVal(h_, c.varNo, c.kind, c.section, c.nullValue ? nullptr : &value),
                  c.code)
            << c.what;
        EXPECT_RECORDED(h_, CFS_ORD_SET_VAR_VAL, c.code);
        double out = 0;
        EXPECT_EQ(cfs().getVarVal(h_, c.varNo, c.kind, c.section, c.nullValue ? nullptr : &out),
                  c.code)
            << c.what;
        EXPECT_RECORDED(h_, CFS_ORD_GET_VAR_VAL, c.code);
    }
    /* A file variable ignores the section argument. */
    EXPECT_EQ(cfs().setVarVal(h_, 4, 0, 77, &value), 0);
}

TEST_F(Descriptions, CommentIsCutNeverRefused) {
    const std::string longComment(80, 'k');
    ASSERT_EQ(cfs().setComment(h_, longComment.c_str()), 0);
    char time[10], date[10], comment[74];
    ASSERT_EQ(cfs().genInfo(h_, time, date, comment), 0);
    // Of the 80 characters the first 72 are kept, and the call still answers 0.
    EXPECT_EQ(std::string(comment), std::string(72, 'k'));
    // A null comment is taken as an empty one; the long text stored before it shows that it is
    // really replaced.
    ASSERT_EQ(cfs().setComment(h_, nullptr), 0);
    ASSERT_EQ(cfs().genInfo(h_, time, date, comment), 0);
    EXPECT_STREQ(comment, "");
    EXPECT_EQ(cfs().genInfo(h_, time, nullptr, comment), -10);
    EXPECT_RECORDED(h_, CFS_ORD_GET_GEN_INFO, -10);
}

}  // namespace
