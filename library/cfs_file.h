/*
 * One open CFS file of the project's own library: an SQLite database, its
 * state held in memory, and the operations on it.
 *
 * Every method validates what it is handed and returns 0 (or a count or
 * size) on success and a negative result code otherwise; none of them
 * throws except std::bad_alloc, which the entry points turn into -11.
 */
#ifndef TOLVEXAN_LIBRARY_CFS_FILE_H
#define TOLVEXAN_LIBRARY_CFS_FILE_H

#include <sqlite3.h>
#include <sys/types.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "library/cfs_checksum.h"
#include "platform/cfs_abi.h"

namespace tolvexan::cfslib {

/* Result codes.
 *
 * Failures of an open file's storage come in two kinds, told apart by the
 * code:
 * - -4: a storage failure (disk full, an I/O error, a failed sync) that
 *   rolled back the work accepted since the last commit. The handle is then
 *   failed: every later operation on it but close answers -4, close answers
 *   -4 and closes it, and the file keeps its last committed state. A -4 that
 *   lost nothing (no change accepted since the last commit) leaves the
 *   handle usable.
 * - -2: another process held the file past the wait (2 seconds). Nothing is
 *   lost: the work stays in the open transaction, and a later commit can
 *   make it durable.
 * Close cannot keep work: when its final commit fails in either way, it
 * answers -4 and the work since the last commit is gone.
 * A commit or close of a file being written or edited whose name no longer
 * leads to it (the name removed, or another file renamed over it) answers
 * -4 and fails the handle: the work since the last commit is rolled back
 * in the handle's own file, and the file now under the name, if any, is not
 * touched. So does the first change after opening or a commit then.
 * A commit that fails after its point of no return (the journal's
 * deletion), such as in the sync of the directory that follows it, took
 * place: it answers 0.
 * Opening and creating answer -2 when the file cannot be changed now: held
 * for changes by another process (create too), or, opening to edit, when
 * a change could not be made (no journal can be made beside the file); and
 * -3 when a hot journal beside the file belongs to another file.
 *
 * -12: stored bytes fail their checksum. A read that meets such bytes
 * (a section's samples, descriptions or values) answers -12 for that
 * piece and delivers none of them; the handle goes on, and the other
 * sections read. Damage to the file's own descriptions is found when it
 * is opened, which answers -3. */
constexpr int16_t kOk = 0;
constexpr int16_t kErrNoHandle = -1;
constexpr int16_t kErrCannotOpen = -2;
constexpr int16_t kErrNotOurs = -3;
constexpr int16_t kErrStorage = -4;
constexpr int16_t kErrBadHandle = -5;
constexpr int16_t kErrMode = -6;
constexpr int16_t kErrBadChannel = -7;
constexpr int16_t kErrBadSection = -8;
constexpr int16_t kErrBadVariable = -9;
constexpr int16_t kErrBadArgument = -10;
constexpr int16_t kErrNoMemory = -11;
constexpr int16_t kErrChecksum = CFS_ERR_CHECKSUM;

/* Limits of the model beyond those of a file's contents, which are
 * platform/cfs_abi.h's (CFS_MAX_CHANNELS and the others). */
constexpr int kMaxFiles = 128;
constexpr int64_t kMaxSectionBytes = INT32_MAX;

/* Storage layout. New files are of format version 2 (pages of 4096
 * bytes); files of version 1 (pages of 65536 bytes, written by 0.2.0) are
 * read and edited in their own format. */
constexpr int64_t kChunkBytes = int64_t{1} << 20;
constexpr int64_t kChunksPerSection = 4096;    /* chunk id = section id * 4096 + index */
constexpr int32_t kApplicationId = 0x54764346; /* "TvCF" */
constexpr int32_t kFormatVersion = 2;          /* of new files */
constexpr int32_t kOldestFormatVersion = 1;    /* files of 0.2.0, still opened and edited */
constexpr int kPageSizeV1 = 65536;
constexpr int kPageSizeV2 = 4096;
/* The page size of a format version, 0 for a version this library does not know. */
constexpr int pageSizeOf(uint32_t version) {
    return version == 1 ? kPageSizeV1 : version == 2 ? kPageSizeV2 : 0;
}
constexpr int64_t kMaxSectionId = int64_t{1} << 50; /* keeps chunk ids within 63 bits */
constexpr int64_t kScratchBytes = 256 * 1024;       /* gathering interleaved elements */

/* A created file is being written; a file opened with enableWrite 0 is
 * read-only and with enableWrite 1 is being edited. Writing and editing
 * allow the same operations, section 0 included, except that an edit
 * never changes how stored bytes read: a file channel's data type and
 * spacing stay fixed while any section holds bytes. */
enum class Mode { kWriting, kReadOnly, kEdit };

struct ChannelDesc {
    std::string name, yUnits, xUnits;
    int32_t dataType = CFS_INT2;
    int32_t dataKind = 0;
    int32_t spacing = 2;
    int32_t other = 0;
};

struct VarDescRec {
    std::string description, units;
    int32_t type = 0;
    int32_t size = 0;
};

struct SectionRec {
    int64_t id = 0;
    int64_t size = 0;
    int32_t flags = 0;
};

struct CreateArgs {
    const char *name;
    const char *comment;
    int32_t blockSize;
    int32_t channels;
    const CfsVarDesc *fileVars;
    const CfsVarDesc *dsVars;
    int32_t fileVarCount;
    int32_t dsVarCount;
};

/* True when varKind names a file variable: its low 16 bits are 0. Every
 * other value names a data-section variable. */
inline bool isFileVariable(int32_t varKind) {
    return (static_cast<uint32_t>(varKind) & 0xFFFFu) == 0;
}

class CfsFile {
public:
    CfsFile(const CfsFile &) = delete;
    CfsFile &operator=(const CfsFile &) = delete;
    ~CfsFile();

