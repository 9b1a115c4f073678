/*
 * Files as a whole: creating, opening, closing, handles, general and file
 * information, persistence across a reopen, and closing at process exit.
 */
#include <sqlite3.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <cstdio>
#include <set>

#include "cfs_test_support.h"

using namespace cfstest;

namespace {

// Files are created, filled, closed and reopened through the cfs() operations in a temporary
// directory, and the tests compare what comes back with what went in. Data is gathered in section
// 0, insertDS or appendDS turns it into a numbered section, and close makes the result readable by
// a later open. Handles and failures share one int16_t result, so a negative value is a refusal
// code and zero or more is a handle. The table of open files and the recorded error belong to the
// whole process, so a handle left open or an error left unread can reach into a later test.
TEST(Create, GivesGeneralAndFileInformation) {
    TempDir dir;
    const std::string comment(100, 'c');
    CfsVarDesc fileVars[3] = {varDesc("a", 2, "", 0), varDesc("b", 6, "", 0),
                              varDesc("c", 7, "", 12)};
    CfsVarDesc dsVars[2] = {varDesc("d", 3, "", 0), varDesc("e", 5, "", 0)};
    int16_t h = cfs().create(dir.file("f.cfs").c_str(), comment.c_str(), 512, 5, fileVars, dsVars,
                             3, 2);
    ASSERT_GE(h, 0);
    Closer closer(h);

    char time[10], date[10], text[74];
    // Filling the buffers with 'X' makes a missing terminator show: the length checks below hold
    // only if a zero byte was written at index 8.
    std::memset(time, 'X', sizeof time);
    std::memset(date, 'X', sizeof date);
    std::memset(text, 'X', sizeof text);
    ASSERT_EQ(cfs().genInfo(h, time, date, text), 0);
    // Of the 100 characters given, 72 are kept, and with the terminator they fit the 74 bytes of
    // text.
    EXPECT_EQ(std::string(text), comment.substr(0, 72));
    // The length has to be certain before the next line indexes positions 2 and 5, so this one
    // stops the test.
    ASSERT_EQ(std::strlen(time), 8u);
    EXPECT_TRUE(time[2] == ':' && time[5] == ':') << time;
    ASSERT_EQ(std::strlen(date), 8u);
    EXPECT_TRUE(date[2] == '/' && date[5] == '/') << date;

    int16_t channels = -1, nf = -1, nd = -1, sections = -1;
    ASSERT_EQ(cfs().fileInfo(h, &channels, &nf, &nd, &sections), 0);
    EXPECT_EQ(channels, 5);
    EXPECT_EQ(nf, 3);
    EXPECT_EQ(nd, 2);
    // The section being assembled is not counted, which is why a new file has 0 sections although
    // section 0 already answers below.
    EXPECT_EQ(sections, 0);
    /* The section being assembled starts empty. */
    EXPECT_EQ(cfs().dsSize(h, 0), 0);
    // Section 1 does not exist until something is inserted, and a section number past the last
    // gives -8.
    EXPECT_EQ(cfs().dsSize(h, 1), -8);
}

TEST(Create, RefusesBadArgumentsWithoutMakingAFile) {
    TempDir dir;
    const std::string path = dir.file("bad.cfs");
    // The other descriptors fail on their type, since 2 to 7 are the types accepted in these
    // tests, or on a text size below 0.
    const CfsVarDesc good = varDesc("g", 2, "", 0);
    const CfsVarDesc type0 = varDesc("t", 0, "", 0);
    const CfsVarDesc type1 = varDesc("t", 1, "", 0);
    const CfsVarDesc type8 = varDesc("t", 8, "", 0);
    const CfsVarDesc negativeText = varDesc("t", 7, "", -1);
    struct Case {
        const char *what;
        const char *name;
        int32_t block, channels;
        const CfsVarDesc *fileVars, *dsVars;
        int32_t nf, nd;
        // The code is expected twice, as the result of create and in the error report.
        int16_t code;
    };
    const char *p = path.c_str();
    // A row spoils one thing and keeps the rest valid, so the code can be traced to that argument.
    // The counts 1025 and 101 are refused as too many. The rows with 101 variables pass the
    // address of a single descriptor, so the count must be refused before the array is walked.
    const Case cases[] = {
        {"null name", nullptr, 1, 1, &good, nullptr, 1, 0, -10},
        {"empty name", "", 1, 1, &good, nullptr, 1, 0, -2},
        {"missing directory", "/nonexistent-dir/x.cfs", 1, 1, &good, nullptr, 1, 0, -2},
        {"negative block size", p, -1, 1, &good, nullptr, 1, 0, -10},
        {"negative channels", p, 1, -1, &good, nullptr, 1, 0, -7},
        {"too many channels", p, 1, 1025, &good, nullptr, 1, 0, -7},
        {"negative file vars", p, 1, 1, &good, nullptr, -1, 0, -9},
        {"too many file vars", p, 1, 1, &good, nullptr, 101, 0, -9},
        {"too many section vars", p, 1, 1, &good, &good, 1, 101, -9},
        {"missing file var array", p, 1, 1, nullptr, nullptr, 1, 0, -10},
        {"missing section var array", p, 1, 1, &good, nullptr, 1, 1, -10},
        {"type 0", p, 1, 1, &type0, nullptr, 1, 0, -10},
        {"type 1", p, 1, 1, &good, &type1, 1, 1, -10},
        {"type 8", p, 1, 1, &type8, nullptr, 1, 0, -10},
        {"text of negative size", p, 1, 1, &good, &negativeText, 1, 1, -10},
    };
    for (const Case &c : cases) {
        // The report keeps the first refusal until it is taken, so an older one would hide the
        // refusal of this row.
        clearError();
        EXPECT_EQ(cfs().create(c.name, "", c.block, c.channels, c.fileVars, c.dsVars, c.nf, c.nd),
                  c.code)
            << c.what;
        // No handle was given out, so the report carries -1 in its place.
        EXPECT_RECORDED(-1, CFS_ORD_CREATE_FILE, c.code);
        // A refused creation must not leave a file behind, not even an empty or half-made one.
        EXPECT_TRUE(dir.entries().empty()) << c.what;
    }
}

TEST(Create, ReplacesAnExistingFile) {
    TempDir dir;
    const std::string path = dir.file("old.cfs");
    // The old content is no database, so creation cannot depend on being able to read what it
    // replaces.
    spit(path, "not a data file at all");
    // SQLite looks for a rollback journal under the database's name plus "-journal". One left from
    // an earlier file must not stay beside the new one, where it could be taken for its own.
    spit(path + "-journal", "stale journal of an earlier file");
    int16_t h = createBasic(path, 3);
    ASSERT_GE(h, 0);
    ASSERT_EQ(cfs().close(h), 0);
    /* Nothing but the new file is left: no journal, no temporary. */
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"old.cfs"});
    h = cfs().open(path.c_str(), 0, 0);
    ASSERT_GE(h, 0);
    int16_t channels, nf, nd, sections;
    ASSERT_EQ(cfs().fileInfo(h, &channels, &nf, &nd, &sections), 0);
    // The 3 channels asked for above show that the reopened file is the new one.
    EXPECT_EQ(channels, 3);
    EXPECT_EQ(cfs().close(h), 0);
}

