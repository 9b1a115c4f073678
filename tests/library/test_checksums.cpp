/*
 * Checksums: a bit flipped anywhere in a file is found, by opening it or
 * by the read of what it covers, and no read delivers a changed value as
 * good; files of version 1 still read, and gain checksums where edited.
 */
#include <sqlite3.h>

#include <map>

#include "tests/library/cfs_test_support.h"

namespace {

using namespace cfstest;

constexpr int kSections = 5;
constexpr int kPage = 4096; /* the page size of the files made here, of version 2 */

/* Everything the reading operations give for a file: one entry per read,
 * its result and the bytes it delivered (each read made before its bytes
 * are taken). */
struct Item {
    std::string what;
    int32_t result;
    std::string bytes;
};

std::string asBytes(const void *p, size_t n) {
    return std::string(static_cast<const char *>(p), n);
}

std::vector<Item> readEverything(int16_t h) {
    std::vector<Item> out;
    std::map<std::string, int> named;
    auto add = [&out, &named](std::string what, int32_t r, std::string bytes) {
        what += " #" + std::to_string(named[what]++);
        out.push_back({std::move(what), r, r < 0 ? std::string() : std::move(bytes)});
    };
    char time[CFS_GENINFO_TIME_LEN], date[CFS_GENINFO_DATE_LEN], comment[CFS_GENINFO_COMMENT_LEN];
    int32_t r = cfs().genInfo(h, time, date, comment);
    add("general", r,
        asBytes(time, sizeof time) + asBytes(date, sizeof date) + asBytes(comment, sizeof comment));
    int16_t counts[4];
    r = cfs().fileInfo(h, &counts[0], &counts[1], &counts[2], &counts[3]);
    add("counts", r, asBytes(counts, sizeof counts));
    for (int kind = 0; kind < 2; ++kind) {
        for (int v = 0; v < counts[1 + kind]; ++v) {
            int16_t size;
            uint8_t type;
            char units[CFS_VARDESC_UNITS_LEN], description[CFS_VARDESC_DESC_LEN];
            r = cfs().varDesc(h, v, kind, &size, &type, units, description);
            add("var desc", r,
                asBytes(&size, 2) + asBytes(&type, 1) + asBytes(units, sizeof units) +
                    asBytes(description, sizeof description));
        }
    }
    std::vector<char> value(CFS_VAR_VALUE_AREA);
    for (int v = 0; v < counts[1]; ++v) {
        std::fill(value.begin(), value.end(), 0);
        r = cfs().getVarVal(h, v, 0, 1, value.data());
        add("file var", r, asBytes(value.data(), 64));
    }
    for (int c = 0; c < counts[0]; ++c) {
        char name[CFS_CHAN_NAME_LEN], yu[CFS_CHAN_UNITS_LEN], xu[CFS_CHAN_UNITS_LEN];
        int8_t type, kind;
        int16_t spacing, other;
        r = cfs().getFileChan(h, c, name, yu, xu, &type, &kind, &spacing, &other);
        add("file chan", r,
            asBytes(name, sizeof name) + asBytes(yu, sizeof yu) + asBytes(xu, sizeof xu) +
                asBytes(&type, 1) + asBytes(&kind, 1) + asBytes(&spacing, 2) + asBytes(&other, 2));
    }
    for (int s = 1; s <= counts[3]; ++s) {
        const std::string at = "section " + std::to_string(s) + " ";
        const int32_t size = cfs().dsSize(h, s);
        add(at + "size", size, asBytes(&size, 4));
        uint16_t flags = 0;
        r = cfs().dsFlags(h, s, 0, &flags);
        add(at + "flags", r, asBytes(&flags, 2));
        for (int v = 0; v < counts[2]; ++v) {
            std::fill(value.begin(), value.end(), 0);
            r = cfs().getVarVal(h, v, 1, s, value.data());
            add(at + "var", r, asBytes(value.data(), 64));
        }
        for (int c = 0; c < counts[0]; ++c) {
            int32_t start = 0, points = 0;
            float sc[4];
            r = cfs().getDSChan(h, c, s, &start, &points, &sc[0], &sc[1], &sc[2], &sc[3]);
            add(at + "chan", r, asBytes(&start, 4) + asBytes(&points, 4) + asBytes(sc, sizeof sc));
            std::vector<char> buf(2 * 32767, 0);
            const int16_t n = cfs().chanData(h, c, s, 0, 32767, buf.data(),
                                             static_cast<int32_t>(buf.size()));
            add(at + "chan data", n > 0 ? n : -1, asBytes(buf.data(), buf.size()));
        }
        for (int32_t off = 0; size > 0 && off < size; off += 65534) {
            const int32_t n = std::min<int32_t>(65534, size - off);
            std::vector<char> buf(static_cast<size_t>(n), 0);
            r = cfs().readData(h, s, off, n, buf.data());
            add(at + "bytes at " + std::to_string(off), r, asBytes(buf.data(), buf.size()));
        }
    }
    clearError();
    return out;
}

/* A file of version 2 with values easy to find in its bytes. */
void writeSample(const std::string &path) {
    CfsVarDesc fv[2] = {varDesc("FileVarNumber", 6, "V", 0), varDesc("FileVarText", 7, "", 12)};
    CfsVarDesc dv[1] = {varDesc("SweepLabel", 7, "", 16)};
    int16_t h = cfs().create(path.c_str(), "comment-to-flip", 0, 2, fv, dv, 2, 1);
    ASSERT_GE(h, 0);
    ASSERT_EQ(cfs().setFileChan(h, 0, "ChannelNameA", "mV", "s", 2, 0, 2, 0), 0);
    ASSERT_EQ(cfs().setFileChan(h, 1, "ChannelNameB", "pA", "s", 4, 0, 4, 0), 0);
    const double number = 1234.5678;
    ASSERT_EQ(cfs().setVarVal(h, 0, 0, 0, &number), 0);
    ASSERT_EQ(cfs().setVarVal(h, 1, 0, 0, "file-value"), 0);
    for (int s = 1; s <= kSections; ++s) {
        /* 3000 int16 of channel 0 then 3000 int32 of channel 1. */
        const std::vector<unsigned char> bytes = distinctBytes(18000, static_cast<unsigned>(s));
        ASSERT_EQ(writeAll(h, 0, 0, bytes), 0);
        ASSERT_EQ(cfs().setDSChan(h, 0, 0, 0, 3000, 1, 0, 1, 0), 0);
        ASSERT_EQ(cfs().setDSChan(h, 1, 0, 6000, 3000, 1, 0, 1, 0), 0);
        const std::string label = "label-of-" + std::to_string(s);
        ASSERT_EQ(cfs().setVarVal(h, 0, 1, 0, label.c_str()), 0);
        ASSERT_EQ(cfs().insertDS(h, 0, s), 0);
    }
    ASSERT_EQ(cfs().close(h), 0);
}

int rootPage(const std::string &path, const char *table) {
    sqlite3 *db = nullptr;
    int page = 0;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE name = ?1", -1, &s,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(s, 1, table, -1, SQLITE_STATIC);
            if (sqlite3_step(s) == SQLITE_ROW) {
                page = sqlite3_column_int(s, 0);
            }
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return page;
}

/* The outcome of reading a damaged copy: found when opening, or by some
 * read; never a read that delivers other bytes than the clean file's. */
void expectFoundNeverGood(const std::string &path, const std::vector<Item> &clean,
                          const std::string &what) {
    const int16_t h = cfs().open(path.c_str(), 0, 0);
    if (h < 0) {
        EXPECT_EQ(h, -3) << what;
        clearError();
        return;
    }
    const std::vector<Item> seen = readEverything(h);
    cfs().close(h);
    clearError();
    /* A read that failed can leave out those that depend on it (no size,
     * no pieces of bytes): every read made is matched with the clean one. */
    std::map<std::string, const Item *> made;
    for (const Item &i : clean) {
        made[i.what] = &i;
    }
    int failed = seen.size() < clean.size() ? 1 : 0;
    for (const Item &i : seen) {
        ASSERT_TRUE(made.count(i.what)) << what << ": " << i.what;
        const Item &was = *made[i.what];
        if (i.result < 0) {
            ++failed;
            EXPECT_TRUE(i.result == -12 || i.result == -3 || i.result == -1)
                << what << ": " << i.what << " gave " << i.result;
        } else {
            EXPECT_TRUE(i.bytes == was.bytes && i.result == was.result)
                << what << ": " << i.what << " read back changed as good";
        }
    }
    if (failed == 0) {
        /* Damage to a page that no read touches, and that changes nothing
         * read: a file of version 2 opened to read checks such pages only
         * as they are read, an edit checks every page before it changes. */
        EXPECT_EQ(editRefusal(path), -3) << what << ": nothing found";
        clearError();
    }
}

class Checksums : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.file("sample.cfs");
        writeSample(path_);
        bytes_ = slurp(path_);
        const int16_t h = cfs().open(path_.c_str(), 0, 0);
        ASSERT_GE(h, 0);
        clean_ = readEverything(h);
        ASSERT_EQ(cfs().close(h), 0);
        for (const Item &i : clean_) {
            ASSERT_GE(i.result, 0) << i.what;
        }
    }
    size_t find(const std::string &needle) const {
        const size_t at = bytes_.find(needle);
        EXPECT_NE(at, std::string::npos) << needle;
        return at;
    }
    size_t findSection(int s, size_t offset) const {
        const std::vector<unsigned char> b = distinctBytes(18000, static_cast<unsigned>(s));
        return find(std::string(b.begin() + static_cast<long>(offset),
                                b.begin() + static_cast<long>(offset) + 48));
    }
    TempDir dir_;
    std::string path_, bytes_;
    std::vector<Item> clean_;
};

