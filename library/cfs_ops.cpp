/*
 * The operations on an open file: writing and assembling data sections,
 * descriptions and values, and reading them back.
 *
 * Section bytes live in chunk rows of 1 MiB. Chunks of a placed section
 * have their exact lengths; chunks of the section being assembled are all
 * whole (zero beyond its size), so it grows by blob writes, and placing it
 * only renumbers rows and cuts its last chunk to length. Its descriptions,
 * values and flags are held in memory, where describing it costs no
 * statement, until placing it writes them with its row, or a commit
 * stores them under number 0.
 *
 * A file being edited works as one being written: it has a section 0, and
 * sections are inserted, appended, cleared and removed alike. Its section 0
 * is begun by its first change, so that opening to edit and reading write
 * nothing; until then it is empty and described by the file's last section.
 * What an edit refuses is a change of how stored bytes read: a file
 * channel's data type and spacing, while any section holds bytes.
 */
#include <algorithm>
#include <cstring>

#include "library/cfs_file.h"
#include "library/cfs_util.h"

namespace tolvexan::cfslib {

// Finds the record of a section by its number: 0 is the one being assembled, 1..n are the placed
// ones. On null the reason is left in sectionFailure_, which callers return as their result. It is
// set to the bad-number code first, so that only a failed load replaces it, and the next call
// overwrites it.
const SectionRec *CfsFile::section(int32_t number) const {
    sectionFailure_ = kErrBadSection;
    if (number == 0) {
        return hasStaged_ ? &staged_ : nullptr;
    }
    if (number < 0 || number > static_cast<int32_t>(sections_.size())) {
        return nullptr;
    }
    const SectionRec &rec = sections_[static_cast<size_t>(number) - 1];
    if (rec.id == 0) {
        /* Not read yet (a version-2 file opened to read). */
        const int16_t r = const_cast<CfsFile *>(this)->loadSection(number);
        if (r != kOk) {
            sectionFailure_ = r;
            return nullptr;
        }
    }
    return &rec;
}

// Reads the row of one placed section into its slot of sections_. The number was already found to
// lie within the known count, so a missing row is no bad argument but a file that does not hold
// what it should, and gives kErrNotOurs. The slot is assigned only after the whole record has been
// accepted.
int16_t CfsFile::loadSection(int32_t number) {
    int rc;
    sqlite3_stmt *s = stmt(kQGetSection, &rc);
    if (s == nullptr) {
        return readFailure(rc);
    }
    Reset reset(s);
    sqlite3_bind_int(s, 1, number);
    rc = sqlite3_step(s);
    if (rc != SQLITE_ROW) {
        return rc == SQLITE_DONE ? kErrNotOurs : readFailure(rc);
    }
    SectionRec rec;
    if (!sectionRecord(s, 0, &rec)) {
        return kErrNotOurs;
    }
    sections_[static_cast<size_t>(number) - 1] = rec;
    return kOk;
}

// Gathers the six columns from `at` on (start, points, four scales) and leaves the checking to the
// overload below, so that a stepped row and a list of values are judged by the same rules.
bool sectionChannelRow(sqlite3_stmt *s, int at, int64_t *start, int64_t *points, float scales[4]) {
    sqlite3_value *v[6];
    for (int i = 0; i < 6; ++i) {
        v[i] = sqlite3_column_value(s, at + i);
    }
    return sectionChannelRow(v, start, points, scales);
}

// Start and points must lie in 0..INT32_MAX, which is what lets callers narrow them to 32 bits
// without a further test. Scales are stored as the bit patterns of floats, so they may take the
// whole signed 32-bit range. With null scales they are still checked, just not handed out. The
// outputs mean something only when the result is true.
bool sectionChannelRow(sqlite3_value *const *v, int64_t *start, int64_t *points, float scales[4]) {
    if (!intValue(v[0], 0, INT32_MAX, start) || !intValue(v[1], 0, INT32_MAX, points)) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        int64_t bits;
        if (!intValue(v[2 + i], INT32_MIN, INT32_MAX, &bits)) {
            return false;
        }
        if (scales != nullptr) {
            scales[i] = bitsFloat(bits);
        }
    }
    return true;
}

SectionRec *CfsFile::section(int32_t number) {
    return const_cast<SectionRec *>(static_cast<const CfsFile *>(this)->section(number));
}

// Gives the id under which a section's channel rows and values are found. A section 0 not yet
// begun has none of its own and borrows those of the last placed section; 0 means that there is no
// such section either, and callers then supply the defaults of a new file.
int64_t CfsFile::rowsOf(const SectionRec &s) const {
    if (&s != &staged_ || !stagedUnbegun_) {
        return s.id;
    }
    return sections_.empty() ? 0 : sections_.back().id;
}

// Turns a section 0 that exists in name only into a real one, with an id and with descriptions and
// values copied into memory. It does nothing when that has happened already, so each changing
// method may call it first. The members are changed only after the database steps have succeeded.
int16_t CfsFile::beginStaged() {
    if (!stagedUnbegun_) {
        return kOk;
    }
    // The descriptions are copied from the last section's rows, so sections still held in memory
    // must be written before those rows are looked up.
    if (const int16_t r = settle(); r != kOk) {
        return r;
    }
    if (nextSectionId_ >= kMaxSectionId) {
        return kErrBadSection;
    }
    // Has to be asked while stagedUnbegun_ is still set: once the section is begun, rowsOf gives
    // its own id instead of the last section's.
    const int64_t from = rowsOf(staged_);
    const int64_t id = nextSectionId_;
    int rc = loadStagedRows(from);
    /* At most one section 0: one left over goes, bytes and all. */
    if (rc == SQLITE_OK && leftover_ != 0) {
        rc = deleteSectionRows(leftover_, 0, false);
    }
    if (rc != SQLITE_OK) {
        return storageFailure(rc);
    }
    stagedInDb_ = false;
    stagedRowsDirty_ = false;
    leftover_ = 0;
    staged_ = SectionRec{id, 0, 0};
    tail_.clear();
    tailIndex_ = 0;
    tailStored_ = true;
    stagedUnbegun_ = false;
    ++nextSectionId_;
    return kOk;
}

// Fills the held channel descriptions and values from the rows of section `from`, or with defaults
// when it is 0. Everything is built in local vectors and moved into the members at the end, so a
// failure halfway leaves the held ones as they were. The result is an SQLite code, and badly
// formed rows are reported as SQLITE_CORRUPT.
int CfsFile::loadStagedRows(int64_t from) {
    std::vector<StagedChannel> channels(channels_.size());
    std::vector<std::string> values(dsVars_.size());
    if (from == 0) {
        /* As a new file's first section: unscaled, values zero (numbers)
         * and empty (texts). */
        for (StagedChannel &c : channels) {
            // Held scales are float bits, not numbers: 1.0f is kept as 0x3F800000. Assigning a
            // plain 1 here would give a tiny fraction when read back.
            c.scales[0] = c.scales[2] = floatBits(1.0f);
        }
        for (size_t i = 0; i < values.size(); ++i) {
            values[i].assign(static_cast<size_t>(cfsElementSize(dsVars_[i].type)), '\0');
        }
    } else {
        int rc;
        sqlite3_stmt *s = stmt(kQSectionChannels, &rc);
        if (s == nullptr) {
            return rc;
        }
        {
            Reset reset(s);
            sqlite3_bind_int64(s, 1, from);
            size_t n = 0;
            while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
                int64_t chan, bits;
                // The rows must be numbered 0, 1, 2 and so on without a gap: rows 0 and 2 fail at
                // n = 1, where 1 is expected. The test of n against the size comes first, since
                // the later ones write to channels[n].
                if (n >= channels.size() || !intColumn(s, 1, 0, INT32_MAX, &chan) ||
                    chan != static_cast<int64_t>(n) ||
                    !intColumn(s, 2, 0, INT32_MAX, &channels[n].start) ||
                    !intColumn(s, 3, 0, INT32_MAX, &channels[n].points)) {
                    return SQLITE_CORRUPT;
                }
                for (int i = 0; i < 4; ++i) {
                    if (!intColumn(s, 4 + i, INT32_MIN, INT32_MAX, &bits)) {
                        return SQLITE_CORRUPT;
                    }
                    channels[n].scales[i] = static_cast<int32_t>(bits);
                }
                ++n;
            }
            if (rc != SQLITE_DONE) {
                return rc;
            }
            // The loop refuses a row too many; this refuses a row too few, so the held list has
            // one entry for each channel of the file and can be indexed by channel number
            // unchecked.
            if (n != channels.size()) {
                return SQLITE_CORRUPT;
            }
        }
        s = stmt(kQSectionValues, &rc);
        if (s == nullptr) {
            return rc;
        }
        Reset reset(s);
        sqlite3_bind_int64(s, 1, from);
        size_t n = 0;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            int64_t varNo;
            if (n >= values.size() || !intColumn(s, 1, 0, INT32_MAX, &varNo) ||
                varNo != static_cast<int64_t>(n) || sqlite3_column_type(s, 2) != SQLITE_BLOB) {
                return SQLITE_CORRUPT;
            }
            const void *p = sqlite3_column_blob(s, 2);
            const int bytes = sqlite3_column_bytes(s, 2);
            // SQLite gives a null pointer for a blob of no bytes; the value then stays the empty
            // string it was created as.
            if (bytes > 0 && p != nullptr) {
                values[n].assign(static_cast<const char *>(p), static_cast<size_t>(bytes));
            }
            ++n;
        }
        if (rc != SQLITE_DONE) {
            return rc;
        }
        if (n != values.size()) {
            return SQLITE_CORRUPT;
        }
    }
    stagedChannels_ = std::move(channels);
    stagedValues_ = std::move(values);
    return SQLITE_OK;
}