// SQLite can read a name that starts with "file:" as a URI, which would drop the prefix and open
// "odd.cfs". The name must reach the disk unchanged, both when creating and when opening.
TEST(Create, NameBeginningWithFileColonIsAPlainPath) {
    TempDir dir;
    // The name has to begin with "file:", which an absolute path cannot do, so the test works from
    // inside the directory.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    int16_t h = createBasic("file:odd.cfs");
    ASSERT_GE(h, 0);
    ASSERT_EQ(cfs().close(h), 0);
    EXPECT_TRUE(exists(dir.file("file:odd.cfs")));
    h = cfs().open("file:odd.cfs", 0, 0);
    EXPECT_GE(h, 0);
    cfs().close(h);
    // The working directory belongs to the whole process, so it is moved out of the temporary
    // directory before later tests run.
    ASSERT_EQ(chdir("/"), 0);
}

TEST(Open, RefusesBadArguments) {
    TempDir dir;
    const std::string path = dir.file("f.cfs");
    // A good file must exist, so that the two enableWrite rows can fail for their flag and nothing
    // else.
    int16_t h = createBasic(path);
    ASSERT_EQ(cfs().close(h), 0);
    struct Case {
        const char *what;
        const char *name;
        int32_t enableWrite;
        int16_t code;
    };
    const std::string missing = dir.file("missing.cfs");
    // Only 0 and 1 are accepted for enableWrite. A null name is a bad argument (-10), while a name
    // that leads to no usable file gives -2.
    const Case cases[] = {
        {"null name", nullptr, 0, -10},
        {"enableWrite 2", path.c_str(), 2, -10},
        {"enableWrite -1", path.c_str(), -1, -10},
        {"empty name", "", 0, -2},
        {"missing file", missing.c_str(), 0, -2},
        {"missing file for editing", missing.c_str(), 1, -2},
        {"directory", dir.path().c_str(), 0, -2},
    };
    for (const Case &c : cases) {
        clearError();
        EXPECT_EQ(cfs().open(c.name, c.enableWrite, 0), c.code) << c.what;
        EXPECT_RECORDED(-1, CFS_ORD_OPEN_FILE, c.code);
    }
    // SQLite's plain open creates a file that is missing. Opening to edit must not do so, and this
    // would catch it.
    EXPECT_FALSE(exists(missing));
}