TEST_F(Checksums, ACleanFileReadsWhole) {
    int16_t h = cfs().open(path_.c_str(), 0, 0);
    ASSERT_GE(h, 0);
    int32_t version = 0, sums = -1;
    const auto checks = reinterpret_cast<CfsFileChecksFn>(cfs().lookup(CFS_ORD_FILE_CHECKS));
    ASSERT_NE(checks, nullptr);
    EXPECT_EQ(checks(h, &version, &sums), 0);
    EXPECT_EQ(version, 2);
    EXPECT_EQ(sums, 1);
    EXPECT_EQ(readAll(h, 3), distinctBytes(18000, 3));
    EXPECT_EQ(cfs().close(h), 0);
}

TEST_F(Checksums, EveryFlippedBitIsFoundAndNeverReadAsGood) {
    struct Case {
        std::string what;
        size_t at;
        int bit;
    };
    std::vector<Case> cases = {
        {"header: page size", 16, 0},
        {"header: format version", 63, 1},
        {"schema text", find("CREATE TABLE checksum") + 30, 2},
        {"file comment", find("comment-to-flip") + 3, 0},
        {"channel name", find("ChannelNameB") + 8, 5},
        {"variable description", find("SweepLabel") + 2, 1},
        {"file variable value", find("file-value") + 1, 3},
        {"section variable value", find("label-of-3") + 9, 0},
        {"first section's samples", findSection(1, 100), 4},
        {"middle section's samples", findSection(3, 9000), 6},
        {"last section's samples", findSection(kSections, 17000), 7},
    };
    for (const char *table : {"channel", "checksum", "chunk", "file", "section", "section_channel",
                              "var_desc", "var_value"}) {
        /* The root page's count of cells. */
        const int page = rootPage(path_, table);
        ASSERT_GT(page, 1) << table;
        cases.push_back(
            {std::string("table ") + table, static_cast<size_t>(page - 1) * kPage + 4, 0});
    }
    for (const Case &c : cases) {
        std::string damaged = bytes_;
        ASSERT_LT(c.at, damaged.size()) << c.what;
        damaged[c.at] = static_cast<char>(damaged[c.at] ^ (1 << c.bit));
        const std::string path = dir_.file("flipped.cfs");
        spit(path, damaged);
        expectFoundNeverGood(path, clean_, c.what);
        /* Found by reading, the file is as it was. */
        EXPECT_TRUE(slurp(path) == damaged) << c.what;
        std::remove(path.c_str());
    }
}