// Feeds the held rows to a checksum layout: for each column its type, then its value, with -2
// closing the channel rows and another -2 closing the values. The column order is that of
// bindChannelRow and of the values in writeRows. Changing it in one place alone would give sums
// that no longer fit the stored rows.
void CfsFile::layStagedRows(int64_t id, checksum::Layout *layout) const {
    for (size_t c = 0; c < stagedChannels_.size(); ++c) {
        const StagedChannel &row = stagedChannels_[c];
        for (int64_t v : {id, static_cast<int64_t>(c), row.start, row.points}) {
            layout->add(SQLITE_INTEGER).add(v);
        }
        for (int i = 0; i < 4; ++i) {
            layout->add(SQLITE_INTEGER).add(static_cast<int64_t>(row.scales[i]));
        }
    }
    // Written also when there are no channels, so that the end of this part is marked whatever its
    // length.
    layout->add(-2);
    for (size_t v = 0; v < stagedValues_.size(); ++v) {
        layout->add(SQLITE_INTEGER).add(id).add(SQLITE_INTEGER).add(static_cast<int64_t>(v));
        layout->add(SQLITE_BLOB).add(stagedValues_[v]);
    }
    layout->add(-2);
}

// Binds the eight columns of one channel row from parameter `at` on: id, channel, start, points
// and the four scales as bits. Both writeRows and settleRows pass 8 as the row's width to
// insertRows, so a column added here must be counted there as well.
static void bindChannelRow(sqlite3_stmt *s, int at, int64_t id, size_t chan, const int64_t start,
                           const int64_t points, const int32_t scales[4]) {
    sqlite3_bind_int64(s, at, id);
    sqlite3_bind_int64(s, at + 1, static_cast<int64_t>(chan));
    sqlite3_bind_int64(s, at + 2, start);
    sqlite3_bind_int64(s, at + 3, points);
    for (int i = 0; i < 4; ++i) {
        sqlite3_bind_int(s, at + 4 + i, scales[i]);
    }
}

// Inserts channel rows and then values under the given id. insertRows gets a statement for several
// rows and one for a single row, the number of rows, the parameters per row, and a function that
// binds row number c or v starting at parameter `at`. The values are not tried once the channel
// rows have failed.
int CfsFile::writeRows(int64_t id, const std::vector<StagedChannel> &channels,
                       const std::vector<std::string> &values) {
    int rc = insertRows(kQInsertSectionChannels, kQInsertSectionChannel, channels.size(), 8,
                        [&](sqlite3_stmt *s, int at, size_t c) {
                            const StagedChannel &row = channels[c];
                            bindChannelRow(s, at, id, c, row.start, row.points, row.scales);
                        });
    if (rc == SQLITE_OK) {
        rc = insertRows(kQInsertVarValues, kQInsertVarValue, values.size(), 3,
                        [&](sqlite3_stmt *s, int at, size_t v) {
                            sqlite3_bind_int64(s, at, id);
                            sqlite3_bind_int64(s, at + 1, static_cast<int64_t>(v));
                            bindText(s, at + 2, values[v]);
                        });
    }
    return rc;
}

// With a layout, the rows are also laid out for the section's sum as they are written. placeStaged
// passes one; storeStaged passes null, since it writes no sum for section 0.
int CfsFile::writeStagedRows(int64_t id, checksum::Layout *layout) {
    if (layout != nullptr) {
        layStagedRows(id, layout);
    }
    return writeRows(id, stagedChannels_, stagedValues_);
}

// Turns an SQLite code met while reading into the library's own. The low byte is the primary code,
// so an extended one such as 769 is taken as 769 & 0xff = 1, SQLITE_ERROR.
int16_t CfsFile::readFailure(int rc) {
    /* A blob that is missing or shorter than the state says means damage. */
    int16_t code = (rc & 0xff) == SQLITE_ERROR ? kErrNotOurs : codeFor(rc);
    dropBlob();
    // Autocommit being on means that no transaction is open any more. The code of the failed read
    // is still what the caller gets, unless storageFailure has marked the handle dead; then its
    // code counts for more.
    if (sqlite3_get_autocommit(db_)) {
        /* SQLite ended the transaction; start again from the file, unless
         * that lost accepted work and failed the handle. */
        const int16_t r = storageFailure(rc);
        if (dead_) {
            return r;
        }
    }
    return code;
}

// Points the one blob handle at a chunk row. Staying on the same row costs nothing, and moving to
// another reuses the open handle. A handle expires when its row is changed by a statement, which
// is why the methods that insert or delete chunk rows call dropBlob first.
int CfsFile::seekChunk(int64_t chunkId) {
    if (blob_ != nullptr && blobChunk_ == chunkId) {
        return SQLITE_OK;
    }
    if (blob_ != nullptr) {
        if (sqlite3_blob_reopen(blob_, chunkId) == SQLITE_OK) {
            blobChunk_ = chunkId;
            return SQLITE_OK;
        }
        // A handle whose reopening failed is aborted and can serve no further row, so it is given
        // up and a new one is opened below.
        dropBlob();
    }
    int rc = sqlite3_blob_open(db_, "main", "chunk", "data", chunkId,
                               mode_ == Mode::kReadOnly ? 0 : 1, &blob_);
    if (rc != SQLITE_OK) {
        // Closing a null handle does nothing, so this holds whether or not the failed open left
        // one. blob_ must end up null, or the next call would try to move a handle that is gone.
        sqlite3_blob_close(blob_);
        blob_ = nullptr;
        return rc;
    }
    blobChunk_ = chunkId;
    return SQLITE_OK;
}

/* A chunk row's length as the file must hold it: 1 MiB but the last of a
 * section, which holds the rest. Rows of a version-1 section being
 * assembled are all whole. */
int64_t CfsFile::chunkLength(const SectionRec &s, int64_t index) const {
    if (&s == &staged_ && version_ == 1) {
        return kChunkBytes;
    }
    // For a section of 2,500,000 bytes, chunks 0 and 1 give 1,048,576 and chunk 2 gives 2,500,000
    // - 2,097,152 = 402,848. The index must be that of a chunk the section reaches, or the result
    // is zero or negative.
    return std::min(kChunkBytes, s.size - index * kChunkBytes);
}

// Copies a range of a section's bytes to dst. Callers have checked that the range lies inside the
// section. For section 0 the part in the tail is copied from memory first, and what lies below it
// is then read from the rows like that of a placed section.
int16_t CfsFile::readRange(const SectionRec &s, int64_t offset, int64_t bytes, unsigned char *dst) {
    if (&s == &staged_) {
        /* Bytes of the tail are in memory only. */
        const int64_t base = tailIndex_ * kChunkBytes;
        // With tailIndex_ 1 the tail starts at 1,048,576. Reading 1000 bytes from 1,048,000 copies
        // the last 424 of them from the tail to dst + 576, and leaves bytes = 576 for the rows. A
        // range wholly inside the tail leaves 0.
        if (offset + bytes > base) {
            const int64_t from = std::max(offset, base);
            std::memcpy(dst + (from - offset), tail_.data() + (from - base),
                        static_cast<size_t>(offset + bytes - from));
            bytes = std::max<int64_t>(0, base - offset);
        }
    }
    // Each step handles the part of the range inside one chunk: `within` is where it starts in the
    // chunk, `take` its length and `done` the bytes already delivered. checkedRead may deliver the
    // part itself and set `served`; otherwise it is read from the blob.
    return eachChunk(offset, bytes, [&](int64_t index, int64_t within, int64_t take, int64_t done) {
        unsigned char *into = dst + done;
        bool served = false;
        if (const int16_t r = checkedRead(s, index, within, take, into, &served); r != kOk) {
            return r;
        }
        // The chunks of a section have consecutive keys starting at id * kChunksPerSection. The
        // key is built from the id and not from the section's number, so renumbering sections
        // touches no chunk row.
        int rc = served ? SQLITE_OK : seekChunk(s.id * kChunksPerSection + index);
        // A row of another length than the section's size calls for is taken as damage, before any
        // byte of it is handed out.
        if (rc == SQLITE_OK && !served && sqlite3_blob_bytes(blob_) != chunkLength(s, index)) {
            return readFailure(SQLITE_CORRUPT);
        }
        if (rc == SQLITE_OK && !served) {
            rc = sqlite3_blob_read(blob_, into, static_cast<int>(take), static_cast<int>(within));
        }
        return rc == SQLITE_OK ? kOk : readFailure(rc);
    });
}

int16_t CfsFile::writeRange(const SectionRec &s, int64_t offset, int64_t bytes,
                            const unsigned char *src) {
    if (const int rc = touchFirstPage(); rc != SQLITE_OK) {
        return storageFailure(rc);
    }
    // Section 0 is recognised by its address, here as in readRange, chunkLength and rowsOf. Pass
    // the member itself: a copy of staged_ would be treated as a placed section and its tail would
    // be overlooked.
    return &s == &staged_ ? writeStaged(offset, bytes, src) : writeRowsOf(s, offset, bytes, src);
}

/* The section being assembled: its chunks below tailIndex_ are whole rows
 * of the database, written in place; the bytes from there to its size are
 * the tail, held in memory (at most 1 MiB) and stored as a row when the
 * section grows past it, at each commit and when it is placed. A null src
 * writes zeros. */
