/*
 * Editing a recording: a file written earlier is opened with enableWrite 1
 * and sweeps are appended, inserted, cleared and removed; the file is then
 * reopened read-only and compared with the recording expected, every byte
 * of every sweep and every description, and a removed sweep's bytes must
 * be gone from the file itself.
 */
#include <functional>

#include "cfs_test_support.h"

using namespace cfstest;

namespace {

// One channel's file-wide description, its fields named after the arguments of setFileChan. The
// numbers are plain ints here, while getFileChan hands them back as int8_t and int16_t; the
// comparisons promote both sides.
struct Chan {
    std::string name, yUnits, xUnits;
    int type, kind, spacing, other;
};

// The defaults are themselves an expectation: FirstSweepOfAnEmptyFile sets nothing but the bytes
// and relies on flags 0, scales 1, 0, 1, 0 and zeros elsewhere being what a new file's first
// section holds.
struct Sweep {
    std::vector<unsigned char> bytes;
    uint16_t flags = 0;
    int32_t start[2] = {0, 0}, points[2] = {0, 0};
    float scales[2][4] = {{1, 0, 1, 0}, {1, 0, 1, 0}};
    int16_t var = 0;
};

/* What the file should hold. */
struct Recording {
    std::vector<Chan> chans;
    // In section order, counting from 0 where the library counts from 1: sweeps[0] is section 1.
    // Section 0 is the one being assembled and has no entry here.
    std::vector<Sweep> sweeps;
    /* Bytes that must not be anywhere in the file. */
    std::vector<std::vector<unsigned char>> gone;
};

/* A sweep of n bytes with descriptions and values of its own. */
Sweep makeSweep(unsigned seed, size_t n) {
    Sweep s;
    // The search for removed bytes needs content that no remaining sweep shares, so a new sweep in
    // this file takes an unused seed: 1 to 4 are the original's, 5 to 18 the edits'.
    s.bytes = distinctBytes(n, seed);
    s.flags = static_cast<uint16_t>(seed * 0x0101);
    // Four bytes is the spacing writeOriginal gives both channels. The division drops a partial
    // record: 3001 bytes make 750 records with one byte over.
    const int32_t records = static_cast<int32_t>(n / 4);
    s.start[0] = 0;
    s.start[1] = 2;
    s.points[0] = records;
    // Differs from channel 0 so that swapped channels show. The clamp matters for short sweeps: 20
    // bytes with seed 10 give 5 - 10, stored as 0.
    s.points[1] = std::max(0, records - static_cast<int32_t>(seed));
    for (int c = 0; c < 2; ++c) {
        // With seed 3, channel 0 gets 1.5 and channel 1 gets 2. Expected values are compared for
        // equality without tolerance, so these floats must come back exactly.
        s.scales[c][0] = 0.5f * static_cast<float>(seed + c);
        s.scales[c][1] = -1.0f * static_cast<float>(seed);
        s.scales[c][2] = 1e-3f * static_cast<float>(seed);
        s.scales[c][3] = static_cast<float>(c);
    }
    // The inner cast keeps the product signed; multiplied as unsigned, -100 would first wrap to a
    // huge number. Seed 5 gives -500.
    s.var = static_cast<int16_t>(-100 * static_cast<int>(seed));
    return s;
}

/* Writes a sweep into section 0 with its descriptions and value. */
void stage(int16_t h, const Sweep &s) {
    // Section 0 must be empty beforehand, as it is after opening, placing or clearing; bytes left
    // from a longer sweep would otherwise become part of this one. A failed ASSERT leaves this
    // function alone, and the caller carries on.
    ASSERT_EQ(writeAll(h, 0, 0, s.bytes), 0);
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(cfs().setDSChan(h, c, 0, s.start[c], s.points[c], s.scales[c][0], s.scales[c][1],
                                  s.scales[c][2], s.scales[c][3]),
                  0);
    }
    ASSERT_EQ(cfs().setVarVal(h, 0, 1, 0, &s.var), 0);
}

/* The recording every edit starts from: two interleaved channels, four
 * sweeps, the first three of more than one page and the second of more
 * than one chunk row. */
