/*
 * Checksums of what a file stores: XXH3 (64 bits, seed 0) from the xxHash
 * library, over each chunk row of a placed section's bytes, over each
 * section's descriptions and values, and over the file's descriptions and
 * file variables. They live in the table `checksum` (see FORMAT.md,
 * "Checksums"); this file holds the table's text, the byte layouts that
 * are summed, and the running sums of the section being assembled. The
 * file object calls it where rows are written and read.
 */
#ifndef TOLVEXAN_LIBRARY_CFS_CHECKSUM_H
#define TOLVEXAN_LIBRARY_CFS_CHECKSUM_H

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tolvexan::cfslib::checksum {

/* The table's text as sqlite_schema holds it, and its name. */
extern const char *const kTableName;
extern const char *const kTableSql;

/* The part of an owner's sums that its descriptions have; chunk row i of a
 * section is part i. */
constexpr int64_t kDescriptions = -1;

/* The sum of n bytes. */
uint64_t of(const void *p, size_t n);

/* Builds the byte layout of a set of descriptions and sums it: integers as
 * 8 bytes little-endian, byte strings as their length (8 bytes) and bytes.
 * Adding is inline: a run of sections lays out tens of values each. */
class Layout {
public:
    Layout &add(int64_t v) {
        /* Little-endian: the value's own bytes on such a host (a copy
         * through bytes stored one by one would stall the load of them). */
        uint64_t le = static_cast<uint64_t>(v);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        le = __builtin_bswap64(le);
#endif
        return put(&le, sizeof le);
    }
    Layout &add(const void *p, size_t n) {
        add(static_cast<int64_t>(n));
        return put(p, n);
    }
    Layout &add(const std::string &s) { return add(s.data(), s.size()); }
    /* Bytes begin .. end of another layout, as they are. */
    Layout &append(const Layout &from, size_t begin, size_t end) {
        return put(from.bytes_.get() + begin, end - begin);
    }
    uint64_t sum() const { return of(bytes_.get(), used_); }
    size_t size() const { return used_; }
    void clear() { used_ = 0; }

private:
    Layout &put(const void *p, size_t n) {
        if (n > 0) {
            if (capacity_ - used_ < n) {
                grow(n);
            }
            std::memcpy(bytes_.get() + used_, p, n);
            used_ += n;
        }
        return *this;
    }
    void grow(size_t n);
    /* Its first used_ bytes are the layout; the rest is not initialised. */
    std::unique_ptr<unsigned char[]> bytes_;
    size_t capacity_ = 0;
    size_t used_ = 0;
};

/* The sums of the chunk rows of the section being assembled, taken as its
 * bytes are written, so that placing it need not read them again. Only
 * bytes written in order from the section's start are summed so; a write
 * anywhere else (over bytes already written, or past a gap) breaks the
 * run, and placement then reads the rows back. Bytes past the last one
 * written are zero. */
class RunningSums {
public:
    explicit RunningSums(int64_t rowBytes);
    ~RunningSums();
    RunningSums(const RunningSums &) = delete;
    RunningSums &operator=(const RunningSums &) = delete;

    void reset();
    void wrote(int64_t offset, int64_t bytes, const unsigned char *src);
    /* The sums of rows 0 .. rows - 1 of a section of `size` bytes; false
     * when the run was broken and the rows must be read back. */
    bool finish(int64_t size, std::vector<uint64_t> *sums);

private:
    void feed(const unsigned char *src, int64_t bytes);
    int64_t rowBytes_;
    bool broken_ = false;
    int64_t end_ = 0; /* bytes summed from the section's start */
    struct State;
    std::unique_ptr<State> state_;
    std::vector<uint64_t> done_; /* sums of the rows completed */
};

/* Adds the columns of every row a statement yields to a layout, each as
 * its type and its value (integers as integers, blobs as byte strings;
 * other types as their type alone). SQLITE_OK, or the error of the step. */
int addRows(sqlite3_stmt *s, Layout *layout);
/* Adds the columns of the row a statement stands on, as addRows does. */
void addRow(sqlite3_stmt *s, Layout *layout);
/* Adds one value, as addRow adds a column. */
void addValue(sqlite3_value *value, Layout *layout);

/* The file's own values in the order and columns of their sum. */
extern const char *const kFileValuesSql;

/* The sum of the file's descriptions (its `file` row, channels, variable
 * descriptions and file variable values), read from the database. */
int fileSum(sqlite3 *db, uint64_t *sum);

/* Makes the table in a database and stores the sum of its file's
 * descriptions: a new file's last step before its first commit. */
int createTable(sqlite3 *db);

/* Whether the database holds the table; false when that cannot be read. */
bool tableExists(sqlite3 *db, bool *exists);

}  // namespace tolvexan::cfslib::checksum

#endif
