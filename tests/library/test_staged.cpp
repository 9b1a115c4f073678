/*
 * The section being assembled, written in pieces in any order: its last
 * unfinished MiB is held in memory and the rest stored in rows, in a file
 * of format version 2 (rows of their length) and in one of version 1
 * (rows of 1 MiB, zeros past the size). Whatever the order, reading
 * section 0 gives what was written; a commit stores all of it, so that a
 * copy of the file taken then opens both ways (opening to edit checks
 * every row); and the placed section holds the bytes.
 */
#include "cfs_test_support.h"

using namespace cfstest;

namespace {

constexpr int32_t kMiB = 1 << 20;

struct Piece {
    int32_t at, bytes;
};

/* Pieces that cover [0, size): past the end first (a gap of zeros that is
 * filled later), across row boundaries, and over bytes written before. */
const Piece kPieces[] = {
    {2 * kMiB + 5000, 60000}, /* beyond everything: rows 0 and 1 become zeros */
    {0, 65528},               /* into a stored row */
    {kMiB - 30000, 65528},    /* across the end of row 0 */
    {2 * kMiB - 100, 5100},   /* across the end of row 1, into the tail */
    {2 * kMiB + 65000, 3000}, /* past the end again, in the tail */
};

int32_t coveredSize() {
    int32_t end = 0;
    for (const Piece &p : kPieces) {
        end = std::max(end, p.at + p.bytes);
    }
    return end;
}

/* The content after the pieces: each piece's bytes from a pattern of the
 * whole, zeros where none was written. */
std::vector<unsigned char> expected(const std::vector<unsigned char> &all) {
    std::vector<unsigned char> v(static_cast<size_t>(coveredSize()), 0);
    for (const Piece &p : kPieces) {
        std::copy(all.begin() + p.at, all.begin() + p.at + p.bytes, v.begin() + p.at);
    }
    return v;
}

std::vector<unsigned char> readSection(int16_t h, int32_t section, int32_t size) {
    std::vector<unsigned char> v(static_cast<size_t>(size));
    for (int32_t done = 0; done < size;) {
        const int32_t n = std::min(65534, size - done);
        if (cfs().readData(h, section, done, n, v.data() + done) != 0) {
            return {};
        }
        done += n;
    }
    return v;
}

void assemble(const std::string &path, bool v1) {
    SCOPED_TRACE(v1 ? "version 1" : "version 2");
    const int16_t h = v1 ? cfs().open(path.c_str(), 1, 0) : createBasic(path);
    ASSERT_GE(h, 0);
    const std::vector<unsigned char> all = pattern(static_cast<size_t>(coveredSize()), 9);
    for (const Piece &p : kPieces) {
        ASSERT_EQ(cfs().writeData(h, 0, p.at, p.bytes, all.data() + p.at), 0) << p.at;
    }
    std::vector<unsigned char> want = expected(all);
    ASSERT_EQ(cfs().dsSize(h, 0), coveredSize());
    EXPECT_TRUE(readSection(h, 0, coveredSize()) == want);
    ASSERT_EQ(cfs().commit(h), 0);

    /* The committed file holds section 0 whole: a copy opens to edit. */
    const std::string copy = path + ".copy.cfs";
    spit(copy, slurp(path));
    const int16_t e = cfs().open(copy.c_str(), 1, 0);
    EXPECT_GE(e, 0);
    EXPECT_EQ(cfs().close(e), 0);
    std::remove(copy.c_str());

    /* After the commit: an overwrite in a stored row and one in the tail. */
    const std::vector<unsigned char> more = pattern(20000, 10);
    ASSERT_EQ(cfs().writeData(h, 0, 100, 20000, more.data()), 0);
    ASSERT_EQ(cfs().writeData(h, 0, coveredSize() - 20000, 20000, more.data()), 0);
    std::copy(more.begin(), more.end(), want.begin() + 100);
    std::copy(more.begin(), more.end(), want.end() - 20000);
    EXPECT_TRUE(readSection(h, 0, coveredSize()) == want);
    int16_t channels, fileVars, dsVars, sections;
    ASSERT_EQ(cfs().fileInfo(h, &channels, &fileVars, &dsVars, &sections), 0);
    ASSERT_EQ(cfs().insertDS(h, 0, 0), 0);
    ASSERT_EQ(cfs().close(h), 0);

    const int16_t r = cfs().open(path.c_str(), 0, 0);
    ASSERT_GE(r, 0);
    Closer closer(r);
    EXPECT_EQ(cfs().dsSize(r, sections + 1), coveredSize());
    EXPECT_TRUE(readSection(r, sections + 1, coveredSize()) == want);
    EXPECT_EQ(closer.close(), 0);
}

TEST(Staged, PiecesInAnyOrderReadBackAndArePlacedWhole) {
    TempDir dir;
    assemble(dir.file("new.cfs"), false);
    const std::string old = dir.file("v1.cfs");
    spit(old, slurp(CFS_FIXTURES "/v1.cfs"));
    assemble(old, true);
}

}  // namespace