Recording writeOriginal(const std::string &path) {
    Recording r;
    r.chans = {{"volts", "mV", "s", 2, 0, 4, 1}, {"count", "n", "s", 3, 1, 4, 0}};
    const size_t sizes[] = {200000, (1 << 20) + 4321, 70000, 64};
    int16_t h = createBasic(path);
    // EXPECT rather than ASSERT throughout, because a fatal GoogleTest assertion cannot be used in
    // a function that returns a value.
    EXPECT_GE(h, 0);
    for (int c = 0; c < 2; ++c) {
        const Chan &ch = r.chans[static_cast<size_t>(c)];
        EXPECT_EQ(cfs().setFileChan(h, c, ch.name.c_str(), ch.yUnits.c_str(), ch.xUnits.c_str(),
                                    ch.type, ch.kind, ch.spacing, ch.other),
                  0);
    }
    for (unsigned i = 0; i < 4; ++i) {
        // Seeds start at 1: seed 0 would give flags and a variable of 0, which could not be told
        // from values that were not stored.
        r.sweeps.push_back(makeSweep(i + 1, sizes[i]));
        stage(h, r.sweeps.back());
        // Position 0 places the section after the last one, so the sweeps become sections 1 to 4
        // in the order of the vector.
        EXPECT_EQ(cfs().insertDS(h, 0, r.sweeps.back().flags), 0);
    }
    EXPECT_EQ(cfs().close(h), 0);
    return r;
}

void expectRecording(const std::string &path, const Recording &r, const std::string &what) {
    SCOPED_TRACE(what);
    int16_t h = cfs().open(path.c_str(), 0, 0);
    ASSERT_GE(h, 0);
    // Closes the handle when an ASSERT below returns early; the normal path closes it explicitly
    // to check the result.
    Closer closer(h);
    int16_t channels, fileVars, dsVars, sections;
    ASSERT_EQ(cfs().fileInfo(h, &channels, &fileVars, &dsVars, &sections), 0);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(fileVars, 2);
    EXPECT_EQ(dsVars, 1);
    // Fatal because the loop below indexes the expected sweeps by section number, and a larger
    // count in the file would run past the vector.
    ASSERT_EQ(sections, static_cast<int16_t>(r.sweeps.size()));
    for (int c = 0; c < 2; ++c) {
        char name[22], yUnits[10], xUnits[10];
        int8_t type, kind;
        int16_t spacing, other;
        ASSERT_EQ(cfs().getFileChan(h, c, name, yUnits, xUnits, &type, &kind, &spacing, &other), 0);
        const Chan &want = r.chans[static_cast<size_t>(c)];
        EXPECT_EQ(std::string(name), want.name);
        EXPECT_EQ(std::string(yUnits), want.yUnits);
        EXPECT_EQ(std::string(xUnits), want.xUnits);
        EXPECT_EQ(type, want.type);
        EXPECT_EQ(kind, want.kind);
        EXPECT_EQ(spacing, want.spacing);
        EXPECT_EQ(other, want.other);
    }
    for (int32_t n = 1; n <= sections; ++n) {
        const Sweep &want = r.sweeps[static_cast<size_t>(n) - 1];
        EXPECT_TRUE(readAll(h, n) == want.bytes) << "bytes of section " << n;
        uint16_t flags = 0;
        ASSERT_EQ(cfs().dsFlags(h, n, 0, &flags), 0);
        EXPECT_EQ(flags, want.flags) << "section " << n;
        for (int c = 0; c < 2; ++c) {
            int32_t start, points;
            float s[4];
            ASSERT_EQ(cfs().getDSChan(h, c, n, &start, &points, &s[0], &s[1], &s[2], &s[3]), 0);
            EXPECT_EQ(start, want.start[c]) << "section " << n << " channel " << c;
            EXPECT_EQ(points, want.points[c]) << "section " << n << " channel " << c;
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(s[i], want.scales[c][i]) << "section " << n << " channel " << c;
            }
        }
        int16_t var = 0;
        ASSERT_EQ(cfs().getVarVal(h, 0, 1, n, &var), 0);
        EXPECT_EQ(var, want.var) << "section " << n;
    }
    // The close comes before the checks on the file itself, which look at what remains on disk
    // once no handle of this test has it open.
    EXPECT_EQ(closer.close(), 0);
    // SQLite keeps its rollback journal under this name; one still here would mean that a
    // transaction was left unfinished.
    EXPECT_FALSE(exists(path + "-journal"));
    /* Pieces from across each removed run of bytes, none of them anywhere. */
    const std::string file = slurp(path);
    for (const std::vector<unsigned char> &bytes : r.gone) {
        EXPECT_EQ(firstPieceIn(file, bytes), -1) << "removed bytes remain";
    }
}

