/*
 * The library's entry points: the 26 operations by ordinal, the table of
 * open files behind the handles, and the error record of operation 25.
 *
 * Handles are the indexes 0 .. kMaxFiles - 1 of the table; the lowest
 * free one is given out first and a closed one is given out again.
 *
 * A refusal records the handle, the ordinal and the code. The first
 * refusal is kept until operation 25 reports it, which clears the record;
 * later refusals are not recorded over it, so that a failed creation is
 * not hidden by the refusals of calls that follow it with its result.
 * Refusals that name no open file (creating, opening, flag values) are
 * recorded with handle -1.
 */
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <new>
#include <type_traits>

#include "library/cfs_file.h"
#include "platform/cfs_abi.h"

namespace tolvexan::cfslib {
namespace {

// A blank record has handle 0, which is also a valid handle, so `set` is what tells a failure from
// none.
struct ErrorRecord {
    bool set = false;
    int16_t handle = 0;
    int16_t operation = 0;
    int16_t code = 0;
};

/* The process id, asked of the system once and again in each child made
 * by fork() (every operation compares it with its file's owner). */
pid_t cachedPid = 0;
// Answers from cachedPid, which the first call fills. A child of fork() inherits the registered
// handler along with the memory, so the value is refreshed there and again in that child's own
// children.
pid_t currentPid() {
    static const bool watched = [] {
        cachedPid = getpid();
        pthread_atfork(nullptr, nullptr, [] { cachedPid = getpid(); });
        return true;
    }();
    (void)watched;
    return cachedPid;
}

/* Connections that a forked child inherited; kept here, untouched, when
 * the child ends, since closing them would act on its parent's files. */
CfsFile *abandoned[kMaxFiles];

/* Files still open when the process ends, or when the library is
 * unloaded, are closed as by operation 12. */
struct Registry {
    // An empty pointer marks a free handle; a file is owned by its slot from a successful create
    // or open until its close.
    std::array<std::unique_ptr<CfsFile>, kMaxFiles> files;
    ErrorRecord error;
    ErrorRecord last; /* the most recent failure, for operation 110 */