    static int16_t create(const CreateArgs &args, std::unique_ptr<CfsFile> *out);
    static int16_t open(const char *name, int32_t enableWrite, std::unique_ptr<CfsFile> *out);

    Mode mode() const { return mode_; }
    /* The file's format version, 1 or 2. */
    uint32_t version() const { return version_; }
    int pageSize() const { return pageSizeOf(version_); }
    /* True after a failure that lost accepted work, or found the file
     * damaged; such a file answers -4 to everything, close included. */
    bool dead() const { return dead_; }
    /* Called after each change that succeeded: from now on a rollback of
     * the transaction loses accepted work. */
    void accepted() { accepted_ = true; }
    /* The process that opened the file; a child made by fork() must not
     * touch its parent's connection. */
    pid_t owner() const { return owner_; }

    /* Writing: true while setting file variable 0 (the writer's stamp) is
     * the first change since creation; that change then commits, so that
     * the stamp is part of the file's first state. */
    bool completesFirstState(int32_t varNo, int32_t varKind) const {
        return mode_ == Mode::kWriting && stampPending_ && !accepted_ && varNo == 0 &&
               isFileVariable(varKind);
    }
    /* The commit of the first state; a commit held off by another process
     * leaves the stamp in the open transaction, as any change. */
    int16_t commitFirstState();

    /* Makes sure a transaction is open before an operation: one may have
     * been lost to a storage failure, or not begun again after a commit
     * because another process held the file. Reloads the state then. */
    int16_t ready();
    dev_t device() const { return dev_; }
    ino_t inode() const { return ino_; }

    /* Writes the sections placed and held in memory into the database
     * (see PendingSection); a failure fails the handle (-4). */
    int16_t settle();
    /* True for the operations that may leave placed sections held: those
     * that assemble and append sections, and those that read only what is
     * in memory. Every other operation settles first. */
    static bool keepsPending(int ordinal);

    /* Commits and closes; the object is unusable afterwards whatever the result. */
    int16_t close();
    int16_t commit();