// Takes a section number from 1, as it stands after earlier edits. The bytes are copied to gone
// before the erase, since afterwards the same index names the following sweep.
void removeSweep(int16_t h, Recording &r, int32_t n) {
    ASSERT_EQ(cfs().removeDS(h, n), 0);
    r.gone.push_back(r.sweeps[static_cast<size_t>(n) - 1].bytes);
    r.sweeps.erase(r.sweeps.begin() + (n - 1));
}

// Returns the library's answer instead of asserting on it, because some edits expect a refusal.
int16_t changeChannel(int16_t h, const Chan &c, int channel) {
    return cfs().setFileChan(h, channel, c.name.c_str(), c.yUnits.c_str(), c.xUnits.c_str(), c.type,
                             c.kind, c.spacing, c.other);
}

struct Edit {
    const char *what;
    /* Edits the open file and the recording alike. */
    std::function<void(int16_t h, Recording &r)> apply;
    /* Opening and closing must leave the file byte for byte. */
    bool sameBytes;
};

// An edit begins with a fresh copy of the original, so section numbers refer to its four sweeps
// plus whatever the same edit has already changed.
const Edit kEdits[] = {
    {"nothing: open, look at section 0, commit, close",
     [](int16_t h, Recording &) {
         EXPECT_EQ(cfs().dsSize(h, 0), 0);
         int32_t start, points;
         float s[4];
         ASSERT_EQ(cfs().getDSChan(h, 1, 0, &start, &points, &s[0], &s[1], &s[2], &s[3]), 0);
         EXPECT_EQ(cfs().commit(h), 0);
     },
     true},
    {"append one sweep",
     [](int16_t h, Recording &r) {
         r.sweeps.push_back(makeSweep(5, 3001));
         stage(h, r.sweeps.back());
         // Size 0 asks for no padding: the section keeps the 3001 bytes written.
         ASSERT_EQ(cfs().appendDS(h, 0, r.sweeps.back().flags), 0);
     },
     false},
    {"append a sweep with the last one's descriptions, padded to its size",
     [](int16_t h, Recording &r) {
         /* Section 0 of an opened file starts with the descriptions and
          * values of the file's last section. */
         Sweep s = r.sweeps.back();
         s.bytes = distinctBytes(5000, 6);
         ASSERT_EQ(writeAll(h, 0, 0, s.bytes), 0);
         // The append asks for 6000 bytes where 5000 were written, so 1000 zero bytes are expected
         // at the end.
         s.bytes.resize(6000, 0);
         s.flags = 0x8000;
         ASSERT_EQ(cfs().appendDS(h, 6000, s.flags), 0);
         r.sweeps.push_back(s);
     },
     false},
    {"append several, committing between",
     [](int16_t h, Recording &r) {
         for (unsigned seed = 7; seed < 10; ++seed) {
             r.sweeps.push_back(makeSweep(seed, 1000 * seed + 2));
             stage(h, r.sweeps.back());
             ASSERT_EQ(cfs().appendDS(h, 0, r.sweeps.back().flags), 0);
             ASSERT_EQ(cfs().commit(h), 0);
         }
         // Placed after the last commit, so it is the close that has to store this one. It also
         // goes in through insertDS at position 0, which must act as an append.
         r.sweeps.push_back(makeSweep(10, 20));
         stage(h, r.sweeps.back());
         ASSERT_EQ(cfs().insertDS(h, 0, r.sweeps.back().flags), 0);
     },
     false},
    {"insert at the front and in the middle",
     [](int16_t h, Recording &r) {
         r.sweeps.insert(r.sweeps.begin(), makeSweep(11, 4444));
         stage(h, r.sweeps.front());
         ASSERT_EQ(cfs().insertDS(h, 1, r.sweeps.front().flags), 0);
         // Index 2 is section 3, counted after the insertion at the front: the original's first
         // sweep is now section 2, and its second moves from 3 to 4.
         r.sweeps.insert(r.sweeps.begin() + 2, makeSweep(12, (1 << 20) + 1));
         stage(h, r.sweeps[2]);
         ASSERT_EQ(cfs().insertDS(h, 3, r.sweeps[2].flags), 0);
         /* As in a new file, the next section keeps the descriptions and
          * values of the one placed before it. */
         Sweep next = r.sweeps[2];
         next.bytes = distinctBytes(99, 13);
         // Flags do not carry over as the descriptions do; they are given by the call that places
         // the section.
         next.flags = 1;
         ASSERT_EQ(writeAll(h, 0, 0, next.bytes), 0);
         ASSERT_EQ(cfs().insertDS(h, 0, 1), 0);
         r.sweeps.push_back(next);
     },
     false},
    {"remove the first", [](int16_t h, Recording &r) { removeSweep(h, r, 1); }, false},
    {"remove the middle", [](int16_t h, Recording &r) { removeSweep(h, r, 2); }, false},
    {"remove the last, then append",
     [](int16_t h, Recording &r) {
         removeSweep(h, r, 4);
         r.sweeps.push_back(makeSweep(14, 70001));
         stage(h, r.sweeps.back());
         ASSERT_EQ(cfs().appendDS(h, 0, r.sweeps.back().flags), 0);
     },
     false},
    {"remove the last, then a sweep of bytes only is described as the new last one",
     [](int16_t h, Recording &r) {
         removeSweep(h, r, 4);
         removeSweep(h, r, 1);
         // The original's third sweep is now the last, so its descriptions are expected: 17500
         // points on channel 0 and a variable of -300. Section 0 started with the fourth sweep's
         // at opening, and the removals must replace them.
         Sweep s = r.sweeps.back();
         s.bytes = distinctBytes(777, 18);
         s.flags = 3;
         ASSERT_EQ(writeAll(h, 0, 0, s.bytes), 0);
         ASSERT_EQ(cfs().appendDS(h, 0, s.flags), 0);
         r.sweeps.push_back(s);
     },
     false},
    {"clear a half-assembled sweep, then append another",
     [](int16_t h, Recording &r) {
         const Sweep half = makeSweep(15, 2 << 20);
         stage(h, half);
         ASSERT_EQ(cfs().clearDS(h), 0);
         EXPECT_EQ(cfs().dsSize(h, 0), 0);
         // Though it was not placed as a section, any of its 2 MiB that reached the file must be
         // erased too.
         r.gone.push_back(half.bytes);
         /* Clearing keeps the descriptions. */
         Sweep s = half;
         // The description is expected unchanged even where it no longer fits the bytes: channel 0
         // keeps 524288 points over a section of 300 bytes.
         s.bytes = distinctBytes(300, 16);
         s.flags = 2;
         ASSERT_EQ(writeAll(h, 0, 0, s.bytes), 0);
         ASSERT_EQ(cfs().appendDS(h, 0, s.flags), 0);
         r.sweeps.push_back(s);
     },
     false},
    {"a sweep half assembled, committed and cleared is not in the file",
     [](int16_t h, Recording &r) {
         const Sweep half = makeSweep(17, 300000);
         stage(h, half);
         // The commit comes first so that the clearing has to undo committed work, not just drop
         // pending bytes. The expected sweeps stay the original four.
         ASSERT_EQ(cfs().commit(h), 0);
         ASSERT_EQ(cfs().clearDS(h), 0);
         r.gone.push_back(half.bytes);
     },
     false},
    {"type and spacing are refused while sections hold bytes; names and units are not",
     [](int16_t h, Recording &r) {
         Chan c = r.chans[0];
         // Channel 0 has type 2 and spacing 4, so the pairs change the type, the spacing, and the
         // type again, one property at a time.
         for (auto [type, spacing] : {std::pair{3, 4}, std::pair{2, 8}, std::pair{4, 4}}) {
             Chan changed = c;
             changed.type = type;
             changed.spacing = spacing;
             // Empties the error record so that the check below sees the refusal of this call and
             // not that of the previous pair.
             clearError();
             EXPECT_EQ(changeChannel(h, changed, 0), -6) << type << " " << spacing;
             EXPECT_RECORDED(h, CFS_ORD_SET_FILE_CHAN, -6);
         }
         c.name = "renamed";
         c.yUnits = "V";
         c.xUnits = "ms";
         c.kind = 2;
         c.other = 0;
         ASSERT_EQ(changeChannel(h, c, 0), 0);
         r.chans[0] = c;
     },
     false},
    {"with no section left the type may change, until section 0 holds bytes",
     [](int16_t h, Recording &r) {
         for (int i = 0; i < 4; ++i) {
             // Section 1 four times over, because the remaining sections move down after a
             // removal.
             removeSweep(h, r, 1);
         }
         const unsigned char byte = 7;
         // A single byte in the unplaced section is enough to block the change; clearing it lifts
         // the block without a commit or reopening.
         ASSERT_EQ(cfs().writeData(h, 0, 10, 1, &byte), 0);
         Chan c = r.chans[1];
         c.type = 6;
         c.spacing = 8;
         EXPECT_EQ(changeChannel(h, c, 1), -6);
         ASSERT_EQ(cfs().clearDS(h), 0);
         ASSERT_EQ(changeChannel(h, c, 1), 0);
         r.chans[1] = c;
     },
     false},
};