int16_t CfsFile::writeStaged(int64_t offset, int64_t bytes, const unsigned char *src) {
    const int64_t end = offset + bytes;
    // The part of the range below the tail. It is negative when the write starts inside the tail
    // or after it: with tailIndex_ 1 and a start at 1,500,000 it is at most 1,048,576 - 1,500,000,
    // and nothing is written to rows.
    const int64_t inRows = std::min(end, tailIndex_ * kChunkBytes) - offset;
    if (inRows > 0) {
        const int16_t r = src != nullptr ? writeRowsOf(staged_, offset, inRows, src)
                                         : zeroRows(offset, inRows);
        if (r != kOk) {
            return r;
        }
        offset += inRows;
        if (src != nullptr) {
            src += inRows;
        }
    }
    // Each round either fills the tail up to its end or the end of the write, or turns a whole
    // tail into a row and moves on. A tail that is exactly full stays in memory until a further
    // byte arrives: after writing 1,048,576 bytes at 0, tailIndex_ is still 0. loadTail computes
    // the same index from the size.
    while (offset < end) {
        const int64_t base = tailIndex_ * kChunkBytes;
        if (offset >= base + kChunkBytes) {
            /* The tail is whole and the section goes on: it becomes a row. */
            tail_.resize(static_cast<size_t>(kChunkBytes), 0);
            const int16_t r = flushTail();
            if (r != kOk) {
                return r;
            }
            ++tailIndex_;
            tail_.clear();
            continue;
        }
        const int64_t stop = std::min(end, base + kChunkBytes);
        // The tail only grows here, so overwriting bytes in its middle keeps those behind them.
        // Any gap between its old end and the offset becomes zeros.
        if (static_cast<int64_t>(tail_.size()) < stop - base) {
            tail_.resize(static_cast<size_t>(stop - base), 0);
        }
        if (src != nullptr) {
            std::memcpy(tail_.data() + (offset - base), src, static_cast<size_t>(stop - offset));
            src += stop - offset;
        } else {
            std::memset(tail_.data() + (offset - base), 0, static_cast<size_t>(stop - offset));
        }
        offset = stop;
    }
    // The larger of the two, because a write inside the section must not shorten it. It is set
    // once the bytes are in place, so a failure above leaves the old size.
    staged_.size = std::max(staged_.size, end);
    // Cleared even if only rows were written: storeStaged then stores the section's row again, and
    // with it the new size.
    tailStored_ = false;
    return kOk;
}

// Writes into chunk rows that exist already. A blob write cannot lengthen a row, so the range must
// lie within rows of full length; writeData checks this against the size for placed sections, and
// writeStaged against tailIndex_ for section 0.
int16_t CfsFile::writeRowsOf(const SectionRec &s, int64_t offset, int64_t bytes,
                             const unsigned char *src) {
    return eachChunk(offset, bytes, [&](int64_t index, int64_t within, int64_t take, int64_t done) {
        int rc = seekChunk(s.id * kChunksPerSection + index);
        if (rc == SQLITE_OK) {
            rc = sqlite3_blob_write(blob_, src + done, static_cast<int>(take),
                                    static_cast<int>(within));
        }
        return rc == SQLITE_OK ? kOk : storageFailure(rc);
    });
}

// Zeros a range of section 0's rows through a fixed buffer of 64 KiB instead of allocating one as
// long as the range. 150,000 bytes go out as 65,536, 65,536 and 18,928.
int16_t CfsFile::zeroRows(int64_t offset, int64_t bytes) {
    static const unsigned char kZeros[65536] = {0};
    while (bytes > 0) {
        const int64_t take = std::min<int64_t>(bytes, sizeof kZeros);
        const int16_t r = writeRowsOf(staged_, offset, take, kZeros);
        if (r != kOk) {
            return r;
        }
        offset += take;
        bytes -= take;
    }
    return kOk;
}

/* Stores the tail as the row tailIndex_ of the section being assembled:
 * of its length, or in a version-1 file whole, zeros after it. */
int16_t CfsFile::flushTail() {
    if (tail_.empty()) {
        return kOk;
    }
    // The row may exist from an earlier commit and have the blob handle open on it; replacing it
    // would leave that handle expired.
    dropBlob();
    // The padding is for the stored row alone. The length is put back after the statement, since
    // tail_.size() stands for the bytes the section really has in its last chunk.
    const size_t length = tail_.size();
    if (version_ == 1) {
        tail_.resize(static_cast<size_t>(kChunkBytes), 0);
    }
    int rc = exec(kQInsertChunk, [&](sqlite3_stmt *s) {
        sqlite3_bind_int64(s, 1, staged_.id * kChunksPerSection + tailIndex_);
        // SQLITE_STATIC makes SQLite read straight from tail_ without copying, so the vector must
        // not be changed before exec returns.
        sqlite3_bind_blob(s, 2, tail_.data(), static_cast<int>(tail_.size()), SQLITE_STATIC);
    });
    tail_.resize(length);
    return rc == SQLITE_OK ? kOk : storageFailure(rc);
}

/* Makes the database hold the section being assembled as it is now: its
 * tail as a row and its size (before a commit, so that a handle that
 * starts again from the file finds it). */
int16_t CfsFile::storeStaged() {
    // There is nothing to do without a section 0, for one not yet begun, or when the tail, the row
    // and the descriptions are all stored as they stand. The three flags are kept apart so that a
    // change of any one of them brings the section back here.
    if (!hasStaged_ || stagedUnbegun_ || (tailStored_ && stagedInDb_ && !stagedRowsDirty_)) {
        return kOk;
    }
    if (!tailStored_) {
        if (const int16_t r = flushTail(); r != kOk) {
            return r;
        }
    }
    const int64_t id = staged_.id;
    auto byId = [id](sqlite3_stmt *s) { sqlite3_bind_int64(s, 1, id); };
    int rc = SQLITE_OK;
    if (stagedInDb_) {
        /* Its row keeps number 0: out with it, and in again as it is now. */
        rc = exec(kQDeleteSectionChannels, byId);
        if (rc == SQLITE_OK) {
            rc = exec(kQDeleteVarValues, byId);
        }
        if (rc == SQLITE_OK) {
            rc = exec1(kQDeleteSection, [id](sqlite3_stmt *s) {
                sqlite3_bind_int64(s, 1, id);
                sqlite3_bind_int(s, 2, 0);
            });
        }
    }
    if (rc == SQLITE_OK) {
        rc = exec(kQInsertSection, [&](sqlite3_stmt *s) {
            sqlite3_bind_int64(s, 1, id);
            sqlite3_bind_int(s, 2, 0);
            sqlite3_bind_int64(s, 3, staged_.size);
            sqlite3_bind_int(s, 4, staged_.flags);
        });
    }
    if (rc == SQLITE_OK) {
        rc = writeStagedRows(id, nullptr);
    }
    if (rc != SQLITE_OK) {
        return storageFailure(rc);
    }
    // Set only after each of the rows went in. A failure leaves them as they were, and the state
    // is left to storageFailure.
    tailStored_ = true;
    stagedInDb_ = true;
    stagedRowsDirty_ = false;
    return kOk;
}

/* Takes the tail of the section being assembled from the database, after
 * its state was loaded from the file. */
int16_t CfsFile::loadTail() {
    tail_.clear();
    // The division is of size - 1 so that a full last chunk remains the tail: 1,048,576 bytes give
    // index 0 and a tail of 1,048,576, while 1,048,577 bytes give index 1 and a tail of 1 byte.
    tailIndex_ = staged_.size > 0 ? (staged_.size - 1) / kChunkBytes : 0;
    tailStored_ = true;
    if (!hasStaged_ || stagedUnbegun_ || staged_.size == 0) {
        return kOk;
    }
    const int64_t n = staged_.size - tailIndex_ * kChunkBytes;
    // Read into a vector of its own, so that tail_ stays empty if the read fails.
    std::vector<unsigned char> bytes(static_cast<size_t>(n));
    int rc = seekChunk(staged_.id * kChunksPerSection + tailIndex_);
    if (rc == SQLITE_OK) {
        rc = sqlite3_blob_read(blob_, bytes.data(), static_cast<int>(n), 0);
    }
    dropBlob();
    if (rc != SQLITE_OK) {
        return codeFor(rc) == kErrNoMemory ? kErrNoMemory : kErrNotOurs;
    }
    tail_ = std::move(bytes);
    return kOk;
}

// Lengthens section 0 with zeros up to newSize; the null source asks writeStaged for zeros. A size
// at or below the present one changes nothing.
int16_t CfsFile::growStaged(int64_t newSize) {
    return newSize > staged_.size ? writeStaged(staged_.size, newSize - staged_.size, nullptr)
                                  : kOk;
}

// Deletes what the database holds for a section: its sums, its chunks and, unless chunksOnly is
// set, its channel rows, values and own row. clearStaged asks for the chunks alone, since clearing
// keeps the descriptions. sections_ and staged_ are not touched; bringing them in line is up to
// the caller.
int CfsFile::deleteSectionRows(int64_t id, int32_t number, bool chunksOnly) {
    dropBlob();
    auto byId = [id](sqlite3_stmt *s) { sqlite3_bind_int64(s, 1, id); };
    int rc = forgetSums(id);
    if (rc != SQLITE_OK) {
        return rc;
    }
    // The second bound is the first key of the next id, so the two together span the keys this
    // section's chunks can have.
    rc = exec(kQDeleteChunks, [id](sqlite3_stmt *s) {
        sqlite3_bind_int64(s, 1, id * kChunksPerSection);
        sqlite3_bind_int64(s, 2, (id + 1) * kChunksPerSection);
    });
    if (rc != SQLITE_OK || chunksOnly) {
        return rc;
    }
    rc = exec(kQDeleteSectionChannels, byId);
    if (rc == SQLITE_OK) {
        rc = exec(kQDeleteVarValues, byId);
    }
    if (rc == SQLITE_OK) {
        rc = exec1(kQDeleteSection, [id, number](sqlite3_stmt *s) {
            sqlite3_bind_int64(s, 1, id);
            sqlite3_bind_int(s, 2, number);
        });
    }
    return rc;
}