    Registry() = default;
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;
    ~Registry() {
        for (size_t i = 0; i < files.size(); ++i) {
            std::unique_ptr<CfsFile> &f = files[i];
            if (f && f->owner() == currentPid()) {
                f->close();
                f.reset();
            } else {
                abandoned[i] = f.release();
            }
        }
    }
};

Registry &registry() {
    static Registry r;
    return r;
}

// Keeps two views of the failures: `last` is overwritten each time, `error` is filled only while
// empty. If a creation is refused and a write then fails on its negative result as handle,
// operation 25 reports the creation and operation 110 the write.
void record(int32_t handle, int ordinal, int32_t code) {
    ErrorRecord &last = registry().last;
    last.set = true;
    last.handle = static_cast<int16_t>(handle);
    last.operation = static_cast<int16_t>(ordinal);
    last.code = static_cast<int16_t>(code);
    ErrorRecord &e = registry().error;
    if (e.set) {
        return;
    }
    e.set = true;
    e.handle = static_cast<int16_t>(handle);
    e.operation = static_cast<int16_t>(ordinal);
    e.code = static_cast<int16_t>(code);
}

/* Runs one operation, its exceptions answered as results. */
template <typename Fn>
int32_t caught(Fn &&fn) {
    // The operations are called through plain function pointers, so no exception may pass them:
    // lack of memory gets its own code, and everything else counts as a storage failure.
    try {
        return fn();
    } catch (const std::bad_alloc &) {
        return kErrNoMemory;
    } catch (...) {
        return kErrStorage;
    }
}

/* Runs one operation; a negative result is recorded. */
template <typename Fn>
int32_t guarded(int ordinal, int32_t handle, Fn &&fn) {
    // The result reaches the caller unchanged, and zero or more counts as success. Exceptions have
    // become negative codes in caught(), so they are recorded like any other refusal.
    const int32_t r = caught(fn);
    if (r < 0) {
        record(handle, ordinal, r);
    }
    return r;
}

/* Runs fn on the file that handle names, once it is ready. */
template <typename Fn>
int32_t withFile(int ordinal, int32_t handle, Fn &&fn) {
    // The range is tested before the table is indexed, so any int32_t, such as the negative result
    // of a failed open, is answered with kErrBadHandle.
    if (handle < 0 || handle >= kMaxFiles || !registry().files[static_cast<size_t>(handle)]) {
        return kErrBadHandle;
    }
    CfsFile &f = *registry().files[static_cast<size_t>(handle)];
    // In a forked child an inherited slot is still filled, but it is refused as if it were empty,
    // so the child does not work on its parent's file.
    if (f.owner() != currentPid()) {
        return kErrBadHandle;
    }
    // Closing skips both steps, so a file that ready() or settle() would refuse can still be
    // closed and its slot freed.
    if (ordinal != CFS_ORD_CLOSE_FILE) {
        int16_t r = f.ready();
        /* Sections placed and held in memory are written before anything
         * else reads or changes the file. */
        if (r == kOk && !CfsFile::keepsPending(ordinal)) {
            r = f.settle();
        }
        if (r != kOk) {
            return r;
        }
    }
    return fn(f);
}

/* Runs one operation on the file that handle names. */
template <typename Fn>
int32_t onFile(int ordinal, int32_t handle, Fn &&fn) {
    // withFile runs inside guarded, so a bad handle, a refusal by ready() or settle() and an
    // exception thrown there are all recorded under this ordinal and handle.
    return guarded(ordinal, handle, [&]() -> int32_t { return withFile(ordinal, handle, fn); });
}

/* Runs one change on the file that handle names; a change that succeeded
 * is work that a later rollback would lose. */
template <typename Fn>
int32_t onChange(int ordinal, int32_t handle, Fn &&fn) {
    return onFile(ordinal, handle, [&](CfsFile &f) -> int32_t {
        // Runs after ready() and settle() and before fn, so a refusal here leaves the change
        // unmade.
        if (const int16_t checked = f.checkBeforeChange(); checked != kOk) {
            return checked;
        }
        const int32_t r = fn(f);
        if (r >= 0) {
            f.accepted();
        }
        return r;
    });
}

// With handles 0 and 2 open and 1 closed, this gives 1. The -1 for a full table stays inside the
// library: createFile and openFile turn it into kErrNoHandle.
int freeSlot() {
    for (int i = 0; i < kMaxFiles; ++i) {
        if (!registry().files[static_cast<size_t>(i)]) {
            return i;
        }
    }
    return -1;
}

/* A file open for writing or editing is not opened a second time, and a
 * file open at all is not opened for writing or created over. */
bool openElsewhere(const char *name, bool forWriting) {
    // Files are compared by device and inode, so another path or link to the same file is
    // recognised. A name that stat() cannot resolve counts as not open here, which leaves the
    // answer to create() or open().
    struct stat st;
    if (name == nullptr || stat(name, &st) != 0) {
        return false;
    }
    for (const std::unique_ptr<CfsFile> &f : registry().files) {
        // Two read-only openings of one file get past this test; a writer on either side does not.
        if (f && f->owner() == currentPid() && f->device() == st.st_dev &&
            f->inode() == st.st_ino && (forWriting || f->mode() != Mode::kReadOnly)) {
            return true;
        }
    }
    return false;
}

// The operations compute in int32_t so that one set of wrappers serves both the 16-bit results and
// the 32-bit ones of getDSSize and fileSize.
int16_t narrow(int32_t r) { return static_cast<int16_t>(r); }

int16_t CFS_CALL createFile(const char *name, const char *comment, int32_t blockSize,
                            int32_t channels, const CfsVarDesc *fileVars, const CfsVarDesc *dsVars,
                            int32_t fileVarCount, int32_t dsVarCount) {
    return narrow(guarded(CFS_ORD_CREATE_FILE, -1, [&]() -> int32_t {
        // The free slot is looked up before anything is created, so a full table leaves no new
        // file behind. The slot is filled only after success, and its index becomes the handle.
        int slot = freeSlot();
        if (slot < 0) {
            return kErrNoHandle;
        }
        // Passing true makes a file that is open only for reading block the creation as well.
        if (openElsewhere(name, true)) {
            return kErrCannotOpen;
        }
        std::unique_ptr<CfsFile> f;
        CreateArgs args{name,     comment, blockSize,    channels,
                        fileVars, dsVars,  fileVarCount, dsVarCount};
        int16_t r = CfsFile::create(args, &f);
        if (r != kOk) {
            return r;
        }
        registry().files[static_cast<size_t>(slot)] = std::move(f);
        return slot;
    }));
}

int16_t CFS_CALL openFile(const char *name, int32_t enableWrite, int32_t memoryTable) {
    (void)memoryTable; /* the tables are always in the database */
    return narrow(guarded(CFS_ORD_OPEN_FILE, -1, [&]() -> int32_t {
        // Any enableWrite other than 0 or 1 is refused. The null test has to come first, because
        // openElsewhere answers a null name with false and would let it through to open().
        if (name == nullptr || (enableWrite != 0 && enableWrite != 1)) {
            return kErrBadArgument;
        }
        int slot = freeSlot();
        if (slot < 0) {
            return kErrNoHandle;
        }
        if (openElsewhere(name, enableWrite == 1)) {
            return kErrCannotOpen;
        }
        std::unique_ptr<CfsFile> f;
        int16_t r = CfsFile::open(name, enableWrite, &f);
        if (r != kOk) {
            return r;
        }
        registry().files[static_cast<size_t>(slot)] = std::move(f);
        return slot;
    }));
}

int16_t CFS_CALL closeFile(int32_t handle) {
    return narrow(onFile(CFS_ORD_CLOSE_FILE, handle, [&](CfsFile &f) -> int32_t {
        // The slot is emptied even when close() returns an error, so the handle is gone in either
        // case and a second close gets kErrBadHandle. f dangles after the reset, which is why the
        // result is taken first.
        int16_t r = f.close();
        registry().files[static_cast<size_t>(handle)].reset();
        return r;
    }));
}

// A commit goes through onFile, not onChange: it is no new work, so accepted() must not note it as
// something a later rollback would lose.
int16_t CFS_CALL commitFile(int32_t handle) {
    return narrow(
        onFile(CFS_ORD_COMMIT_FILE, handle, [](CfsFile &f) -> int32_t { return f.commit(); }));
}

int16_t CFS_CALL setFileChan(int32_t handle, int32_t channel, const char *name, const char *yUnits,
                             const char *xUnits, int32_t dataType, int32_t dataKind,
                             int32_t spacing, int32_t other) {
    return narrow(onChange(CFS_ORD_SET_FILE_CHAN, handle, [&](CfsFile &f) -> int32_t {
        return f.setFileChannel(channel, name, yUnits, xUnits, dataType, dataKind, spacing, other);
    }));
}

int16_t CFS_CALL setDSChan(int32_t handle, int32_t channel, int32_t section, int32_t startOffset,
                           int32_t points, float yScale, float yOffset, float xScale,
                           float xOffset) {
    return narrow(onChange(CFS_ORD_SET_DS_CHAN, handle, [&](CfsFile &f) -> int32_t {
        // The four scales travel as one array in this order: yScale, yOffset, xScale, xOffset.
        // getDSChan unpacks them in the same order, so the two must change together.
        const float scales[4] = {yScale, yOffset, xScale, xOffset};
        return f.setSectionChannel(channel, section, startOffset, points, scales);
    }));
}

int16_t CFS_CALL writeData(int32_t handle, int32_t section, int32_t startOffset, int32_t bytes,
                           const void *data) {
    return narrow(onChange(CFS_ORD_WRITE_DATA, handle, [&](CfsFile &f) -> int32_t {
        return f.writeData(section, startOffset, bytes, data);
    }));
}

int16_t CFS_CALL clearDS(int32_t handle) {
    return narrow(
        onChange(CFS_ORD_CLEAR_DS, handle, [](CfsFile &f) -> int32_t { return f.clearStaged(); }));
}

int16_t CFS_CALL insertDS(int32_t handle, int32_t section, int32_t flags) {
    return narrow(onChange(CFS_ORD_INSERT_DS, handle,
                           [&](CfsFile &f) -> int32_t { return f.insertStaged(section, flags); }));
}

int16_t CFS_CALL appendDS(int32_t handle, int32_t size, int32_t flags) {
    return narrow(onChange(CFS_ORD_APPEND_DS, handle,
                           [&](CfsFile &f) -> int32_t { return f.appendStaged(size, flags); }));
}

int16_t CFS_CALL removeDS(int32_t handle, int32_t section) {
    return narrow(onChange(CFS_ORD_REMOVE_DS, handle,
                           [&](CfsFile &f) -> int32_t { return f.removeSection(section); }));
}

int16_t CFS_CALL setComment(int32_t handle, const char *comment) {
    return narrow(onChange(CFS_ORD_SET_COMMENT, handle,
                           [&](CfsFile &f) -> int32_t { return f.setComment(comment); }));
}

int16_t CFS_CALL setVarVal(int32_t handle, int32_t varNo, int32_t varKind, int32_t section,
                           const void *value) {
    // Repeats the steps of onChange by hand, because a commit may have to follow accepted() within
    // the same operation.
    return narrow(onFile(CFS_ORD_SET_VAR_VAL, handle, [&](CfsFile &f) -> int32_t {
        if (const int16_t checked = f.checkBeforeChange(); checked != kOk) {
            return checked;
        }
        /* The writer's stamp, set right after creation, commits with it. */
        const bool firstState = f.completesFirstState(varNo, varKind);
        const int32_t r = f.setVarValue(varNo, varKind, section, value);
        if (r < 0) {
            return r;
        }
        f.accepted();
        // When a commit is due its result replaces r, so a caller sees a failed commit as a
        // failure of this operation.
        return firstState ? f.commitFirstState() : r;
    }));
}

int16_t CFS_CALL getGenInfo(int32_t handle, char *time, char *date, char *comment) {
    // Readers use onFile: they skip checkBeforeChange() and accepted(), yet pending sections are
    // still written first unless keepsPending() exempts the ordinal.
    return narrow(onFile(CFS_ORD_GET_GEN_INFO, handle, [&](CfsFile &f) -> int32_t {
        return f.generalInfo(time, date, comment);
    }));
}

int16_t CFS_CALL getFileInfo(int32_t handle, int16_t *channels, int16_t *fileVars, int16_t *dsVars,
                             int16_t *sections) {
    return narrow(onFile(CFS_ORD_GET_FILE_INFO, handle, [&](CfsFile &f) -> int32_t {
        return f.fileInfo(channels, fileVars, dsVars, sections);
    }));
}

int16_t CFS_CALL getVarDesc(int32_t handle, int32_t varNo, int32_t varKind, int16_t *size,
                            uint8_t *type, char *units, char *description) {
    return narrow(onFile(CFS_ORD_GET_VAR_DESC, handle, [&](CfsFile &f) -> int32_t {
        return f.varDesc(varNo, varKind, size, type, units, description);
    }));
}

int16_t CFS_CALL getVarVal(int32_t handle, int32_t varNo, int32_t varKind, int32_t section,
                           void *value) {
    return narrow(onFile(CFS_ORD_GET_VAR_VAL, handle, [&](CfsFile &f) -> int32_t {
        return f.varValue(varNo, varKind, section, value);
    }));
}

int16_t CFS_CALL getFileChan(int32_t handle, int32_t channel, char *name, char *yUnits,
                             char *xUnits, int8_t *dataType, int8_t *dataKind, int16_t *spacing,
                             int16_t *other) {
    return narrow(onFile(CFS_ORD_GET_FILE_CHAN, handle, [&](CfsFile &f) -> int32_t {
        return f.fileChannel(channel, name, yUnits, xUnits, dataType, dataKind, spacing, other);
    }));
}

int16_t CFS_CALL getDSChan(int32_t handle, int32_t channel, int32_t section, int32_t *startOffset,
                           int32_t *points, float *yScale, float *yOffset, float *xScale,
                           float *xOffset) {
    return narrow(onFile(CFS_ORD_GET_DS_CHAN, handle, [&](CfsFile &f) -> int32_t {
        // The four pointers are tested here because this function writes through them itself;
        // startOffset and points are handed on to sectionChannel().
        if (yScale == nullptr || yOffset == nullptr || xScale == nullptr || xOffset == nullptr) {
            return kErrBadArgument;
        }
        // Filled locally, so the caller's four scales keep their old values when the call is
        // refused.
        float scales[4];
        int16_t r = f.sectionChannel(channel, section, startOffset, points, scales);
        if (r == kOk) {
            *yScale = scales[0];
            *yOffset = scales[1];
            *xScale = scales[2];
            *xOffset = scales[3];
        }
        return r;
    }));
}

int16_t CFS_CALL getChanData(int32_t handle, int32_t channel, int32_t section, int32_t firstElement,
                             int32_t count, void *buffer, int32_t areaBytes) {
    int32_t r = onFile(CFS_ORD_GET_CHAN_DATA, handle, [&](CfsFile &f) -> int32_t {
        return f.channelData(channel, section, firstElement, count, buffer, areaBytes);
    });
    // A failure is answered with 0 instead of a negative code, though guarded has already recorded
    // it. A caller that gets 0 needs the error record to tell a refusal from an empty result.
    return r < 0 ? 0 : narrow(r);
}

int32_t CFS_CALL getDSSize(int32_t handle, int32_t section) {
    // Not narrowed, so a size above 32767 comes through whole; a negative result is still an error
    // code.
    return onFile(CFS_ORD_GET_DS_SIZE, handle,
                  [&](CfsFile &f) -> int32_t { return f.sectionSize(section); });
}

int16_t CFS_CALL readData(int32_t handle, int32_t section, int32_t startOffset, int32_t bytes,
                          void *buffer) {
    return narrow(onFile(CFS_ORD_READ_DATA, handle, [&](CfsFile &f) -> int32_t {
        return f.readData(section, startOffset, bytes, buffer);
    }));
}

uint16_t CFS_CALL dsFlagValue(int16_t flagNumber) {
    // No file is involved, so the failure is recorded directly with handle -1. The unsigned result
    // has no room for negative codes; 0 serves instead, as each valid number gives one set bit.
    if (flagNumber < 0 || flagNumber > 15) {
        record(-1, CFS_ORD_DS_FLAG_VALUE, kErrBadArgument);
        return 0;
    }
    // Flag 0 gives 1, flag 3 gives 8 and flag 15 gives 32768, which fits the unsigned result but
    // not int16_t.
    return static_cast<uint16_t>(1u << flagNumber);
}

int16_t CFS_CALL dsFlags(int32_t handle, int32_t section, int32_t setit, uint16_t *flags) {
    // One body for both paths: setit equal to 1 makes it a change, with its check and accepted(),
    // and with other values it runs as a read. sectionFlags() receives setit unaltered.
    auto flagsOf = [&](CfsFile &f) -> int32_t { return f.sectionFlags(section, setit, flags); };
    return narrow(setit == 1 ? onChange(CFS_ORD_DS_FLAGS, handle, flagsOf)
                             : onFile(CFS_ORD_DS_FLAGS, handle, flagsOf));
}

int16_t CFS_CALL lastFailure(int16_t *handle, int16_t *operation, int16_t *error) {
    // Reads without clearing and without passing through guarded, so asking again gives the same
    // answer until another operation fails. Null pointers are skipped, and with nothing recorded
    // the outputs are 0.
    const ErrorRecord seen = registry().last;
    if (handle != nullptr) {
        *handle = seen.handle;
    }
    if (operation != nullptr) {
        *operation = seen.operation;
    }
    if (error != nullptr) {
        *error = seen.code;
    }
    return seen.set ? 1 : 0;
}

int16_t CFS_CALL fileChecks(int32_t handle, int32_t *version, int32_t *checksums) {
    return narrow(onFile(CFS_ORD_FILE_CHECKS, handle,
                         [&](CfsFile &f) -> int32_t { return f.checks(version, checksums); }));
}

int16_t CFS_CALL checkPages(int32_t handle) {
    return narrow(
        onFile(CFS_ORD_CHECK_PAGES, handle, [](CfsFile &f) -> int32_t { return f.checkPages(); }));
}

int16_t CFS_CALL fileError(int16_t *handle, int16_t *operation, int16_t *error) {
    ErrorRecord &e = registry().error;
    // Copied before the record is blanked, because the outputs come from the copy. With `set`
    // false again the next refusal can be kept, and a second call in a row returns 0 with zeros.
    // `last` is not touched.
    const ErrorRecord seen = e;
    e = ErrorRecord();
    if (handle != nullptr) {
        *handle = seen.handle;
    }
    if (operation != nullptr) {
        *operation = seen.operation;
    }
    if (error != nullptr) {
        *error = seen.code;
    }
    return seen.set ? 1 : 0;
}

int32_t CFS_CALL fileSize(int32_t handle) {
    return onFile(CFS_ORD_FILE_SIZE, handle, [](CfsFile &f) -> int32_t { return f.fileSize(); });
}

/* Each operation has exactly the type that the interface header gives. */
static_assert(std::is_same_v<decltype(&createFile), CfsCreateFileFn>);
static_assert(std::is_same_v<decltype(&setFileChan), CfsSetFileChanFn>);
static_assert(std::is_same_v<decltype(&setDSChan), CfsSetDSChanFn>);
static_assert(std::is_same_v<decltype(&writeData), CfsWriteDataFn>);
static_assert(std::is_same_v<decltype(&clearDS), CfsClearDSFn>);
static_assert(std::is_same_v<decltype(&insertDS), CfsInsertDSFn>);
static_assert(std::is_same_v<decltype(&removeDS), CfsRemoveDSFn>);
static_assert(std::is_same_v<decltype(&setComment), CfsSetCommentFn>);
static_assert(std::is_same_v<decltype(&setVarVal), CfsSetVarValFn>);
static_assert(std::is_same_v<decltype(&closeFile), CfsCloseFileFn>);
static_assert(std::is_same_v<decltype(&openFile), CfsOpenFileFn>);
static_assert(std::is_same_v<decltype(&getGenInfo), CfsGetGenInfoFn>);
static_assert(std::is_same_v<decltype(&getFileInfo), CfsGetFileInfoFn>);
static_assert(std::is_same_v<decltype(&getVarDesc), CfsGetVarDescFn>);
static_assert(std::is_same_v<decltype(&getVarVal), CfsGetVarValFn>);
static_assert(std::is_same_v<decltype(&getFileChan), CfsGetFileChanFn>);
static_assert(std::is_same_v<decltype(&getDSChan), CfsGetDSChanFn>);
static_assert(std::is_same_v<decltype(&getChanData), CfsGetChanDataFn>);
static_assert(std::is_same_v<decltype(&getDSSize), CfsGetDSSizeFn>);
static_assert(std::is_same_v<decltype(&readData), CfsReadDataFn>);
static_assert(std::is_same_v<decltype(&dsFlagValue), CfsDSFlagValueFn>);
static_assert(std::is_same_v<decltype(&dsFlags), CfsDSFlagsFn>);
static_assert(std::is_same_v<decltype(&fileError), CfsFileErrorFn>);
static_assert(std::is_same_v<decltype(&commitFile), CfsCommitFileFn>);
static_assert(std::is_same_v<decltype(&fileSize), CfsFileSizeFn>);
static_assert(std::is_same_v<decltype(&appendDS), CfsAppendDSFn>);
static_assert(std::is_same_v<decltype(&lastFailure), CfsLastFailureFn>);
static_assert(std::is_same_v<decltype(&fileChecks), CfsFileChecksFn>);
static_assert(std::is_same_v<decltype(&checkPages), CfsCheckPagesFn>);

int16_t CFS_CALL getSections(int32_t handle, int32_t first, int32_t count, int32_t *sizes,
                             uint16_t *flags) {
    // One handle check, one ready() and at most one settle() serve the whole call, however many
    // sections `count` asks for.
    return narrow(onFile(CFS_ORD_GET_SECTIONS, handle, [&](CfsFile &f) -> int32_t {
        return f.sections(first, count, sizes, flags);
    }));
}

int16_t CFS_CALL getSectionsChan(int32_t handle, int32_t channel, int32_t first, int32_t count,
                                 int32_t *startOffsets, int32_t *points, float *scales) {
    return narrow(onFile(CFS_ORD_GET_SECTIONS_CHAN, handle, [&](CfsFile &f) -> int32_t {
        return f.sectionsChannel(channel, first, count, startOffsets, points, scales);
    }));
}

int16_t CFS_CALL getSectionsVar(int32_t handle, int32_t varNo, int32_t first, int32_t count,
                                void *values, int32_t stride) {
    return narrow(onFile(CFS_ORD_GET_SECTIONS_VAR, handle, [&](CfsFile &f) -> int32_t {
        return f.sectionsVariable(varNo, first, count, values, stride);
    }));
}

/* Refusals of 104 are not recorded: a caller that meets one reads the run
 * again with operation 20, whose own refusals are then the ones recorded,
 * as they would have been without 104. A failure that fails the handle is
 * recorded as any operation's. */
int16_t CFS_CALL getSectionsData(int32_t handle, int32_t channel, int32_t first, int32_t count,
                                 const int32_t *firstElements, const int32_t *counts, void *buffer,
                                 int32_t areaBytes) {
    // caught rather than guarded, so an exception still becomes a code but nothing is recorded
    // yet.
    const int32_t r = caught([&]() -> int32_t {
        return withFile(CFS_ORD_GET_SECTIONS_DATA, handle, [&](CfsFile &f) -> int32_t {
            return f.sectionsData(channel, first, count, firstElements, counts, buffer, areaBytes);
        });
    });
    // The handle is checked afresh, since r may be the refusal of a handle outside the table or of
    // an empty slot. The owner test keeps a forked child from asking dead() of its parent's file.
    if (r < 0 && handle >= 0 && handle < kMaxFiles) {
        const std::unique_ptr<CfsFile> &f = registry().files[static_cast<size_t>(handle)];
        if (f && f->owner() == currentPid() && f->dead()) {
            record(handle, CFS_ORD_GET_SECTIONS_DATA, r);
        }
    }
    // The negative code is returned as it is, unlike getChanData, which gives 0; that lets the
    // caller see that it has to read the run again.
    return narrow(r);
}

static_assert(std::is_same_v<decltype(&getSections), CfsGetSectionsFn>);
static_assert(std::is_same_v<decltype(&getSectionsChan), CfsGetSectionsChanFn>);
static_assert(std::is_same_v<decltype(&getSectionsVar), CfsGetSectionsVarFn>);
static_assert(std::is_same_v<decltype(&getSectionsData), CfsGetSectionsDataFn>);

// The cast drops the function's type, so a caller has to cast back to the type that belongs to the
// ordinal. The static_asserts above tie each function to that type at compile time.
template <typename F>
void *address(F f) {
    return reinterpret_cast<void *>(f);
}

}  // namespace
}  // namespace tolvexan::cfslib