TEST(Open, MemoryTableHasNoEffect) {
    TempDir dir;
    const std::string path = dir.file("f.cfs");
    // If creation failed, its negative result would go to close as a handle and be refused, so one
    // check covers both calls.
    ASSERT_EQ(cfs().close(createBasic(path)), 0);
    for (int32_t memoryTable : {0, 1, -7}) {
        int16_t h = cfs().open(path.c_str(), 0, memoryTable);
        EXPECT_GE(h, 0);
        EXPECT_EQ(cfs().close(h), 0);
    }
}

TEST(Handles, SixtyFourFilesAtOnceThenNoFreeHandle) {
    TempDir dir;
    std::vector<int16_t> handles;
    // A set drops duplicates, so its size is 64 only if no two open files share a handle.
    std::set<int16_t> distinct;
    for (int i = 0; i < 64; ++i) {
        int16_t h = createBasic(dir.file("f" + std::to_string(i) + ".cfs"));
        ASSERT_GE(h, 0) << i;
        handles.push_back(h);
        distinct.insert(h);
    }
    EXPECT_EQ(distinct.size(), 64u);
    /* Read-only handles of one file fill the rest of the table. */
    const std::string shared = dir.file("shared.cfs");
    // It is closed before being opened to read, because a file open for changes refuses further
    // handles.
    ASSERT_EQ(cfs().close(createBasic(shared)), 0);
    int16_t h;
    // Each pass takes one more handle, and the first negative answer ends the loop and stays in h
    // for the checks below.
    while ((h = cfs().open(shared.c_str(), 0, 0)) >= 0) {
        handles.push_back(h);
        // This bound ends the test if the table never fills.
        ASSERT_LT(handles.size(), 10000u);
    }
    // A full table gives -1, which differs from the -2 of a file that cannot be opened.
    EXPECT_EQ(h, -1);
    EXPECT_RECORDED(-1, CFS_ORD_OPEN_FILE, -1);
    EXPECT_EQ(createBasic(dir.file("one-more.cfs")), -1);
    // Creation without a free handle must fail before it leaves anything on disk.
    EXPECT_FALSE(exists(dir.file("one-more.cfs")));
    for (int16_t each : handles) {
        EXPECT_EQ(cfs().close(each), 0);
    }
    /* A closed handle is given out again. */
    h = cfs().open(shared.c_str(), 0, 0);
    // With the whole table empty the first handle, 0, is expected. This holds only if no earlier
    // test in the process left a file open.
    EXPECT_EQ(h, 0);
    EXPECT_EQ(cfs().close(h), 0);
    // The handle names no open file after the first close, so the second is refused instead of
    // repeating it.
    EXPECT_EQ(cfs().close(h), -5);
}