/* Renumbers sections from..n by delta (+1 or -1). The numbers go through
 * negative values, since in a version-2 file the number is the row's key
 * and no two rows may hold one at any moment. */
int CfsFile::shiftSections(int32_t from, int delta) {
    // With sections 1..3, shifting up from 2 turns 2 and 3 into 3 and 4 and frees number 2. Done
    // in one step, 2 would become 3 while the old 3 was still there. The second statement makes
    // the negative numbers positive again, so the shift is complete only when both have run.
    int rc = exec(delta > 0 ? kQShiftUp : kQShiftDown,
                  [from](sqlite3_stmt *s) { sqlite3_bind_int(s, 1, from); });
    return rc == SQLITE_OK ? run(kQShiftFinish) : rc;
}

// Makes section 0 a placed section with the given number and starts a new section 0 after it.
// Callers have begun the section and checked that the number lies in 1..n+1. A small section going
// last may be held in memory by holdPlaced; any other is written at once. Its id stays the same,
// so chunks stored while it was assembled need no move.
int16_t CfsFile::placeStaged(int32_t number, int32_t flags) {
    // The id tested is the one for the next section 0, since the section being placed has its own
    // already.
    if (nextSectionId_ >= kMaxSectionId) {
        return kErrBadSection;
    }
    /* Room for the record before the database changes, so that the
     * insertion below cannot fail; it grows by doubling, as a copy of
     * every record per section would cost time that grows with them. */
    if (sections_.size() == sections_.capacity()) {
        sections_.reserve(std::max<size_t>(64, 2 * sections_.size()));
    }
    const int64_t oldId = staged_.id;
    const int64_t newId = nextSectionId_;
    /* A section of at most one row placed last, whose rows a commit did
     * not store, is held in memory with its sums, to be written with
     * others (settle). */
    std::vector<uint64_t> rows;
    // These conditions are what settleRows relies on. With tailIndex_ 0 the only chunk is the
    // tail, stored at index 0; without stored rows of number 0 plain inserts suffice; and a
    // section going last needs no renumbering of others.
    if (version_ >= 2 && sumTable_ && !stagedInDb_ && tailIndex_ == 0 &&
        number == static_cast<int32_t>(sections_.size()) + 1 &&
        running_->finish(staged_.size, &rows) && rows.size() <= 1) {
        return holdPlaced(number, flags, rows);
    }
    // Shifting renumbers rows in the database, and held sections have none yet. They must be
    // written first, or they would later go in under numbers that are no longer theirs.
    if (const int16_t r = settle(); r != kOk) {
        return r;
    }
    /* The tail becomes the section's last row, of its length (replacing
     * one stored at a commit); no other byte moves. */
    int rc = SQLITE_OK;
    if (!tail_.empty()) {
        dropBlob();
        rc = exec(kQInsertChunk, [&](sqlite3_stmt *s) {
            sqlite3_bind_int64(s, 1, oldId * kChunksPerSection + tailIndex_);
            sqlite3_bind_blob(s, 2, tail_.data(), static_cast<int>(tail_.size()), SQLITE_STATIC);
        });
    }
    // The number must be free before the section takes it. A section placed at n + 1 finds it free
    // and moves nothing.
    if (rc == SQLITE_OK && number <= static_cast<int32_t>(sections_.size())) {
        rc = shiftSections(number, +1);
    }
    /* Its row, channel rows and values are written as they are held in
     * memory (replacing those a commit stored), which lays them out for
     * its sum as the checksum of a section's descriptions reads them: its
     * row without its number, its channel rows, its values. */
    checksum::Layout descriptions;
    // As the number is left out, inserting or removing another section, which renumbers this one,
    // leaves its sum valid.
    descriptions.add(SQLITE_INTEGER).add(oldId).add(SQLITE_INTEGER).add(staged_.size);
    descriptions.add(SQLITE_INTEGER).add(flags).add(-2);
    if (rc == SQLITE_OK && stagedInDb_) {
        auto byId = [oldId](sqlite3_stmt *s) { sqlite3_bind_int64(s, 1, oldId); };
        // A commit has stored this section under number 0, so its row is updated in place. Its
        // channel rows and values are deleted, because writeStagedRows inserts them all anew.
        rc = exec1(kQPlaceSection, [&](sqlite3_stmt *s) {
            sqlite3_bind_int64(s, 1, oldId);
            sqlite3_bind_int(s, 2, number);
            sqlite3_bind_int(s, 3, flags);
            sqlite3_bind_int64(s, 4, staged_.size);
        });
        if (rc == SQLITE_OK) {
            rc = exec(kQDeleteSectionChannels, byId);
        }
        if (rc == SQLITE_OK) {
            rc = exec(kQDeleteVarValues, byId);
        }
    } else if (rc == SQLITE_OK) {
        rc = exec(kQInsertSection, [&](sqlite3_stmt *s) {
            sqlite3_bind_int64(s, 1, oldId);
            sqlite3_bind_int(s, 2, number);
            sqlite3_bind_int64(s, 3, staged_.size);
            sqlite3_bind_int(s, 4, flags);
        });
    }
    if (rc == SQLITE_OK) {
        rc = writeStagedRows(oldId, &descriptions);
    }
    if (rc == SQLITE_OK) {
        rc = sumPlaced(oldId, staged_.size, descriptions);
    }
    if (rc != SQLITE_OK) {
        return storageFailure(rc);
    }
    // Position number - 1 holds section `number`, so the records behind it move up just as
    // shiftSections moved their rows.
    sections_.insert(sections_.begin() + (number - 1), SectionRec{oldId, staged_.size, flags});
    /* The next section starts empty with this one's descriptions and
     * values, in memory only until a commit stores them. */
    staged_ = SectionRec{newId, 0, 0};
    stagedInDb_ = false;
    stagedRowsDirty_ = false;
    tail_.clear();
    tailIndex_ = 0;
    tailStored_ = true;
    ++nextSectionId_;
    // Makes channelRow look up its row again instead of answering from what it remembers.
    cachedSectionId_ = -1;
    return kOk;
}

// Places section 0 without a statement: its record goes into sections_ at once, while its rows
// wait in pending_ for settle. Until then whatever reads or changes rows of placed sections has to
// settle first. The sum of the descriptions is computed here, from the same values that settleRows
// will write.
int16_t CfsFile::holdPlaced(int32_t number, int32_t flags, const std::vector<uint64_t> &rows) {
    PendingSection p;
    p.id = staged_.id;
    p.size = staged_.size;
    p.number = number;
    p.flags = flags;
    checksum::Layout descriptions;
    descriptions.add(SQLITE_INTEGER).add(p.id).add(SQLITE_INTEGER).add(p.size);
    descriptions.add(SQLITE_INTEGER).add(flags).add(-2);
    layStagedRows(p.id, &descriptions);
    p.descriptions = descriptions.sum();
    p.hasRow = !rows.empty();
    p.row = p.hasRow ? rows[0] : 0;
    /* The next section starts with this one's descriptions and values. */
    p.channels = stagedChannels_;
    p.values = stagedValues_;
    /* Room first: nothing below throws. */
    pending_.reserve(kPendingSections);
    // The tail's size is counted before the move, after which tail_ may hold anything until it is
    // cleared.
    pendingBytes_ += tail_.size() + sizeof p;
    p.tail = std::move(tail_);
    pending_.push_back(std::move(p));
    running_->reset();
    fileDirty_ = true; /* the count of sections is in the file's sum */
    sections_.push_back(SectionRec{staged_.id, staged_.size, flags});
    staged_ = SectionRec{nextSectionId_, 0, 0};
    stagedRowsDirty_ = false;
    tail_.clear();
    tailIndex_ = 0;
    tailStored_ = true;
    ++nextSectionId_;
    cachedSectionId_ = -1;
    // Settling as soon as a limit is reached keeps pending_ within the room reserved for it and
    // limits the memory held. The section is already placed in memory by then, so a failure to
    // write it becomes the result of this call.
    if (pending_.size() >= kPendingSections || pendingBytes_ >= kPendingBytes) {
        return settle();
    }
    return kOk;
}

// Writes the sections held in memory, if any. The list is emptied whatever the outcome, so a later
// call cannot insert the same sections twice; a failure goes to storageFailure.
int16_t CfsFile::settle() {
    if (pending_.empty()) {
        return kOk;
    }
    const int rc = settleRows();
    pending_.clear();
    pendingBytes_ = 0;
    return rc == SQLITE_OK ? kOk : storageFailure(rc);
}