TEST(Edits, OpenedFileEditsReadBackWhole) {
    TempDir dir;
    const std::string original = dir.file("original.cfs");
    const Recording base = writeOriginal(original);
    const std::string bytes = slurp(original);
    // Checked before any edit, so that a fault in plain writing shows up here and not as a failure
    // of some edit.
    expectRecording(original, base, "the original");
    for (const Edit &e : kEdits) {
        SCOPED_TRACE(e.what);
        const std::string path = dir.file("edited.cfs");
        spit(path, bytes);
        // A copy, so that one edit's changes and removed bytes do not reach the next. An ASSERT
        // failing inside apply leaves just the lambda; the file is still closed and compared.
        Recording want = base;
        int16_t h = cfs().open(path.c_str(), 1, 0);
        ASSERT_GE(h, 0);
        e.apply(h, want);
        ASSERT_EQ(cfs().close(h), 0);
        expectRecording(path, want, e.what);
        if (e.sameBytes) {
            // Compared through == so that a mismatch prints the short message instead of two whole
            // files.
            EXPECT_TRUE(slurp(path) == bytes) << "the file changed";
        }
        /* Edited again, nothing left over from this edit shows. */
        h = cfs().open(path.c_str(), 1, 0);
        ASSERT_GE(h, 0);
        // Section 0 must be empty on reopening, also after edits that cleared or committed a
        // half-assembled sweep.
        EXPECT_EQ(cfs().dsSize(h, 0), 0);
        EXPECT_EQ(cfs().close(h), 0);
        std::remove(path.c_str());
    }
}