TEST(Handles, AFileOpenForChangesIsNotOpenedTwice) {
    TempDir dir;
    const std::string path = dir.file("f.cfs");
    int16_t writer = createBasic(path);
    ASSERT_GE(writer, 0);
    // The handle from creation may change the file, so readers, editors and a new creation are all
    // kept out until it closes.
    EXPECT_EQ(cfs().open(path.c_str(), 0, 0), -2);
    EXPECT_EQ(cfs().open(path.c_str(), 1, 0), -2);
    EXPECT_EQ(createBasic(path), -2);
    ASSERT_EQ(cfs().close(writer), 0);

    // Readers may share a file with each other, but together they still shut out an editor and a
    // creation.
    int16_t r1 = cfs().open(path.c_str(), 0, 0);
    int16_t r2 = cfs().open(path.c_str(), 0, 0);
    EXPECT_GE(r1, 0);
    EXPECT_GE(r2, 0);
    EXPECT_EQ(cfs().open(path.c_str(), 1, 0), -2);
    EXPECT_EQ(createBasic(path), -2);
    EXPECT_EQ(cfs().close(r1), 0);
    EXPECT_EQ(cfs().close(r2), 0);
}

/* Everything a file holds, written once and read back after a reopen in
 * both reading modes. */
TEST(Persistence, EverythingSurvivesAReopen) {
    TempDir dir;
    const std::string path = dir.file("p.cfs");
    // The label may hold 10 bytes and "label text" is exactly that long, so the value fills its
    // variable and needs 11 bytes when read back.
    CfsVarDesc fileVars[2] = {varDesc("Stamp", 2, "st", 0), varDesc("Label", 7, "", 10)};
    CfsVarDesc dsVars[2] = {varDesc("Gain", 5, "x", 0), varDesc("Index", 4, "", 0)};
    int16_t h = cfs().create(path.c_str(), "persist", 4, 2, fileVars, dsVars, 2, 2);
    ASSERT_GE(h, 0);
    const int16_t stamp = 1600;
    ASSERT_EQ(cfs().setVarVal(h, 0, 0, 0, &stamp), 0);
    ASSERT_EQ(cfs().setVarVal(h, 1, 0, 0, "label text"), 0);
    ASSERT_EQ(cfs().setFileChan(h, 0, "Volts", "V", "s", 2, 0, 2, 1), 0);
    ASSERT_EQ(cfs().setFileChan(h, 1, "Temp", "C", "s", 6, 1, 8, -1), 0);
    for (int s = 1; s <= 3; ++s) {
        // The sections get 1017, 2017 and 3017 bytes with different seeds, so swapped, joined or
        // shortened sections cannot compare equal.
        std::vector<unsigned char> bytes = pattern(1000u * static_cast<unsigned>(s) + 17u,
                                                   static_cast<unsigned>(s));
        ASSERT_EQ(writeAll(h, 0, 0, bytes), 0);
        ASSERT_EQ(cfs().setDSChan(h, 0, 0, 0, s * 10, 0.5f * s, 1, 0.001f, 0), 0);
        const float gain = 2.5f * s;
        const int32_t index = -s;
        ASSERT_EQ(cfs().setVarVal(h, 0, 1, 0, &gain), 0);
        ASSERT_EQ(cfs().setVarVal(h, 1, 1, 0, &index), 0);
        // Position 0 places the assembled section after the last one, so pass s makes section s.
        // Its flags are 2, 4 and 8, a different bit for each.
        ASSERT_EQ(cfs().insertDS(h, 0, 1 << s), 0);
    }
    ASSERT_EQ(cfs().close(h), 0);

    for (int32_t enableWrite : {0, 1}) {
        h = cfs().open(path.c_str(), enableWrite, 0);
        ASSERT_GE(h, 0);
        // The closer ends this round's handle before the next round starts, and it must: opening
        // to edit is refused while a reader is open.
        Closer closer(h);
        char time[10], date[10], comment[74];
        ASSERT_EQ(cfs().genInfo(h, time, date, comment), 0);
        EXPECT_STREQ(comment, "persist");
        int16_t channels, nf, nd, sections;
        ASSERT_EQ(cfs().fileInfo(h, &channels, &nf, &nd, &sections), 0);
        EXPECT_EQ(sections, 3);
        int16_t v0 = 0;
        ASSERT_EQ(cfs().getVarVal(h, 0, 0, 0, &v0), 0);
        EXPECT_EQ(v0, 1600);
        char label[11];
        ASSERT_EQ(cfs().getVarVal(h, 1, 0, 0, label), 0);
        EXPECT_STREQ(label, "label text");
        char name[22], yu[10], xu[10];
        int8_t type, kind;
        int16_t spacing, other;
        ASSERT_EQ(cfs().getFileChan(h, 1, name, yu, xu, &type, &kind, &spacing, &other), 0);
        EXPECT_STREQ(name, "Temp");
        EXPECT_EQ(type, 6);
        EXPECT_EQ(spacing, 8);
        EXPECT_EQ(other, -1);
        for (int s = 1; s <= 3; ++s) {
            EXPECT_EQ(readAll(h, s),
                      pattern(1000u * static_cast<unsigned>(s) + 17u, static_cast<unsigned>(s)))
                << s;
            uint16_t flags = 0;
            ASSERT_EQ(cfs().dsFlags(h, s, 0, &flags), 0);
            EXPECT_EQ(flags, 1 << s);
            int32_t start, points;
            float ys, yo, xs, xo;
            ASSERT_EQ(cfs().getDSChan(h, 0, s, &start, &points, &ys, &yo, &xs, &xo), 0);
            EXPECT_EQ(points, s * 10);
            // Exact comparison of floats is right here, as the same 32-bit value that was stored
            // has to come back without rounding.
            EXPECT_EQ(ys, 0.5f * s);
            EXPECT_EQ(xs, 0.001f);
            float gain = 0;
            int32_t index = 0;
            ASSERT_EQ(cfs().getVarVal(h, 0, 1, s, &gain), 0);
            ASSERT_EQ(cfs().getVarVal(h, 1, 1, s, &index), 0);
            EXPECT_EQ(gain, 2.5f * s);
            EXPECT_EQ(index, -s);
        }
    }
}