// Writes the held sections table by table instead of section by section, so that each table's rows
// can go in several to a statement: chunks, section rows, channel rows, values, sums. The first
// failure skips the rest, and its SQLite code is returned.
int CfsFile::settleRows() {
    dropBlob();
    /* Each section's sums, as sumPlaced writes them: its descriptions', and
     * its row's when it has bytes. Everything is allocated before the first
     * row is written, so that settling either writes or throws first. */
    struct Sum {
        int64_t owner, part;
        uint64_t sum;
    };
    std::vector<Sum> sums;
    // Room for the most there can be, two sums per section. Three held sections of which one is
    // empty make 3 + 2 = 5.
    sums.reserve(2 * pending_.size());
    for (const PendingSection &p : pending_) {
        sums.push_back(Sum{p.id, checksum::kDescriptions, p.descriptions});
        if (p.hasRow) {
            sums.push_back(Sum{p.id, 0, p.row});
        }
    }
    // Pointers into pending_, which must not change while they are in use; settle clears it only
    // after this method has returned.
    std::vector<const PendingSection *> withTail;
    for (const PendingSection &p : pending_) {
        if (!p.tail.empty()) {
            withTail.push_back(&p);
        }
    }
    int rc = insertRows(kQInsertChunks, kQInsertChunk, withTail.size(), 2,
                        [&](sqlite3_stmt *s, int at, size_t k) {
                            const PendingSection &p = *withTail[k];
                            // Index 0 within the section, as only a section whose tail is its
                            // first chunk is held.
                            sqlite3_bind_int64(s, at, p.id * kChunksPerSection);
                            sqlite3_bind_blob(s, at + 1, p.tail.data(),
                                              static_cast<int>(p.tail.size()), SQLITE_STATIC);
                        });
    if (rc == SQLITE_OK) {
        rc = insertRows(kQInsertSections, kQInsertSection, pending_.size(), 4,
                        [&](sqlite3_stmt *s, int at, size_t k) {
                            const PendingSection &p = pending_[k];
                            sqlite3_bind_int64(s, at, p.id);
                            sqlite3_bind_int(s, at + 1, p.number);
                            sqlite3_bind_int64(s, at + 2, p.size);
                            sqlite3_bind_int(s, at + 3, p.flags);
                        });
    }
    const size_t channels = channels_.size();
    if (rc == SQLITE_OK && channels > 0) {
        // The channel rows of all held sections are numbered through in one run. With 4 channels,
        // row k = 9 is channel 9 % 4 = 1 of held section 9 / 4 = 2. This needs each section to
        // hold exactly one row per channel of the file. The values below are numbered the same
        // way.
        rc = insertRows(kQInsertSectionChannels, kQInsertSectionChannel, pending_.size() * channels,
                        8, [&](sqlite3_stmt *s, int at, size_t k) {
                            const PendingSection &p = pending_[k / channels];
                            const StagedChannel &row = p.channels[k % channels];
                            bindChannelRow(s, at, p.id, k % channels, row.start, row.points,
                                           row.scales);
                        });
    }
    const size_t values = dsVars_.size();
    if (rc == SQLITE_OK && values > 0) {
        rc = insertRows(kQInsertVarValues, kQInsertVarValue, pending_.size() * values, 3,
                        [&](sqlite3_stmt *s, int at, size_t k) {
                            const PendingSection &p = pending_[k / values];
                            sqlite3_bind_int64(s, at, p.id);
                            sqlite3_bind_int64(s, at + 1, static_cast<int64_t>(k % values));
                            bindText(s, at + 2, p.values[k % values]);
                        });
    }
    if (rc == SQLITE_OK) {
        rc = insertRows(kQInsertSums, kQInsertSum, sums.size(), 3,
                        [&](sqlite3_stmt *s, int at, size_t k) {
                            sqlite3_bind_int64(s, at, sums[k].owner);
                            sqlite3_bind_int64(s, at + 1, sums[k].part);
                            // SQLite integers are signed, so the sum is stored by its bits: a sum
                            // of 2^64 - 1 goes in as -1 and gives the same 64 bits when cast back.
                            sqlite3_bind_int64(s, at + 2, static_cast<int64_t>(sums[k].sum));
                        });
    }
    return rc;
}

// Tells whether a call may run while placed sections are held in memory without rows. One that
// reads or changes such rows may be listed only if it settles by itself, as writeData does for a
// number other than 0. An ordinal not listed gives false, so a new call is kept apart from held
// sections until it is added here.
bool CfsFile::keepsPending(int ordinal) {
    switch (ordinal) {
    /* Assembling and appending; each settles itself for a placed section. */
    case CFS_ORD_WRITE_DATA:
    case CFS_ORD_SET_DS_CHAN:
    case CFS_ORD_SET_VAR_VAL:
    case CFS_ORD_CLEAR_DS:
    case CFS_ORD_INSERT_DS:
    case CFS_ORD_APPEND_DS:
    case CFS_ORD_DS_FLAGS:
    /* What is in memory only. */
    case CFS_ORD_GET_GEN_INFO:
    case CFS_ORD_GET_FILE_INFO:
    case CFS_ORD_GET_VAR_DESC:
    case CFS_ORD_GET_FILE_CHAN: return true;
    default: return false;
    }
}

// Looks at section 0 as well as the placed ones, since its bytes are laid out by the file
// channels' types and spacings too.
bool CfsFile::anySectionHoldsBytes() const {
    return (hasStaged_ && staged_.size > 0) ||
           std::any_of(sections_.begin(), sections_.end(),
                       [](const SectionRec &s) { return s.size > 0; });
}

// Replaces the description of one file channel. The arguments are checked first, then the row is
// changed, and channels_ last, so a refused or failed call leaves the description in memory as it
// was.
int16_t CfsFile::setFileChannel(int32_t channel, const char *name, const char *yUnits,
                                const char *xUnits, int32_t dataType, int32_t dataKind,
                                int32_t spacing, int32_t other) {
    if (!changesAllowed()) {
        return kErrMode;
    }
    if (channel < 0 || channel >= static_cast<int32_t>(channels_.size())) {
        return kErrBadChannel;
    }
    // A width of 0 refuses the data type. The spacing must be at least the width, so that elements
    // do not overlap: 2-byte elements may lie 2 or more bytes apart. The upper limits are those of
    // the 8-bit and 16-bit fields in which fileChannel reports the numbers.
    int width = cfsElementSize(dataType);
    if (width == 0 || spacing < width || spacing > INT16_MAX || dataKind < INT8_MIN ||
        dataKind > INT8_MAX || other < INT16_MIN || other > INT16_MAX) {
        return kErrBadArgument;
    }
    /* Stored bytes are read by the type and spacing they were written
     * with: an edit may rename a channel, not reinterpret it. */
    const ChannelDesc &now = channels_[static_cast<size_t>(channel)];
    // Applies to editing only. In a file being written, type and spacing may still change after
    // bytes have been written.
    if (mode_ == Mode::kEdit && (dataType != now.dataType || spacing != now.spacing) &&
        anySectionHoldsBytes()) {
        return kErrMode;
    }
    ChannelDesc c;
    c.name = fieldText(name, CFS_NAME_MAX);
    c.yUnits = fieldText(yUnits, CFS_UNITS_MAX);
    c.xUnits = fieldText(xUnits, CFS_UNITS_MAX);
    c.dataType = dataType;
    c.dataKind = dataKind;
    c.spacing = spacing;
    c.other = other;
    int rc = exec1(kQSetChannel, [&](sqlite3_stmt *s) {
        sqlite3_bind_int(s, 1, channel);
        bindText(s, 2, c.name);
        bindText(s, 3, c.yUnits);
        bindText(s, 4, c.xUnits);
        sqlite3_bind_int(s, 5, dataType);
        sqlite3_bind_int(s, 6, dataKind);
        sqlite3_bind_int(s, 7, spacing);
        sqlite3_bind_int(s, 8, other);
    });
    if (rc != SQLITE_OK) {
        return storageFailure(rc);
    }
    changedFile();
    channels_[static_cast<size_t>(channel)] = std::move(c);
    return kOk;
}

// Sets where a channel's elements lie in one section, and its scales. For section 0 this changes
// the held row and marks it for the next commit; for a placed section it updates the row in the
// database.
int16_t CfsFile::setSectionChannel(int32_t channel, int32_t sectionNo, int32_t startOffset,
                                   int32_t points, const float scales[4]) {
    if (!changesAllowed()) {
        return kErrMode;
    }
    // A placed section may still be held in memory, and the update further down needs its row.
    // Section 0 needs none, so assembling goes on without settling.
    if (const int16_t r = sectionNo != 0 ? settle() : kOk; r != kOk) {
        return r;
    }
    if (channel < 0 || channel >= static_cast<int32_t>(channels_.size())) {
        return kErrBadChannel;
    }
    const SectionRec *s = section(sectionNo);
    if (s == nullptr) {
        return sectionFailure_;
    }
    // Start and points are not compared with the section's size, so a channel may be described
    // before its bytes are written. storedElements limits a read to what is there.
    if (startOffset < 0 || points < 0) {
        return kErrBadArgument;
    }
    // Beginning the section assigns to staged_ in place, so s still points to it and has the new
    // id from here on.
    if (const int16_t r = beginIfStaged(*s); r != kOk) {
        return r;
    }
    cachedSectionId_ = -1;
    if (heldStaged(*s)) {
        StagedChannel &row = stagedChannels_[static_cast<size_t>(channel)];
        row.start = startOffset;
        row.points = points;
        for (int i = 0; i < 4; ++i) {
            // Kept as bits, so that a scale comes back exactly as given, without a conversion
            // through text or double.
            row.scales[i] = floatBits(scales[i]);
        }
        stagedRowsDirty_ = true;
        return kOk;
    }
    int rc = exec1(kQSetSectionChannel, [&](sqlite3_stmt *st) {
        sqlite3_bind_int64(st, 1, s->id);
        sqlite3_bind_int(st, 2, channel);
        sqlite3_bind_int(st, 3, startOffset);
        sqlite3_bind_int(st, 4, points);
        for (int i = 0; i < 4; ++i) {
            sqlite3_bind_int(st, 5 + i, floatBits(scales[i]));
        }
    });
    if (rc != SQLITE_OK) {
        return storageFailure(rc);
    }
    changedSection(s->id);
    cachedSectionId_ = -1;
    return kOk;
}