    int16_t setFileChannel(int32_t channel, const char *name, const char *yUnits,
                           const char *xUnits, int32_t dataType, int32_t dataKind, int32_t spacing,
                           int32_t other);
    int16_t setSectionChannel(int32_t channel, int32_t section, int32_t startOffset, int32_t points,
                              const float scales[4]);
    int16_t writeData(int32_t section, int32_t startOffset, int32_t bytes, const void *data);
    int16_t clearStaged();
    int16_t insertStaged(int32_t section, int32_t flags);
    int16_t appendStaged(int32_t size, int32_t flags);
    int16_t removeSection(int32_t section);
    int16_t setComment(const char *comment);
    /* Reads the value by the file's description of the variable: 2, 4 or 8
     * bytes by type code, or for a text at most the variable's size, up to
     * its first zero; never more. */
    int16_t setVarValue(int32_t varNo, int32_t varKind, int32_t section, const void *value);

    int16_t generalInfo(char *time, char *date, char *comment) const;
    int16_t fileInfo(int16_t *channels, int16_t *fileVars, int16_t *dsVars,
                     int16_t *sections) const;
    int16_t varDesc(int32_t varNo, int32_t varKind, int16_t *size, uint8_t *type, char *units,
                    char *description) const;
    int16_t varValue(int32_t varNo, int32_t varKind, int32_t section, void *value);
    int16_t fileChannel(int32_t channel, char *name, char *yUnits, char *xUnits, int8_t *dataType,
                        int8_t *dataKind, int16_t *spacing, int16_t *other) const;
    int16_t sectionChannel(int32_t channel, int32_t section, int32_t *startOffset, int32_t *points,
                           float scales[4]);
    /* Returns the number of elements stored (at least 1) or a negative code. */
    int32_t channelData(int32_t channel, int32_t section, int32_t firstElement, int32_t count,
                        void *buffer, int32_t areaBytes);
    int32_t sectionSize(int32_t section);
    int16_t readData(int32_t section, int32_t startOffset, int32_t bytes, void *buffer);
    int16_t sectionFlags(int32_t section, int32_t setit, uint16_t *flags);
    int32_t fileSize();
    /* The file's format version, and whether it carries checksums: 0
     * none, 1 on everything, 2 on some sections only (a file of version 1
     * whose edits gave the sections they changed checksums). */
    int16_t checks(int32_t *version, int32_t *checksums);
    /* SQLite's quick_check of every page of the database, whatever a read
     * has touched: 0 when it passes, -3 when it finds anything. Reads only;
     * the file is not changed. */
    int16_t checkPages();
    /* Before every change (the entry points call it): a file of version 2
     * opened to edit is opened as one opened to read, and is checked as a
     * whole (every page, every section's rows) at its first change; 0 once
     * that passed, -3 (for this change and every later one) when it finds
     * damage. Nothing to do for other files. */
    int16_t checkBeforeChange();

    /* Operations 101-103: many sections at once (cfs_sections.cpp). */
    int16_t sections(int32_t first, int32_t count, int32_t *sizes, uint16_t *flags);
    int16_t sectionsChannel(int32_t channel, int32_t first, int32_t count, int32_t *startOffsets,
                            int32_t *points, float *scales);
    int16_t sectionsVariable(int32_t varNo, int32_t first, int32_t count, void *values,
                             int32_t stride);
    /* Operation 104 (cfs_sections.cpp): one channel's elements of a run
     * of sections, every one asked for, end to end. */
    int16_t sectionsData(int32_t channel, int32_t first, int32_t count,
                         const int32_t *firstElements, const int32_t *counts, void *buffer,
                         int32_t areaBytes);

private:
    enum Q : int {
        kQBegin,
        kQBeginImmediate,
        kQCommit,
        kQRollback,
        kQInsertChunk,
        kQDeleteChunks,
        kQShiftFinish,
        kQSetSectionSize,
        kQPlaceSection,
        kQShiftUp,
        kQShiftDown,
        kQDeleteSectionChannels,
        kQDeleteVarValues,
        kQDeleteSection,
        kQSetFlags,
        kQSetComment,
        kQSetChannel,
        kQSetSectionChannel,
        kQGetSectionChannel,
        kQSetVarValue,
        kQGetVarValue,
        kQPageCount,
        kQGetSection,
        kQSectionChannels,
        kQInsertSectionChannel,
        kQSectionValues,
        kQInsertVarValue,
        kQInsertSection,
        kQInsertSum,
        kQInsertChunks,
        kQInsertSections,
        kQInsertSectionChannels,
        kQInsertVarValues,
        kQInsertSums,
        kQRunChannel,
        kQRunValues,
        kQCount
    };
    /* The rows of the statements above that insert many at once. */
    static constexpr size_t kRowsPerStatement = 16;