TEST(Persistence, EditsSurviveAReopen) {
    TempDir dir;
    const std::string path = dir.file("e.cfs");
    int16_t h = createBasic(path);
    ASSERT_EQ(writeAll(h, 0, 0, pattern(64, 1)), 0);
    ASSERT_EQ(cfs().insertDS(h, 0, 0), 0);
    ASSERT_EQ(cfs().close(h), 0);

    h = cfs().open(path.c_str(), 1, 0);
    ASSERT_GE(h, 0);
    const unsigned char patch[3] = {0xAA, 0xBB, 0xCC};
    // Bytes 61 to 63 are the last of the 64, so this write ends exactly at the section's end.
    ASSERT_EQ(cfs().writeData(h, 1, 61, 3, patch), 0);
    // One byte further, 62 + 3 = 65, would pass the end. The write is refused as a whole, and the
    // comparison after the reopen shows that none of it was stored.
    EXPECT_EQ(cfs().writeData(h, 1, 62, 3, patch), -10);
    ASSERT_EQ(cfs().setComment(h, "edited"), 0);
    const int32_t count = 99;
    ASSERT_EQ(cfs().setVarVal(h, 1, 0, 0, &count), 0);
    // Both the lowest and the highest bit are set, so a loss of the sign bit on the way through 16
    // bits would show.
    uint16_t flags = 0x8001;
    // The third argument chooses the direction: 1 stores the flags and 0, used after the reopen,
    // reads them.
    ASSERT_EQ(cfs().dsFlags(h, 1, 1, &flags), 0);
    ASSERT_EQ(cfs().setDSChan(h, 1, 1, 4, 30, -1, 2, 3, 4), 0);
    ASSERT_EQ(cfs().close(h), 0);

    h = cfs().open(path.c_str(), 0, 0);
    ASSERT_GE(h, 0);
    std::vector<unsigned char> want = pattern(64, 1);
    std::memcpy(want.data() + 61, patch, 3);
    EXPECT_EQ(readAll(h, 1), want);
    char time[10], date[10], comment[74];
    ASSERT_EQ(cfs().genInfo(h, time, date, comment), 0);
    EXPECT_STREQ(comment, "edited");
    int32_t got = 0;
    ASSERT_EQ(cfs().getVarVal(h, 1, 0, 0, &got), 0);
    EXPECT_EQ(got, 99);
    // The variable still holds the value looked for, so it is zeroed to prove that the read fills
    // it.
    flags = 0;
    ASSERT_EQ(cfs().dsFlags(h, 1, 0, &flags), 0);
    EXPECT_EQ(flags, 0x8001);
    int32_t start, points;
    float ys, yo, xs, xo;
    ASSERT_EQ(cfs().getDSChan(h, 1, 1, &start, &points, &ys, &yo, &xs, &xo), 0);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(points, 30);
    EXPECT_EQ(xo, 4.0f);
    EXPECT_EQ(cfs().close(h), 0);
}