// Writes bytes into a section. Section 0 grows as needed, up to kMaxSectionBytes, with zeros in
// any gap; a placed section keeps its size, and a write past its end is refused before anything
// changes.
int16_t CfsFile::writeData(int32_t sectionNo, int32_t startOffset, int32_t bytes,
                           const void *data) {
    if (!changesAllowed()) {
        return kErrMode;
    }
    if (const int16_t r = sectionNo != 0 ? settle() : kOk; r != kOk) {
        return r;
    }
    const SectionRec *s = section(sectionNo);
    if (s == nullptr) {
        return sectionFailure_;
    }
    if (startOffset < 0 || bytes < 0 || (bytes > 0 && data == nullptr)) {
        return kErrBadArgument;
    }
    // Added in 64 bits: a start of 2,147,483,647 and 1 byte make 2,147,483,648, which 32 bits
    // would turn negative and let past the tests.
    const int64_t end = int64_t{startOffset} + bytes;
    if (end > kMaxSectionBytes || (s != &staged_ && end > s->size)) {
        return kErrBadArgument;
    }
    // Returns before the section is begun, so writing nothing in a file being edited changes
    // nothing.
    if (bytes == 0) {
        return kOk;
    }
    if (const int16_t r = beginIfStaged(*s); r != kOk) {
        return r;
    }
    const int16_t r = writeRange(*s, startOffset, bytes, static_cast<const unsigned char *>(data));
    if (r == kOk) {
        // Reported only once the bytes are written, and with the data itself, so that what is kept
        // about the section's bytes follows them.
        wroteBytes(*s, startOffset, bytes, static_cast<const unsigned char *>(data));
    }
    return r;
}

// Empties section 0 of its bytes. Its id, flags, descriptions and values stay, so the remembered
// channel row stays right and the section can be filled again at once.
int16_t CfsFile::clearStaged() {
    if (!changesAllowed()) {
        return kErrMode;
    }
    if (stagedUnbegun_) {
        return kOk; /* empty already */
    }
    int rc = deleteSectionRows(staged_.id, 0, true);
    if (rc == SQLITE_OK && stagedInDb_) {
        /* The stored row says 0 bytes, as the section now holds. */
        rc = exec1(kQSetSectionSize, [&](sqlite3_stmt *s) {
            sqlite3_bind_int64(s, 1, staged_.id);
            sqlite3_bind_int64(s, 2, 0);
        });
    }
    if (rc != SQLITE_OK) {
        return storageFailure(rc);
    }
    staged_.size = 0;
    tail_.clear();
    tailIndex_ = 0;
    // True although there is no tail: a stored row has just been given size 0, so the next commit
    // has nothing to add for the bytes.
    tailStored_ = true;
    return kOk;
}

// Places section 0 before section sectionNo, or last when that is 0. With 3 sections, both 0 and 4
// append, while 2 moves sections 2 and 3 to 3 and 4. All arguments are checked before the section
// is begun, so a refused call leaves an edited file unchanged.
int16_t CfsFile::insertStaged(int32_t sectionNo, int32_t flags) {
    if (!changesAllowed()) {
        return kErrMode;
    }
    const int32_t count = static_cast<int32_t>(sections_.size());
    if (sectionNo < 0 || sectionNo > count + 1 || count >= CFS_MAX_SECTIONS) {
        return kErrBadSection;
    }
    if (flags < 0 || flags > UINT16_MAX) {
        return kErrBadArgument;
    }
    if (const int16_t r = beginStaged(); r != kOk) {
        return r;
    }
    return placeStaged(sectionNo == 0 ? count + 1 : sectionNo, flags);
}

// Places section 0 last, with the given size. A size of 0 takes the section as it is. With 100
// bytes written, 0 gives a section of 100, 400 adds 300 zeros, and 50 is refused.
int16_t CfsFile::appendStaged(int32_t size, int32_t flags) {
    if (!changesAllowed()) {
        return kErrMode;
    }
    /* A size below what was written is refused rather than cutting data. */
    if (size < 0 || (size > 0 && size < staged_.size) || flags < 0 || flags > UINT16_MAX) {
        return kErrBadArgument;
    }
    const int32_t count = static_cast<int32_t>(sections_.size());
    if (count >= CFS_MAX_SECTIONS) {
        return kErrBadSection;
    }
    if (const int16_t r = beginStaged(); r != kOk) {
        return r;
    }
    if (size > staged_.size) {
        int16_t r = growStaged(size);
        if (r != kOk) {
            return r;
        }
    }
    return placeStaged(count + 1, flags);
}

// Deletes a placed section and moves the later ones down by one, first in the database and then in
// sections_. It does not settle by itself: sections held in memory must be written before, since
// they have no rows to delete or renumber. Its number is missing from keepsPending for that
// reason.
int16_t CfsFile::removeSection(int32_t sectionNo) {
    if (!changesAllowed()) {
        return kErrMode;
    }
    if (sectionNo < 1 || sectionNo > static_cast<int32_t>(sections_.size())) {
        return kErrBadSection;
    }
    int rc = deleteSectionRows(sections_[static_cast<size_t>(sectionNo) - 1].id, sectionNo, false);
    if (rc == SQLITE_OK) {
        // The row of sectionNo is gone by now, so the first to move is the one after it, into the
        // freed number.
        rc = shiftSections(sectionNo, -1);
    }
    if (rc != SQLITE_OK) {
        return storageFailure(rc);
    }
    sections_.erase(sections_.begin() + (sectionNo - 1));
    cachedSectionId_ = -1;
    return kOk;
}

// The text is brought to the field's limit once, and that same text goes to the database and to
// comment_, so that generalInfo reports what was stored. comment_ is changed only when the
// statement has succeeded.
int16_t CfsFile::setComment(const char *comment) {
    if (!changesAllowed()) {
        return kErrMode;
    }
    std::string text = fieldText(comment, CFS_COMMENT_MAX);
    int rc = exec1(kQSetComment, [&](sqlite3_stmt *s) { bindText(s, 1, text); });
    if (rc != SQLITE_OK) {
        return storageFailure(rc);
    }
    changedFile();
    comment_ = std::move(text);
    return kOk;
}

// Finds a variable's description and the id under which its value is stored: 0 for a file
// variable, the section's id for a section variable, or kUnbegun for a section 0 not yet begun,
// which callers must replace before they look for a row. The section number is ignored for file
// variables. The description points into the member vector and is not the caller's to keep.
int16_t CfsFile::findVariable(int32_t varNo, int32_t varKind, int32_t sectionNo,
                              const VarDescRec **desc, int64_t *owner) const {
    const std::vector<VarDescRec> &vars = isFileVariable(varKind) ? fileVars_ : dsVars_;
    if (varNo < 0 || varNo >= static_cast<int32_t>(vars.size())) {
        return kErrBadVariable;
    }
    *owner = 0;
    if (!isFileVariable(varKind)) {
        const SectionRec *s = section(sectionNo);
        if (s == nullptr) {
            return sectionFailure_;
        }
        *owner = s->id;
    }
    *desc = &vars[static_cast<size_t>(varNo)];
    return kOk;
}

// Sets a variable's value. One of section 0 is changed in memory and written at the next commit or
// when the section is placed; that of a file variable or a placed section goes to its row at once.
int16_t CfsFile::setVarValue(int32_t varNo, int32_t varKind, int32_t sectionNo, const void *value) {
    if (!changesAllowed()) {
        return kErrMode;
    }
    // The condition as a whole, file variable or number other than 0, chooses settling. Only a
    // value of section 0 leaves the held sections waiting.
    if (const int16_t r = isFileVariable(varKind) || sectionNo != 0 ? settle() : kOk; r != kOk) {
        return r;
    }
    const VarDescRec *desc = nullptr;
    int64_t owner = 0;
    if (const int16_t rc = findVariable(varNo, varKind, sectionNo, &desc, &owner); rc != kOk) {
        return rc;
    }
    if (value == nullptr) {
        return kErrBadArgument;
    }
    if (owner == kUnbegun) {
        if (const int16_t r = beginStaged(); r != kOk) {
            return r;
        }
        // The owner found above stood for a section without an id; from here on it must be the id
        // that beginStaged has just given.
        owner = staged_.id;
    }
    const VarDescRec &v = *desc;
    // A text is read up to its end and cut to the size the variable was described with. Any other
    // type is copied as exactly one element, zero bytes included, so the caller's value must be at
    // least that long.
    std::string bytes = v.type == CFS_LSTR
                            ? fieldText(static_cast<const char *>(value),
                                        static_cast<size_t>(v.size))
                            : std::string(static_cast<const char *>(value),
                                          static_cast<size_t>(cfsElementSize(v.type)));
    if (hasStaged_ && owner == staged_.id && !stagedUnbegun_) {
        stagedValues_[static_cast<size_t>(varNo)] = std::move(bytes);
        stagedRowsDirty_ = true;
        return kOk;
    }
    int rc = exec1(kQSetVarValue, [&](sqlite3_stmt *s) {
        sqlite3_bind_int64(s, 1, owner);
        sqlite3_bind_int(s, 2, varNo);
        bindText(s, 3, bytes);
    });
    if (rc != SQLITE_OK) {
        return storageFailure(rc);
    }
    // Owner 0 is the file itself, so the file is marked as changed and not a section.
    if (owner == 0) {
        changedFile();
    } else {
        changedSection(owner);
    }
    return kOk;
}