/* Operation 112 checks every page whatever has been read: a page of a
 * table that grows with the sections, which a file opened to read leaves
 * to the reads that touch it, is found damaged with no read at all. */
TEST_F(Checksums, CheckingEveryPageFindsDamageNoReadTouched) {
    const auto checkPages = reinterpret_cast<CfsCheckPagesFn>(cfs().lookup(CFS_ORD_CHECK_PAGES));
    ASSERT_NE(checkPages, nullptr);
    for (int32_t write : {0, 1}) {
        const int16_t h = cfs().open(path_.c_str(), write, 0);
        ASSERT_GE(h, 0);
        EXPECT_EQ(checkPages(h), 0) << "clean, opened with write " << write;
        EXPECT_EQ(cfs().close(h), 0);
    }
    EXPECT_TRUE(slurp(path_) == bytes_);
    EXPECT_EQ(checkPages(40), -5);
    EXPECT_RECORDED(40, CFS_ORD_CHECK_PAGES, -5);

    /* Opening reads the greatest section number, from the one page of the
     * small `section` table here; the pages of these it leaves to reads. */
    for (const char *table : {"section_channel", "var_value", "chunk"}) {
        /* The root page's count of cells. */
        const int page = rootPage(path_, table);
        ASSERT_GT(page, 1) << table;
        std::string damaged = bytes_;
        damaged[static_cast<size_t>(page - 1) * kPage + 4] ^= 1;
        const std::string path = dir_.file("structure.cfs");
        spit(path, damaged);
        const int16_t h = cfs().open(path.c_str(), 0, 0);
        ASSERT_GE(h, 0) << table << ": opening to read checks that table";
        EXPECT_EQ(checkPages(h), -3) << table;
        EXPECT_RECORDED(h, CFS_ORD_CHECK_PAGES, -3);
        EXPECT_EQ(cfs().close(h), 0) << table;
        EXPECT_TRUE(slurp(path) == damaged) << table;
        std::remove(path.c_str());
    }
}