TEST(Persistence, SectionBeingAssembledIsNotKeptByClose) {
    TempDir dir;
    const std::string path = dir.file("a.cfs");
    int16_t h = createBasic(path);
    ASSERT_EQ(writeAll(h, 0, 0, pattern(100, 1)), 0);
    ASSERT_EQ(cfs().insertDS(h, 0, 0), 0);
    // These 3 MiB stay in section 0, since no insert follows, and must be gone after the reopen.
    ASSERT_EQ(writeAll(h, 0, 0, pattern(3 << 20, 2)), 0);
    // A commit saves the placed section but must not turn the unfinished one into a section of the
    // file.
    ASSERT_EQ(cfs().commit(h), 0);
    ASSERT_EQ(cfs().close(h), 0);
    h = cfs().open(path.c_str(), 0, 0);
    ASSERT_GE(h, 0);
    int16_t channels, nf, nd, sections;
    ASSERT_EQ(cfs().fileInfo(h, &channels, &nf, &nd, &sections), 0);
    EXPECT_EQ(sections, 1);
    // Section 0 exists only while a file can be changed, so a file opened to read answers -8 for
    // it.
    EXPECT_EQ(cfs().dsSize(h, 0), -8);
    EXPECT_EQ(cfs().close(h), 0);
}

TEST(FileSize, WholePagesGrowingWithTheData) {
    TempDir dir;
    const std::string path = dir.file("s.cfs");
    int16_t h = createBasic(path);
    int32_t empty = cfs().fileSize(h);
    EXPECT_GT(empty, 0);
    EXPECT_EQ(empty % 4096, 0); /* the pages of a new file */
    ASSERT_EQ(writeAll(h, 0, 0, pattern(3 << 20, 1)), 0);
    ASSERT_EQ(cfs().appendDS(h, 0, 0), 0);
    int32_t full = cfs().fileSize(h);
    // The file must grow by at least the 3145728 bytes of data, with room left for whatever is
    // stored beside them.
    EXPECT_GE(full, empty + (3 << 20));
    ASSERT_EQ(cfs().close(h), 0);
    struct stat st;
    // The size on disk is taken after closing, when the pages have been written out, and is the
    // yardstick for the reopened file.
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    h = cfs().open(path.c_str(), 0, 0);
    EXPECT_EQ(cfs().fileSize(h), st.st_size);
    EXPECT_EQ(cfs().close(h), 0);
}

TEST(Exit, AFileStillOpenAtNormalExitIsClosedAndCommitted) {
    TempDir dir;
    const std::string path = dir.file("exit.cfs");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int16_t h = createBasic(path);
        bool ok = h >= 0 && writeAll(h, 0, 0, pattern(5000, 9)) == 0 &&
                  cfs().insertDS(h, 0, 0) == 0;
        // std::exit runs the exit handlers, which are what closes the file here, but does not
        // destroy local objects, so the child does not remove the directory its parent still uses.
        std::exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    int16_t h = cfs().open(path.c_str(), 0, 0);
    ASSERT_GE(h, 0);
    // The child never called close, so this data can be there only if leaving the process finished
    // the job.
    EXPECT_EQ(readAll(h, 1), pattern(5000, 9));
    EXPECT_EQ(cfs().close(h), 0);
}

/* A child made by fork() inherits the table of open files but must not use
 * its parent's connections, nor close them when it exits. */