int16_t CfsFile::generalInfo(char *time, char *date, char *comment) const {
    if (time == nullptr || date == nullptr || comment == nullptr) {
        return kErrBadArgument;
    }
    putText(time, CFS_GENINFO_TIME_LEN, time_);
    putText(date, CFS_GENINFO_DATE_LEN, date_);
    putText(comment, CFS_GENINFO_COMMENT_LEN, comment_);
    return kOk;
}

// Counts come from memory alone, and sections_ already includes placed sections that are still
// held. That is why keepsPending lets this call run without settling.
int16_t CfsFile::fileInfo(int16_t *channels, int16_t *fileVars, int16_t *dsVars,
                          int16_t *sections) const {
    if (channels == nullptr || fileVars == nullptr || dsVars == nullptr || sections == nullptr) {
        return kErrBadArgument;
    }
    *channels = static_cast<int16_t>(channels_.size());
    *fileVars = static_cast<int16_t>(fileVars_.size());
    *dsVars = static_cast<int16_t>(dsVars_.size());
    *sections = static_cast<int16_t>(sections_.size());
    return kOk;
}

// The index is tested before the pointers, so a wrong variable number is what is reported when
// both are wrong.
int16_t CfsFile::varDesc(int32_t varNo, int32_t varKind, int16_t *size, uint8_t *type, char *units,
                         char *description) const {
    const std::vector<VarDescRec> &vars = isFileVariable(varKind) ? fileVars_ : dsVars_;
    if (varNo < 0 || varNo >= static_cast<int32_t>(vars.size())) {
        return kErrBadVariable;
    }
    if (size == nullptr || type == nullptr || units == nullptr || description == nullptr) {
        return kErrBadArgument;
    }
    const VarDescRec &v = vars[static_cast<size_t>(varNo)];
    *size = static_cast<int16_t>(v.size);
    *type = static_cast<uint8_t>(v.type);
    putText(units, CFS_VARDESC_UNITS_LEN, v.units);
    putText(description, CFS_VARDESC_DESC_LEN, v.description);
    return kOk;
}

// Reads a variable's value from one of three places: the defaults of a new file, the held values
// of section 0, or the stored row. The latter two pass through storedValue, so held and stored
// bytes meet the same checks before they reach the caller.
int16_t CfsFile::varValue(int32_t varNo, int32_t varKind, int32_t sectionNo, void *value) {
    const VarDescRec *desc = nullptr;
    int64_t owner = 0;
    if (const int16_t rc = findVariable(varNo, varKind, sectionNo, &desc, &owner); rc != kOk) {
        return rc;
    }
    if (value == nullptr) {
        return kErrBadArgument;
    }
    if (owner != 0) {
        // section cannot give null here, since findVariable has just found the same section to get
        // its id.
        if (const int16_t r = sectionChecked(*section(sectionNo)); r != kOk) {
            return r;
        }
    }
    const VarDescRec &v = *desc;
    if (owner == kUnbegun) {
        /* Section 0 not yet begun has the values of the last section, or
         * in a file without sections those of a new file's first one. */
        owner = rowsOf(staged_);
        if (owner == 0) {
            // For a text the default is the empty string, a single zero byte; the rest of the
            // caller's buffer is left alone. A number is zeroed over its whole width.
            std::memset(value, 0,
                        static_cast<size_t>(v.type == CFS_LSTR ? 1 : cfsElementSize(v.type)));
            return kOk;
        }
    }
    const void *stored;
    size_t n;
    int rc;
    sqlite3_stmt *s = nullptr;
    if (hasStaged_ && owner == staged_.id && !stagedUnbegun_) {
        const std::string &held = stagedValues_[static_cast<size_t>(varNo)];
        stored = held.data();
        n = held.size();
    } else {
        s = stmt(kQGetVarValue, &rc);
        if (s == nullptr) {
            return readFailure(rc);
        }
        sqlite3_bind_int64(s, 1, owner);
        sqlite3_bind_int(s, 2, varNo);
        rc = sqlite3_step(s);
        if (rc != SQLITE_ROW) {
            // The guard for this statement stands further down, because it must outlive this
            // block. Until then each early return has to reset the statement itself.
            sqlite3_reset(s);
            return rc == SQLITE_DONE ? kErrNotOurs : readFailure(rc);
        }
        if (sqlite3_column_type(s, 0) != SQLITE_BLOB) {
            sqlite3_reset(s);
            return kErrNotOurs;
        }
        stored = sqlite3_column_blob(s, 0);
        n = static_cast<size_t>(sqlite3_column_bytes(s, 0));
    }
    // The pointer from sqlite3_column_blob is valid only until the statement is stepped or reset.
    // The guard therefore holds until storedValue has copied the bytes out. For a held value s is
    // null.
    Reset reset(s);
    return storedValue(v, stored, n, value);
}

// Checks a value's bytes against its description and copies them to the caller. A text may be
// shorter than its described size but not longer, and may contain no zero byte; one is added at
// its end, so the buffer needs size + 1 bytes. Any other type must have exactly the width of its
// element.
int16_t storedValue(const VarDescRec &v, const void *stored, size_t n, void *value) {
    if (v.type == CFS_LSTR) {
        if (n > static_cast<size_t>(v.size) || (n > 0 && std::memchr(stored, 0, n) != nullptr)) {
            return kErrNotOurs;
        }
        size_t keep = n;
        // An empty text may come with a null pointer, which must not be given to memcpy even for 0
        // bytes.
        if (keep > 0) {
            std::memcpy(value, stored, keep);
        }
        static_cast<char *>(value)[keep] = '\0';
    } else {
        const size_t width = static_cast<size_t>(cfsElementSize(v.type));
        if (n != width || stored == nullptr) {
            return kErrNotOurs;
        }
        std::memcpy(value, stored, width);
    }
    return kOk;
}

int16_t CfsFile::fileChannel(int32_t channel, char *name, char *yUnits, char *xUnits,
                             int8_t *dataType, int8_t *dataKind, int16_t *spacing,
                             int16_t *other) const {
    if (channel < 0 || channel >= static_cast<int32_t>(channels_.size())) {
        return kErrBadChannel;
    }
    if (name == nullptr || yUnits == nullptr || xUnits == nullptr || dataType == nullptr ||
        dataKind == nullptr || spacing == nullptr || other == nullptr) {
        return kErrBadArgument;
    }
    const ChannelDesc &c = channels_[static_cast<size_t>(channel)];
    putText(name, CFS_CHAN_NAME_LEN, c.name);
    putText(yUnits, CFS_CHAN_UNITS_LEN, c.yUnits);
    putText(xUnits, CFS_CHAN_UNITS_LEN, c.xUnits);
    *dataType = static_cast<int8_t>(c.dataType);
    *dataKind = static_cast<int8_t>(c.dataKind);
    *spacing = static_cast<int16_t>(c.spacing);
    *other = static_cast<int16_t>(c.other);
    return kOk;
}

// Reports where a channel's elements lie in a section, and its scales: from memory for section 0
// once begun, otherwise from the row of the section, or of the last one for a section 0 not yet
// begun.
int16_t CfsFile::sectionChannel(int32_t channel, int32_t sectionNo, int32_t *startOffset,
                                int32_t *points, float scales[4]) {
    if (channel < 0 || channel >= static_cast<int32_t>(channels_.size())) {
        return kErrBadChannel;
    }
    const SectionRec *sec = section(sectionNo);
    if (sec == nullptr) {
        return sectionFailure_;
    }
    if (startOffset == nullptr || points == nullptr || scales == nullptr) {
        return kErrBadArgument;
    }
    if (const int16_t r = sectionChecked(*sec); r != kOk) {
        return r;
    }
    if (heldStaged(*sec)) {
        const StagedChannel &row = stagedChannels_[static_cast<size_t>(channel)];
        *startOffset = static_cast<int32_t>(row.start);
        *points = static_cast<int32_t>(row.points);
        for (int i = 0; i < 4; ++i) {
            scales[i] = bitsFloat(row.scales[i]);
        }
        return kOk;
    }
    const int64_t rows = rowsOf(*sec);
    if (rows == 0) {
        /* Section 0 not yet begun in a file without sections. */
        *startOffset = 0;
        *points = 0;
        // The same scales that loadStagedRows gives a first section, so that beginning the section
        // does not change what is reported.
        const float first[4] = {1, 0, 1, 0};
        std::memcpy(scales, first, sizeof first);
        return kOk;
    }
    int64_t start, n;
    if (const int16_t r = storedChannelRow(rows, channel, &start, &n, scales); r != kOk) {
        return r;
    }
    *startOffset = static_cast<int32_t>(start);
    *points = static_cast<int32_t>(n);
    return kOk;
}