    /* A channel row of a section held in memory (see stagedChannels_). */
    struct StagedChannel {
        int64_t start = 0, points = 0;
        int32_t scales[4] = {0, 0, 0, 0}; /* the bits of the four reals */
    };

    CfsFile(sqlite3 *db, Mode mode);

    /* The SQL of a cached statement: a switch over Q, so that the compiler
     * names any statement without its text. */
    static const char *sqlOf(Q q);
    sqlite3_stmt *stmt(Q q, int *rc);
    int run(Q q); /* a statement without parameters or rows */

    /* Runs a cached statement after bind(stmt) has bound its parameters;
     * exec1 also requires that exactly one row changed. */
    template <typename Bind>
    int exec(Q q, Bind &&bind) {
        int rc;
        sqlite3_stmt *s = stmt(q, &rc);
        if (s == nullptr) {
            return rc;
        }
        if (!sqlite3_stmt_readonly(s) && (rc = touchFirstPage()) != SQLITE_OK) {
            return rc;
        }
        bind(s);
        rc = sqlite3_step(s);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
    }
    template <typename Bind>
    int exec1(Q q, Bind &&bind) {
        int rc = exec(q, bind);
        return rc == SQLITE_OK && sqlite3_changes(db_) != 1 ? SQLITE_CORRUPT : rc;
    }

    int16_t loadState();
    int16_t loadSchemaAndFile();
    int16_t loadChannelsAndVars();
    int16_t loadSections();
    int16_t checkRows();
    int16_t loadEditEnds(int64_t own);
    int16_t identify(const std::string &path);

    /* Checks a range of placed sections for operations 101-103. */
    int16_t checkRange(int32_t first, int32_t count) const;
    /* Before the first change of a write transaction (cfs_identity.cpp):
     * checks that the name still leads to the file, changes the header
     * first, so that the first page with the file's identity is the
     * journal's first record, and syncs the directory of the new journal. */
    int touchFirstPage();
    bool stillNamed() const;
    /* The name leads elsewhere: rolls back and fails the handle; -4. */
    int16_t nameLost();
    /* COMMIT; a failure after the commit took place answers SQLITE_OK. */
    int runCommit();