TEST(Exit, AForkedChildLeavesItsParentsFilesAlone) {
    TempDir dir;
    const std::string path = dir.file("parent.cfs");
    int16_t h = createBasic(path);
    ASSERT_GE(h, 0);
    // The parent has unfinished work in section 0 when it forks, which a child that touched the
    // connection could disturb.
    ASSERT_EQ(writeAll(h, 0, 0, pattern(3 << 20, 1)), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool refused = cfs().dsSize(h, 0) == -5 && cfs().close(h) == -5;
        // The normal exit matters: it runs the same closing at exit as in the test above, now with
        // inherited entries that must be passed over.
        std::exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // After the child has gone, the parent must still find its section whole and be able to place
    // it and close.
    ASSERT_EQ(cfs().dsSize(h, 0), 3 << 20);
    ASSERT_EQ(cfs().insertDS(h, 0, 0), 0);
    ASSERT_EQ(cfs().close(h), 0);
    h = cfs().open(path.c_str(), 1, 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(readAll(h, 1), pattern(3 << 20, 1));
    EXPECT_EQ(cfs().close(h), 0);
}

/* How many POSIX locks this process holds on a file, from /proc/locks. */
int locksHeld(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        // A result of -1 fails both the checks for more than 0 and those for exactly 0, so a
        // missing file cannot pass for an unlocked one.
        return -1;
    }
    std::ifstream in("/proc/locks");
    std::string line;
    int held = 0;
    while (std::getline(in, line)) {
        char kind[16], mode[16];
        // The names major and minor are also function-like macros, which expand only before a
        // parenthesis. That is why a variable and a macro of one name can stand side by side in
        // the comparison below.
        unsigned long pid, major, minor, inode;
        /* "1: POSIX  ADVISORY  READ 1234 08:01:5678 0 EOF"; requests that
         * wait for a lock read "1: -> POSIX ..." and do not match. */
        if (std::sscanf(line.c_str(), "%*d: %15s %*s %15s %lu %lx:%lx:%lu", kind, mode, &pid,
                        &major, &minor, &inode) == 6 &&
            std::string(kind) == "POSIX" && pid == static_cast<unsigned long>(getpid()) &&
            major == major(st.st_dev) && minor == minor(st.st_dev) && inode == st.st_ino) {
            // One handle may hold several locks on different byte ranges, so callers should
            // compare with 0 and not expect an exact count.
            ++held;
        }
    }
    return held;
}

/* A handle holds its file's lock until it is closed, however often the
 * file is opened again meanwhile. Closing any descriptor of a file drops
 * every POSIX lock the process holds on it, so a look at the file through a
 * descriptor of the library's own, when opening it again, would leave the
 * first reader without its lock, and another process could change the
 * file under it. */
TEST(Locks, OpeningAFileAgainKeepsTheLockOfTheHandleAlreadyOpen) {
    if (!exists("/proc/locks")) {
        GTEST_SKIP() << "no /proc/locks";
    }
    TempDir dir;
    const std::string path = dir.file("f.cfs");
    int16_t h = createBasic(path);
    ASSERT_GE(h, 0);
    ASSERT_EQ(cfs().close(h), 0);
    // Starting from 0 shows that a lock seen later comes from the opens below and not from the
    // creation.
    EXPECT_EQ(locksHeld(path), 0);

    int16_t first = cfs().open(path.c_str(), 0, 0);
    ASSERT_GE(first, 0);
    EXPECT_GT(locksHeld(path), 0);
    int16_t second = cfs().open(path.c_str(), 0, 0);
    ASSERT_GE(second, 0);
    EXPECT_GT(locksHeld(path), 0) << "opening the file again dropped the read lock";
    ASSERT_EQ(cfs().close(second), 0);
    EXPECT_GT(locksHeld(path), 0) << "closing the second handle dropped the first one's lock";
    ASSERT_EQ(cfs().close(first), 0);
    EXPECT_EQ(locksHeld(path), 0);

    /* Opening to edit takes the write lock at once and keeps it. */
    int16_t edit = cfs().open(path.c_str(), 1, 0);
    ASSERT_GE(edit, 0);
    EXPECT_GT(locksHeld(path), 0) << "opening to edit let go of the lock it took";
    ASSERT_EQ(cfs().close(edit), 0);
    EXPECT_EQ(locksHeld(path), 0);
}

TEST(Open, AWriteProtectedFileIsNotOpenedForChanges) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "write protection does not bind root";
    }
    TempDir dir;
    const std::string path = dir.file("ro.cfs");
    ASSERT_EQ(cfs().close(createBasic(path)), 0);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // SQLite falls back to a read-only connection when a file cannot be written, so its success
    // alone does not mean that editing is possible. The open must be refused, not quietly
    // weakened.
    EXPECT_EQ(cfs().open(path.c_str(), 1, 0), -2);
    int16_t h = cfs().open(path.c_str(), 0, 0);
    EXPECT_GE(h, 0);
    EXPECT_EQ(cfs().close(h), 0);
}

}  // namespace