// The exported lookup: extern "C" keeps the name unmangled, and default visibility keeps it
// exported even when the library is built with hidden symbols. It touches neither the file table
// nor the error records.
extern "C" __attribute__((visibility("default"))) void *cfs32_export(int ordinal) {
    using namespace tolvexan::cfslib;
    switch (ordinal) {
    // Each case must pair an ordinal with the function asserted against the matching type; a wrong
    // pairing would still compile, since address() accepts any function.
    case CFS_ORD_CREATE_FILE: return address(&createFile);
    case CFS_ORD_SET_FILE_CHAN: return address(&setFileChan);
    case CFS_ORD_SET_DS_CHAN: return address(&setDSChan);
    case CFS_ORD_WRITE_DATA: return address(&writeData);
    case CFS_ORD_CLEAR_DS: return address(&clearDS);
    case CFS_ORD_INSERT_DS: return address(&insertDS);
    case CFS_ORD_REMOVE_DS: return address(&removeDS);
    case CFS_ORD_SET_COMMENT: return address(&setComment);
    case CFS_ORD_SET_VAR_VAL: return address(&setVarVal);
    case CFS_ORD_CLOSE_FILE: return address(&closeFile);
    case CFS_ORD_OPEN_FILE: return address(&openFile);
    case CFS_ORD_GET_GEN_INFO: return address(&getGenInfo);
    case CFS_ORD_GET_FILE_INFO: return address(&getFileInfo);
    case CFS_ORD_GET_VAR_DESC: return address(&getVarDesc);
    case CFS_ORD_GET_VAR_VAL: return address(&getVarVal);
    case CFS_ORD_GET_FILE_CHAN: return address(&getFileChan);
    case CFS_ORD_GET_DS_CHAN: return address(&getDSChan);
    case CFS_ORD_GET_CHAN_DATA: return address(&getChanData);
    case CFS_ORD_GET_DS_SIZE: return address(&getDSSize);
    case CFS_ORD_READ_DATA: return address(&readData);
    case CFS_ORD_DS_FLAG_VALUE: return address(&dsFlagValue);
    case CFS_ORD_DS_FLAGS: return address(&dsFlags);
    case CFS_ORD_FILE_ERROR: return address(&fileError);
    case CFS_ORD_COMMIT_FILE: return address(&commitFile);
    case CFS_ORD_FILE_SIZE: return address(&fileSize);
    case CFS_ORD_APPEND_DS: return address(&appendDS);
    case CFS_ORD_GET_SECTIONS: return address(&getSections);
    case CFS_ORD_GET_SECTIONS_CHAN: return address(&getSectionsChan);
    case CFS_ORD_GET_SECTIONS_VAR: return address(&getSectionsVar);
    case CFS_ORD_GET_SECTIONS_DATA: return address(&getSectionsData);
    case CFS_ORD_LAST_FAILURE: return address(&lastFailure);
    case CFS_ORD_FILE_CHECKS: return address(&fileChecks);
    case CFS_ORD_CHECK_PAGES: return address(&checkPages);
    // Null tells the caller that the ordinal is not offered, and no failure is recorded for it.
    default: return nullptr;
    }
}