    /* Section lookup: number 1..n, or 0 for the section being assembled
     * when the file is being written or edited. */
    const SectionRec *section(int32_t number) const;
    SectionRec *section(int32_t number);
    /* Reads section number's row into sections_ (a file read lazily). */
    int16_t loadSection(int32_t number);
    /* Reads a section's record from a statement's columns at .. at + 2
     * (id, size, flags); false when a damaged file holds something else. */
    static bool sectionRecord(sqlite3_stmt *s, int at, SectionRec *rec);
    /* The same from the values of its id, size and flags. */
    static bool sectionRecord(sqlite3_value *const *v, SectionRec *rec);
    /* True when sections are read from the file as they are first used:
     * a version-2 file opened to read. */
    bool lazy() const { return version_ >= 2 && mode_ == Mode::kReadOnly; }
    /* True while sections are read and checked as they are first used: a
     * file read lazily, or a version-2 file opened to edit before its
     * first change. */
    bool readsLazily() const { return lazy() || deferred_; }
    // The description of variable varNo of kind varKind and the id its value
    // is stored under (0 for a file variable, else the section's id), or a
    // negative error code.
    int16_t findVariable(int32_t varNo, int32_t varKind, int32_t sectionNo, const VarDescRec **desc,
                         int64_t *owner) const;
    bool changesAllowed() const { return mode_ != Mode::kReadOnly; }
    /* True when a section, placed or being assembled, holds bytes. */
    bool anySectionHoldsBytes() const;
    /* The section whose rows describe a section: itself, or for a section
     * 0 not yet begun the file's last section (0 when there is none). */
    int64_t rowsOf(const SectionRec &s) const;
    /* Makes a section 0 not yet begun a section of the database, with a
     * copy of the rows that describe it; a section 0 left over in the file
     * is deleted first. Nothing to do for one already begun. */
    int16_t beginStaged();
    int16_t beginIfStaged(const SectionRec &s) { return &s == &staged_ ? beginStaged() : kOk; }
    /* True for the section being assembled once begun: its descriptions
     * and values are those held in memory (stagedChannels_, stagedValues_). */
    bool heldStaged(const SectionRec &s) const { return &s == &staged_ && !stagedUnbegun_; }
    /* Reads the descriptions and values of section `from` (0: those of a
     * new file's first section) into memory for the section being
     * assembled; SQLITE_CORRUPT for rows a damaged file holds. */
    int loadStagedRows(int64_t from);
    /* Writes the channel rows and values held in memory under owner id,
     * adding them to a layout as the checksum of descriptions reads them. */
    int writeStagedRows(int64_t id, checksum::Layout *layout);
    /* Lays out the rows held in memory, as under owner id, as the checksum
     * of a section's descriptions reads them (without writing them). */
    void layStagedRows(int64_t id, checksum::Layout *layout) const;
    int writeRows(int64_t id, const std::vector<StagedChannel> &channels,
                  const std::vector<std::string> &values);
    /* Inserts rows 0 .. count - 1 through statement `many` (of
     * kRowsPerStatement rows) while as many remain, the rest through `one`;
     * bind(stmt, at, row) binds a row's perRow parameters from index at. */
    template <typename Bind>
    int insertRows(Q many, Q one, size_t count, int perRow, Bind &&bind) {
        for (size_t done = 0; done < count;) {
            const size_t n = count - done >= kRowsPerStatement ? kRowsPerStatement : 1;
            const int rc = exec(n > 1 ? many : one, [&](sqlite3_stmt *s) {
                for (size_t k = 0; k < n; ++k) {
                    bind(s, static_cast<int>(k) * perRow + 1, done + k);
                }
            });
            if (rc != SQLITE_OK) {
                return rc;
            }
            done += n;
        }
        return SQLITE_OK;
    }

    /* Sections placed at the end of a file of version 2 whose rows are not
     * in the database yet: settle() writes them, a few statements for many
     * sections, when enough are held, before a commit or close, and before
     * any operation but those that assemble and append sections. They are
     * work accepted, as the tail of section 0 is: a failure to write them
     * fails the handle. */
    struct PendingSection {
        int64_t id = 0, size = 0;
        int32_t number = 0, flags = 0;
        std::vector<unsigned char> tail; /* its one chunk row (empty: none) */
        std::vector<StagedChannel> channels;
        std::vector<std::string> values;
        uint64_t descriptions = 0;
        bool hasRow = false; /* a section of bytes: the sum of its row */
        uint64_t row = 0;
    };
    static constexpr size_t kPendingSections = 32;
    static constexpr size_t kPendingBytes = 256 * 1024;
    /* Places section 0 as the last section, held in memory. */
    int16_t holdPlaced(int32_t number, int32_t flags, const std::vector<uint64_t> &rows);
    int settleRows();