TEST_F(Checksums, ADamagedSectionFailsAloneAndItsPiecesSaySo) {
    std::string damaged = bytes_;
    damaged[findSection(2, 500)] ^= 0x10;
    spit(path_, damaged);
    int16_t h = cfs().open(path_.c_str(), 0, 0);
    ASSERT_GE(h, 0);
    std::vector<char> buf(6000, 0x55);
    EXPECT_EQ(cfs().readData(h, 2, 0, 100, buf.data()), -12);
    EXPECT_RECORDED(h, CFS_ORD_READ_DATA, -12);
    /* The piece delivers nothing; operation 110 tells why. */
    EXPECT_EQ(cfs().chanData(h, 0, 2, 0, 3000, buf.data(), 6000), 0);
    const auto last = reinterpret_cast<CfsLastFailureFn>(cfs().lookup(CFS_ORD_LAST_FAILURE));
    ASSERT_NE(last, nullptr);
    int16_t lh = 0, op = 0, code = 0;
    EXPECT_EQ(last(&lh, &op, &code), 1);
    EXPECT_EQ(lh, h);
    EXPECT_EQ(op, CFS_ORD_GET_CHAN_DATA);
    EXPECT_EQ(code, -12);
    /* Operation 25 still holds the failure for the script. */
    EXPECT_RECORDED(h, CFS_ORD_GET_CHAN_DATA, -12);
    EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](char c) { return c == 0x55 || c == 0; }));
    for (int s : {1, 3, 4, 5}) {
        EXPECT_EQ(readAll(h, s), distinctBytes(18000, static_cast<unsigned>(s))) << s;
    }
    EXPECT_EQ(cfs().close(h), 0);
}

TEST_F(Checksums, EditsKeepTheSumsOfWhatTheyChange) {
    int16_t h = cfs().open(path_.c_str(), 1, 0);
    ASSERT_GE(h, 0);
    const unsigned char patch[4] = {1, 2, 3, 4};
    ASSERT_EQ(cfs().writeData(h, 2, 10, 4, patch), 0);
    ASSERT_EQ(cfs().setComment(h, "edited"), 0);
    ASSERT_EQ(cfs().setVarVal(h, 0, 1, 4, "new label"), 0);
    uint16_t flags = 7;
    ASSERT_EQ(cfs().dsFlags(h, 5, 1, &flags), 0);
    ASSERT_EQ(cfs().setFileChan(h, 0, "Renamed", "mV", "s", 2, 0, 2, 0), 0);
    ASSERT_EQ(cfs().setDSChan(h, 1, 3, 6000, 2999, 2, 0, 1, 0), 0);
    ASSERT_EQ(cfs().removeDS(h, 1), 0);
    /* A section written out of order, summed by reading it back. */
    const std::vector<unsigned char> bytes = distinctBytes(3000000, 9);
    ASSERT_EQ(writeAll(h, 0, 1000000, {bytes.begin() + 1000000, bytes.end()}), 0);
    ASSERT_EQ(writeAll(h, 0, 0, {bytes.begin(), bytes.begin() + 1000000}), 0);
    ASSERT_EQ(cfs().insertDS(h, 0, 0), 0);
    ASSERT_EQ(cfs().close(h), 0);

    h = cfs().open(path_.c_str(), 0, 0);
    ASSERT_GE(h, 0);
    const std::vector<Item> all = readEverything(h);
    for (const Item &i : all) {
        EXPECT_GE(i.result, 0) << i.what;
    }
    std::vector<unsigned char> expect = distinctBytes(18000, 2);
    std::copy(patch, patch + 4, expect.begin() + 10);
    EXPECT_EQ(readAll(h, 1), expect);
    EXPECT_EQ(readAll(h, 5), bytes);
    EXPECT_EQ(cfs().close(h), 0);
}