/* A file created and closed without a section: section 0 of an edit, and
 * the first sweep it adds, start as a new file's first section does. */
TEST(Edits, FirstSweepOfAnEmptyFile) {
    TempDir dir;
    const std::string path = dir.file("empty.cfs");
    int16_t h = createBasic(path);
    ASSERT_GE(h, 0);
    ASSERT_EQ(cfs().close(h), 0);
    h = cfs().open(path.c_str(), 1, 0);
    ASSERT_GE(h, 0);
    // Starts at -1, as does var below, so that a call answering 0 without filling in its results
    // is noticed.
    int32_t start = -1, points = -1;
    float s0[4];
    ASSERT_EQ(cfs().getDSChan(h, 1, 0, &start, &points, &s0[0], &s0[1], &s0[2], &s0[3]), 0);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(points, 0);
    EXPECT_EQ(s0[0], 1.0f);
    EXPECT_EQ(s0[1], 0.0f);
    EXPECT_EQ(s0[2], 1.0f);
    EXPECT_EQ(s0[3], 0.0f);
    int16_t var = -1;
    ASSERT_EQ(cfs().getVarVal(h, 0, 1, 0, &var), 0);
    EXPECT_EQ(var, 0);
    ASSERT_EQ(writeAll(h, 0, 0, pattern(10, 1)), 0);
    // Placed with neither descriptions nor a variable set, so the section must take the defaults
    // just read from section 0.
    ASSERT_EQ(cfs().appendDS(h, 0, 0), 0);
    ASSERT_EQ(cfs().close(h), 0);
    Recording want;
    // No setFileChan was called, so these are the channel values a file from createBasic starts
    // with.
    want.chans = {{"", "", "", 2, 0, 2, 0}, {"", "", "", 2, 0, 2, 0}};
    Sweep s;
    s.bytes = pattern(10, 1);
    want.sweeps.push_back(s);
    expectRecording(path, want, "one sweep");
}

}  // namespace