    int16_t restart();
    int16_t storageFailure(int rc);
    int16_t readFailure(int rc);
    void dropBlob();
    int releaseConnection();
    int seekChunk(int64_t chunkId);
    /* Walks bytes from offset of a section chunk by chunk: piece(index,
     * within, take, done) for each chunk the range touches, with the
     * bytes of the range before it in done; stops at the first piece that
     * does not answer kOk and answers that. */
    template <typename Piece>
    int16_t eachChunk(int64_t offset, int64_t bytes, Piece &&piece) {
        for (int64_t done = 0; done < bytes;) {
            const int64_t at = offset + done;
            const int64_t within = at % kChunkBytes;
            const int64_t take = std::min(bytes - done, kChunkBytes - within);
            if (const int16_t r = piece(at / kChunkBytes, within, take, done); r != kOk) {
                return r;
            }
            done += take;
        }
        return kOk;
    }
    int16_t readRange(const SectionRec &s, int64_t offset, int64_t bytes, unsigned char *dst);
    /* The start and points of a channel's row in a section, into
     * cachedStart_ and cachedPoints_ (operation 20's lookup). */
    int16_t channelRow(const SectionRec &sec, int32_t channel);
    int16_t storedChannelRow(int64_t owner, int32_t channel, int64_t *start, int64_t *points,
                             float scales[4]);
    /* How many of `count` elements from firstElement a channel's row of
     * section sec (start, points) stores: within its points, and whole
     * inside the section's bytes. */
    int64_t storedElements(const SectionRec &sec, const ChannelDesc &c, int64_t start,
                           int64_t points, int32_t firstElement, int64_t count) const;
    /* Reads n stored elements of channel c from firstElement (of the row
     * starting at byte start) into out, end to end. */
    int16_t readElements(const SectionRec &sec, const ChannelDesc &c, int64_t start,
                         int32_t firstElement, int64_t n, unsigned char *out);
    int16_t writeRange(const SectionRec &s, int64_t offset, int64_t bytes,
                       const unsigned char *src);
    int16_t growStaged(int64_t newSize);
    int64_t chunkLength(const SectionRec &s, int64_t index) const;
    int16_t writeStaged(int64_t offset, int64_t bytes, const unsigned char *src);
    int16_t writeRowsOf(const SectionRec &s, int64_t offset, int64_t bytes,
                        const unsigned char *src);
    int16_t zeroRows(int64_t offset, int64_t bytes);
    int16_t flushTail();
    int16_t storeStaged();
    int16_t loadTail();
    int shiftSections(int32_t from, int delta);
    int16_t placeStaged(int32_t number, int32_t flags);
    /* Deletes a section's chunks (and with chunksOnly false its row,
     * channel rows and values); the connection's secure delete zeroes the
     * pages that held them. */
    int deleteSectionRows(int64_t id, int32_t number, bool chunksOnly);
    int16_t finishClose();

    /* Checksums (cfs_sums.cpp). The file's descriptions are checked when
     * it is loaded; a section's descriptions and rows at its first use,
     * each row once per transaction when a read first touches it. A
     * section's rows get their sums when it is placed; descriptions that
     * changed get theirs before each commit. */
    struct SectionSums {
        bool checked = false; /* the section has sums (false: a section of version 1) */
        bool damaged = false;
        /* The sums of its chunk rows: the first here, the others in more,
         * so that a section of one row (most of them) costs no allocation
         * for them; whether each row was verified, the first's here, the
         * others' as bits in more after their sums (sealRows). An entry is
         * kept for every section checked, so it is kept small. */
        size_t rowCount() const { return count; }
        uint64_t row(size_t i) const { return i == 0 ? first : more[i - 1]; }
        void addRow(uint64_t sum) {
            if (count == 0) {
                first = sum;
            } else {
                more.push_back(sum);
            }
            ++count;
        }
        /* After the last addRow: every row not verified yet. */
        void sealRows() {
            firstVerified = false;
            if (count > 1) {
                more.resize(count - 1 + (count - 2) / 64 + 1, 0);
            }
        }
        bool verified(size_t i) const {
            return i == 0 ? firstVerified
                          : ((more[count - 1 + (i - 1) / 64] >> ((i - 1) % 64)) & 1) != 0;
        }
        void setVerified(size_t i) {
            if (i == 0) {
                firstVerified = true;
            } else {
                more[count - 1 + (i - 1) / 64] |= uint64_t{1} << ((i - 1) % 64);
            }
        }