/* The fixture was written by the library of version 0.2.0. */
std::string fixture() { return std::string(TOLVEXAN_SOURCE_DIR) + "/tests/fixtures/v1_small.cfs"; }

TEST(Version1, ReadsWithoutChecksumsAndGainsThemWhereEdited) {
    TempDir dir;
    const std::string path = dir.file("v1.cfs");
    spit(path, slurp(fixture()));
    const auto checks = reinterpret_cast<CfsFileChecksFn>(cfs().lookup(CFS_ORD_FILE_CHECKS));
    int16_t h = cfs().open(path.c_str(), 0, 0);
    ASSERT_GE(h, 0);
    int32_t version = 0, sums = -1;
    EXPECT_EQ(checks(h, &version, &sums), 0);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(sums, 0);
    for (const Item &i : readEverything(h)) {
        EXPECT_GE(i.result, 0) << i.what;
    }
    for (int s = 1; s <= 3; ++s) {
        std::vector<int16_t> vm(static_cast<size_t>(10 * s));
        ASSERT_EQ(cfs().chanData(h, 0, s, 0, 10 * s, vm.data(), 20 * s), 10 * s);
        for (int i = 0; i < 10 * s; ++i) {
            EXPECT_EQ(vm[static_cast<size_t>(i)], s * 1000 + i);
        }
    }
    EXPECT_EQ(cfs().close(h), 0);
    const std::string before = slurp(path);

    /* Opened to edit and closed unchanged, it keeps every byte. */
    h = cfs().open(path.c_str(), 1, 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(cfs().close(h), 0);
    EXPECT_TRUE(slurp(path) == before);

    /* An edit of section 2 and a new section give those checksums. */
    h = cfs().open(path.c_str(), 1, 0);
    ASSERT_GE(h, 0);
    const int16_t patch = 7777;
    ASSERT_EQ(cfs().writeData(h, 2, 0, 2, &patch), 0);
    const std::vector<unsigned char> added = distinctBytes(40, 4);
    ASSERT_EQ(writeAll(h, 0, 0, added), 0);
    ASSERT_EQ(cfs().setDSChan(h, 0, 0, 0, 20, 1, 0, 1, 0), 0);
    ASSERT_EQ(cfs().setDSChan(h, 1, 0, 0, 10, 1, 0, 1, 0), 0);
    ASSERT_EQ(cfs().insertDS(h, 0, 0), 0);
    ASSERT_EQ(cfs().close(h), 0);

    h = cfs().open(path.c_str(), 0, 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(checks(h, &version, &sums), 0);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(sums, 2);
    for (const Item &i : readEverything(h)) {
        EXPECT_GE(i.result, 0) << i.what;
    }
    EXPECT_EQ(readAll(h, 4), added);
    EXPECT_EQ(cfs().close(h), 0);

    /* The new section's bytes are checked now. */
    std::string damaged = slurp(path);
    const size_t at = damaged.find(std::string(added.begin(), added.end()));
    ASSERT_NE(at, std::string::npos);
    damaged[at + 5] ^= 1;
    spit(path, damaged);
    h = cfs().open(path.c_str(), 0, 0);
    ASSERT_GE(h, 0);
    std::vector<unsigned char> buf(40);
    EXPECT_EQ(cfs().readData(h, 4, 0, 40, buf.data()), -12);
    EXPECT_EQ(cfs().readData(h, 1, 0, 20, buf.data()), 0);
    EXPECT_EQ(cfs().close(h), 0);
    clearError();
}

}  // namespace