// Copies up to `count` elements of a channel, packed one after another, into the buffer, and
// returns how many or an error code. Fewer than asked for is no error; none at all is, unless none
// were asked for.
int32_t CfsFile::channelData(int32_t channel, int32_t sectionNo, int32_t firstElement,
                             int32_t count, void *buffer, int32_t areaBytes) {
    if (channel < 0 || channel >= static_cast<int32_t>(channels_.size())) {
        return kErrBadChannel;
    }
    const SectionRec *sec = section(sectionNo);
    if (sec == nullptr) {
        return sectionFailure_;
    }
    if (firstElement < 0 || count < 0 || areaBytes < 0 || buffer == nullptr) {
        return kErrBadArgument;
    }
    if (count == 0) {
        return 0;
    }
    if (const int16_t r = sectionChecked(*sec); r != kOk) {
        return r;
    }
    if (sec->size == 0) {
        return kErrBadArgument; /* no element, whatever the descriptions say */
    }
    // prefetch_ holds start and points of one channel for a run of sections beginning at
    // prefetchFirst_. If that is 10, section 12 is entry 2. A section before the run gives a
    // negative index and one behind it an index too large; both go to channelRow for a lookup.
    const int64_t fetched = int64_t{sectionNo} - prefetchFirst_;
    if ((cachedSectionId_ != sec->id || cachedChannel_ != channel) && channel == prefetchChannel_ &&
        fetched >= 0 && fetched < static_cast<int64_t>(prefetch_.size())) {
        cachedStart_ = prefetch_[static_cast<size_t>(fetched)].first;
        cachedPoints_ = prefetch_[static_cast<size_t>(fetched)].second;
        cachedSectionId_ = sec->id;
        cachedChannel_ = channel;
    }
    if (const int16_t r = channelRow(*sec, channel); r != kOk) {
        return r;
    }
    const ChannelDesc &c = channels_[static_cast<size_t>(channel)];
    const int64_t width = cfsElementSize(c.dataType);

    /* No more than the caller asked for, the area holds, or a 16-bit count
     * reports. */
    const int64_t n = storedElements(*sec, c, cachedStart_, cachedPoints_, firstElement,
                                     std::min<int64_t>({count, areaBytes / width, INT16_MAX}));
    if (n <= 0) {
        return kErrBadArgument;
    }
    const int16_t r = readElements(*sec, c, cachedStart_, firstElement, n,
                                   static_cast<unsigned char *>(buffer));
    return r != kOk ? r : static_cast<int32_t>(n);
}

/* The stored row of one channel in the section whose rows are `owner`'s:
 * its start, points and (where scales is not null) scales; -3 where there is
 * none or it is not well formed. */
int16_t CfsFile::storedChannelRow(int64_t owner, int32_t channel, int64_t *start, int64_t *points,
                                  float scales[4]) {
    int rc;
    sqlite3_stmt *s = stmt(kQGetSectionChannel, &rc);
    if (s == nullptr) {
        return readFailure(rc);
    }
    Reset reset(s);
    sqlite3_bind_int64(s, 1, owner);
    sqlite3_bind_int(s, 2, channel);
    rc = sqlite3_step(s);
    if (rc != SQLITE_ROW) {
        return rc == SQLITE_DONE ? kErrNotOurs : readFailure(rc);
    }
    return sectionChannelRow(s, 0, start, points, scales) ? kOk : kErrNotOurs;
}

// Makes cachedStart_ and cachedPoints_ those of the given section and channel. One pair is
// remembered, so reading a channel piece by piece looks its row up once. A method that changes a
// channel row or the list of sections must set cachedSectionId_ to -1, or old positions would be
// used.
int16_t CfsFile::channelRow(const SectionRec &sec, int32_t channel) {
    if (cachedSectionId_ == sec.id && cachedChannel_ == channel) {
        return kOk;
    }
    if (heldStaged(sec)) {
        cachedStart_ = stagedChannels_[static_cast<size_t>(channel)].start;
        cachedPoints_ = stagedChannels_[static_cast<size_t>(channel)].points;
        cachedSectionId_ = sec.id;
        cachedChannel_ = channel;
        return kOk;
    }
    if (const int16_t r = storedChannelRow(sec.id, channel, &cachedStart_, &cachedPoints_, nullptr);
        r != kOk) {
        return r;
    }
    cachedSectionId_ = sec.id;
    cachedChannel_ = channel;
    return kOk;
}

/* Element e lies at start + e * spacing; only whole elements inside the
 * section's bytes are stored. */
int64_t CfsFile::storedElements(const SectionRec &sec, const ChannelDesc &c, int64_t start,
                                int64_t points, int32_t firstElement, int64_t count) const {
    const int64_t width = cfsElementSize(c.dataType);
    const int64_t n = std::min<int64_t>(count, points - firstElement);
    const int64_t base = start + int64_t{firstElement} * c.spacing;
    // With 100 bytes, start 2, width 2 and spacing 4, there are (100 - 2 - 2) / 4 + 1 = 25
    // elements, the last at bytes 98 and 99. The first test is needed because division rounds
    // toward zero: from base 99 the formula would give -1 / 4 + 1 = 1 for an element that is cut
    // off. The result is zero or less when firstElement is at or past the channel's points.
    return base + width > sec.size ? 0 : std::min(n, (sec.size - width - base) / c.spacing + 1);
}

// Reads n elements and packs them into out. Elements that lie side by side are read straight into
// place; spaced ones are read in blocks, gaps included, and picked out. The caller has limited n
// by storedElements, so each element lies inside the section.
int16_t CfsFile::readElements(const SectionRec &sec, const ChannelDesc &c, int64_t start,
                              int32_t firstElement, int64_t n, unsigned char *out) {
    const int64_t width = cfsElementSize(c.dataType);
    const int64_t spacing = c.spacing;
    const int64_t base = start + int64_t{firstElement} * spacing;
    if (spacing == width) {
        return readRange(sec, base, n * width, out);
    }
    // Allocated at the first spaced read and kept, so that later reads need no allocation.
    if (scratch_.empty()) {
        scratch_.resize(static_cast<size_t>(kScratchBytes));
    }
    // The last element of a block needs only its width, not a whole spacing. If the scratch space
    // were 64 bytes, elements of 2 bytes spaced 4 apart would fit (64 - 2) / 4 + 1 = 16 times,
    // spanning 15 * 4 + 2 = 62 bytes.
    const int64_t perBlock = (kScratchBytes - width) / spacing + 1;
    for (int64_t done = 0; done < n;) {
        const int64_t k = std::min(perBlock, n - done);
        // Ends with the last element and not with the gap after it, which for the section's last
        // element may lie beyond its bytes.
        int16_t r = readRange(sec, base + done * spacing, (k - 1) * spacing + width,
                              scratch_.data());
        if (r != kOk) {
            return r;
        }
        for (int64_t i = 0; i < k; ++i) {
            std::memcpy(out + (done + i) * width, scratch_.data() + i * spacing,
                        static_cast<size_t>(width));
        }
        done += k;
    }
    return kOk;
}

int32_t CfsFile::sectionSize(int32_t sectionNo) {
    const SectionRec *s = section(sectionNo);
    if (s == nullptr) {
        return sectionFailure_;
    }
    const int16_t r = sectionChecked(*s);
    return r != kOk ? r : static_cast<int32_t>(s->size);
}

// Reads raw bytes of a section, section 0 included. A range may end exactly at the section's size.
// Reading 0 bytes succeeds with a null buffer, which is why the buffer is tested only after that
// case.
int16_t CfsFile::readData(int32_t sectionNo, int32_t startOffset, int32_t bytes, void *buffer) {
    const SectionRec *s = section(sectionNo);
    if (s == nullptr) {
        return sectionFailure_;
    }
    if (startOffset < 0 || bytes < 0 || int64_t{startOffset} + bytes > s->size) {
        return kErrBadArgument;
    }
    if (bytes == 0) {
        return kOk;
    }
    if (buffer == nullptr) {
        return kErrBadArgument;
    }
    return readRange(*s, startOffset, bytes, static_cast<unsigned char *>(buffer));
}

// Sets a section's flags when setit is 1, taking them from *flags; with any other value it reports
// them there. Flags set on section 0 are stored with it at a commit, but placing it gives it the
// flags passed to insertStaged or appendStaged.
int16_t CfsFile::sectionFlags(int32_t sectionNo, int32_t setit, uint16_t *flags) {
    if (flags == nullptr) {
        return kErrBadArgument;
    }
    if (setit == 1 && !changesAllowed()) {
        return kErrMode;
    }
    if (const int16_t r = sectionNo != 0 ? settle() : kOk; r != kOk) {
        return r;
    }
    SectionRec *s = section(sectionNo);
    if (s == nullptr) {
        return sectionFailure_;
    }
    if (setit != 1) {
        if (const int16_t r = sectionChecked(*s); r != kOk) {
            return r;
        }
        *flags = static_cast<uint16_t>(s->flags);
        return kOk;
    }
    if (const int16_t r = beginIfStaged(*s); r != kOk) {
        return r;
    }
    const int32_t value = *flags;
    if (heldStaged(*s)) {
        s->flags = value;
        stagedRowsDirty_ = true;
        return kOk;
    }
    int rc = exec1(kQSetFlags, [&](sqlite3_stmt *st) {
        sqlite3_bind_int64(st, 1, s->id);
        sqlite3_bind_int(st, 2, value);
        sqlite3_bind_int(st, 3, sectionNo);
    });
    if (rc != SQLITE_OK) {
        return storageFailure(rc);
    }
    changedSection(s->id);
    // The record follows the row, so a failed statement leaves the old flags in memory as well.
    s->flags = value;
    return kOk;
}

// The size is the number of pages times the page size, capped at what 32 bits can report: 600,000
// pages of 4096 bytes are 2,457,600,000 and come back as 2,147,483,647. The product is formed in
// 64 bits, so it does not wrap before the comparison.
int32_t CfsFile::fileSize() {
    int rc;
    sqlite3_stmt *s = stmt(kQPageCount, &rc);
    if (s == nullptr) {
        return readFailure(rc);
    }
    Reset reset(s);
    rc = sqlite3_step(s);
    if (rc != SQLITE_ROW) {
        return readFailure(rc);
    }
    const int64_t bytes = sqlite3_column_int64(s, 0) * pageSize();
    return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
}

}  // namespace tolvexan::cfslib