    private:
        bool firstVerified = false;
        uint32_t count = 0;
        uint64_t first = 0;
        std::vector<uint64_t> more;
    };
    /* A section's sums as stored, read row by row, before they are judged. */
    struct StoredSums {
        SectionSums entry;
        bool haveDescriptions = false;
        uint64_t descriptions = 0;
        /* Takes one stored sum: its part and value. */
        void take(sqlite3_value *part, sqlite3_value *sum);
    };
    int16_t checkFileSums();
    void resetSums();
    int16_t sectionChecked(const SectionRec &s);
    const SectionRec *checkedSection(int32_t n, int16_t *r);
    /* The first and last ids of a run read lazily whose ids rise with
     * its numbers (cfs_sections.cpp). */
    bool risingIds(int32_t first, int32_t count, int64_t *lo, int64_t *hi) const;
    /* Checks the sums of sections first .. first + count - 1 of a file read
     * lazily as sectionChecked would one by one, with a few statements for
     * the whole run, and keeps what it finds in sums_; a section it cannot
     * settle so (a damaged record, a failed read) is left for
     * sectionChecked, which reports it in its turn. */
    void runChecked(int32_t first, int32_t count);
    /* Judges a section's stored sums, all but the sum of its descriptions:
     * true when that sum remains to be compared with their layout. */
    bool judgeSums(const SectionRec &s, StoredSums *stored) const;
    int16_t keepSums(int64_t id, SectionSums &&entry);
    int16_t checkedRead(const SectionRec &s, int64_t index, int64_t within, int64_t take,
                        unsigned char *dst, bool *served);
    void wroteBytes(const SectionRec &s, int64_t offset, int64_t bytes, const unsigned char *src);
    void changedSection(int64_t id);
    void changedFile() { fileDirty_ = true; }
    /* The sums of a section just placed: its rows, and its descriptions
     * as laid out while they were copied to the next section. */
    int sumPlaced(int64_t id, int64_t size, const checksum::Layout &descriptions);
    int sumRows(int64_t id, int64_t size);
    /* Lays out a section's descriptions as their sum covers them: its row
     * without its number, its channel rows, its values, each set ended by
     * -2. Placing a section lays them out alike as it copies them. */
    int layDescriptions(int64_t owner, int32_t number, checksum::Layout *layout);
    /* Lays out a section's record as layDescriptions lays out its row,
     * which the record was read from (a file read lazily). */
    static void layRecord(const SectionRec &s, checksum::Layout *layout);
    int sumDescriptions(int64_t owner, int32_t number);
    /* Stores one sum of an owner's part (kSqPut). */
    int putSum(int64_t owner, int64_t part, uint64_t sum);
    /* The number of a placed section, whose record is in sections_. */
    int32_t numberOf(const SectionRec &s) const {
        return static_cast<int32_t>(&s - sections_.data()) + 1;
    }
    int ensureSumTable();
    int16_t flushSums();
    int forgetSums(int64_t id);
    sqlite3_stmt *sumStmt(int q, int *rc);
    void finalizeSumStmts();

    bool sumTable_ = false; /* the file holds the table `checksum` */
    bool fileDirty_ = false;
    std::unordered_set<int64_t> dirtySections_; /* descriptions to sum before the commit */
    std::unordered_set<int64_t> dirtyRows_;     /* sections whose bytes an edit changed */
    /* The entries come from a pool of the handle's own, a block for many
     * at a time: a check of a run keeps thousands at once. */
    std::pmr::unsynchronized_pool_resource sumsPool_;
    std::pmr::unordered_map<int64_t, SectionSums> sums_{&sumsPool_};
    std::unique_ptr<checksum::RunningSums> running_;
    std::vector<unsigned char> rowBuf_; /* one verified row, for reads in pieces */
    int64_t rowBufChunk_ = -1;
    std::array<sqlite3_stmt *, 9> sumStmts_{}; /* cfs_sums.cpp checks the count */
    /* A file opened to read, which does not change: the channel rows that
     * runChecked read for the checks of a run, as operation 102 reads
     * them, so that it need not read them again. Channel c of section
     * runChannelsFirst_ + k is at k * channels + c; only a row of a
     * section that passed its checks, found once and well formed, is
     * kept, and any other is read as before. */
    struct RunChannel {
        int32_t start = 0, points = 0;
        float scales[4] = {};
        uint8_t state = 0; /* kRunChannelKept when it may be taken */
    };
    static constexpr uint8_t kRunChannelLaid = 1, kRunChannelKept = 2, kRunChannelTwice = 3;
    std::vector<RunChannel> runChannels_;
    int32_t runChannelsFirst_ = 0;
    /* The kept row of channel c of section n, or nullptr. */
    const RunChannel *runChannel(int32_t c, int32_t n) const;
    /* The statements of runChecked give each row they visit to a function
     * of the connection (kGatherFunction), which hands its values to
     * gatherSink_, so that SQLite's loop runs without returning a row at a
     * time. gathered steps such a statement with sink: SQLITE_DONE, or the
     * statement's failure. */
    using GatherSink = std::function<void(int, sqlite3_value **)>;
    int gathered(sqlite3_stmt *s, const GatherSink &sink);
    static void gatherRow(sqlite3_context *c, int n, sqlite3_value **v);
    const GatherSink *gatherSink_ = nullptr;
    bool gatherMade_ = false;

    sqlite3 *db_;
    Mode mode_;
    uint32_t version_ = kFormatVersion;
    bool dead_ = false;
    bool accepted_ = false;      /* changes accepted since the last commit */
    bool checkAllPages_ = false; /* integrity check of every page, not just the small tables */
    bool deferred_ = false;      /* editing: the whole check waits for the first change */
    /* The file's descriptions as loading reads them, laid out for their
     * sum (checksum::fileSum's layout), so that it need not read them
     * again; fileValuesLaid_ once the file's own values are in it. */
    checksum::Layout fileLayout_;
    bool fileValuesLaid_ = false;
    bool changeRefused_ = false; /* editing: that check found damage */
    pid_t owner_;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    bool firstPageTouched_ = false; /* in this transaction */
    bool counterKnown_ = false;
    uint32_t counterAtBegin_ = 0; /* the file's change counter before the transaction wrote */
    bool stampPending_ = false;   /* created, not yet committed since */
    /* A change of the directory that has to last before the next commit or
     * close answers: creation's rename (create), or the deletion of the
     * stamp's journal (commitFirstState). */
    bool directoryUnsynced_ = false;
    /* Syncs the directory where creation or the stamp's commit left it
     * unsynced; false when that sync fails. */
    bool syncLeftDirectory();
    std::array<sqlite3_stmt *, kQCount> stmts_{};

    sqlite3_blob *blob_ = nullptr;
    int64_t blobChunk_ = -1;
    std::vector<unsigned char> scratch_;

    /* The section being assembled: its bytes from chunk tailIndex_ on, in
     * memory; tailStored_ when the database holds them and its size. */
    std::vector<unsigned char> tail_;
    int64_t tailIndex_ = 0;
    bool tailStored_ = true;

    /* The descriptions and values of the section being assembled, once
     * begun, are held here: the database holds them, with its row numbered
     * 0, from a commit on (storeStaged) until the section is placed, and
     * they change here only. */
    std::vector<StagedChannel> stagedChannels_;
    std::vector<std::string> stagedValues_;
    bool stagedInDb_ = false;      /* the database holds its row, channels and values */
    bool stagedRowsDirty_ = false; /* which differ from those here */
    std::vector<PendingSection> pending_;
    size_t pendingBytes_ = 0;

    /* Last data-section channel looked up by channelData. */
    int64_t cachedSectionId_ = -1;
    int32_t cachedChannel_ = -1;
    int64_t cachedStart_ = 0;
    int64_t cachedPoints_ = 0;
    /* A file opened to read: the start and points of channel
     * prefetchChannel_ in sections prefetchFirst_ on, as operation 102
     * read them last, for the reads of their data that follow. */
    int32_t prefetchChannel_ = -1;
    int32_t prefetchFirst_ = 0;
    std::vector<std::pair<int64_t, int64_t>> prefetch_;

    std::string time_, date_, comment_;
    int32_t blockSize_ = 0;
    std::vector<ChannelDesc> channels_;
    std::vector<VarDescRec> fileVars_, dsVars_;
    /* Section n at index n - 1; an id of 0 is one not read yet. */
    std::vector<SectionRec> sections_;
    /* Why section() found none: -8, or -3 for a damaged row. */
    mutable int16_t sectionFailure_ = kErrBadSection;
    bool hasStaged_ = false;
    SectionRec staged_;
    /* Editing: section 0 is not begun until its first change, so opening
     * and reading write nothing. Until then it has id kUnbegun, no bytes,
     * and the descriptions and values of the file's last section. */
    static constexpr int64_t kUnbegun = -1;
    bool stagedUnbegun_ = false;
    /* Editing: a section 0 found in the file that is not this handle's, left
     * by a writer or editor killed after a commit (0 if none). */
    int64_t leftover_ = 0;
    int64_t nextSectionId_ = 1;
};

}  // namespace tolvexan::cfslib

#endif
