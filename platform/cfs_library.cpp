/*
 * Gives callers a typed C++ function for each CFS operation and hides that the library is reached
 * by export ordinal at run time. A call goes through bound, which takes the address from the
 * shared table g_bound or asks platform::bindOrdinal for it, and then passes the arguments and the
 * library's result through unchanged. A required operation that cannot be bound throws
 * BindingError before the library is called. The two optional ones, lastFailure and sectionsData,
 * skip the table and report absence through their return value. No set-up call is needed, since
 * the first binding loads the library.
 */
#include "platform/cfs_library.h"

#include <cstring>

#include "platform/cfs_binding.h"

namespace tolvexan::cfs {

namespace {

// Each ordinal is bound once and kept; a failed binding is tried again on
// the next call, so a library that appears later is still found.
void *g_bound[CFS_ORD_MAX + 1];

// Fn must be the signature that belongs to the ordinal. The table holds plain addresses, so the
// compiler cannot notice a mismatched pair. The ordinal indexes g_bound directly and must lie
// between 0 and CFS_ORD_MAX.
template <typename Fn>
Fn bound(int ordinal) {
    if (!g_bound[ordinal]) {
        char error[768];
        // A failure stores null again, which is what makes the next call retry. A success is never
        // cleared, so later calls skip this block.
        g_bound[ordinal] = platform::bindOrdinal(ordinal, error, sizeof error);
        // The exception keeps its own copy of the text, so the local buffer may go away during
        // unwinding.
        if (!g_bound[ordinal]) throw BindingError(error);
    }
    Fn fn;
    static_assert(sizeof(Fn) == sizeof(void *), "code and data addresses differ in size");
    // The bytes are copied because standard C++ does not guarantee a cast between an object
    // pointer and a function pointer. The assertion above makes sure the copy fills fn exactly.
    std::memcpy(&fn, &g_bound[ordinal], sizeof fn);
    return fn;
}

}  // namespace

// Using void * as Fn fills the table slot without needing the operation's signature. Once this
// returns, the wrapper for the same ordinal can no longer throw BindingError.
void require(int ordinal) { (void)bound<void *>(ordinal); }

// As in the wrappers below, the int16_t result is the library's own and is not checked here. Only
// a failed binding becomes an exception, so callers must examine the result themselves.
int16_t createFile(const char *name, const char *comment, int32_t blockSize, int32_t channels,
                   const CfsVarDesc *fileVars, const CfsVarDesc *dsVars, int32_t fileVarCount,
                   int32_t dsVarCount) {
    return bound<CfsCreateFileFn>(CFS_ORD_CREATE_FILE)(name, comment, blockSize, channels, fileVars,
                                                       dsVars, fileVarCount, dsVarCount);
}

int16_t setFileChan(int32_t handle, int32_t channel, const char *name, const char *yUnits,
                    const char *xUnits, int32_t dataType, int32_t dataKind, int32_t spacing,
                    int32_t other) {
    return bound<CfsSetFileChanFn>(CFS_ORD_SET_FILE_CHAN)(handle, channel, name, yUnits, xUnits,
                                                          dataType, dataKind, spacing, other);
}

int16_t setDSChan(int32_t handle, int32_t channel, int32_t section, int32_t startOffset,
                  int32_t points, float yScale, float yOffset, float xScale, float xOffset) {
    return bound<CfsSetDSChanFn>(CFS_ORD_SET_DS_CHAN)(handle, channel, section, startOffset, points,
                                                      yScale, yOffset, xScale, xOffset);
}

int16_t writeData(int32_t handle, int32_t section, int32_t startOffset, int32_t bytes,
                  const void *data) {
    return bound<CfsWriteDataFn>(CFS_ORD_WRITE_DATA)(handle, section, startOffset, bytes, data);
}

int16_t clearDS(int32_t handle) { return bound<CfsClearDSFn>(CFS_ORD_CLEAR_DS)(handle); }

int16_t insertDS(int32_t handle, int32_t section, int32_t flags) {
    return bound<CfsInsertDSFn>(CFS_ORD_INSERT_DS)(handle, section, flags);
}

int16_t removeDS(int32_t handle, int32_t section) {
    return bound<CfsRemoveDSFn>(CFS_ORD_REMOVE_DS)(handle, section);
}

int16_t setComment(int32_t handle, const char *comment) {
    return bound<CfsSetCommentFn>(CFS_ORD_SET_COMMENT)(handle, comment);
}

// No length goes with value, so it must point to as many bytes as the library reads for that
// variable.
int16_t setVarVal(int32_t handle, int32_t varNo, int32_t varKind, int32_t section,
                  const void *value) {
    return bound<CfsSetVarValFn>(CFS_ORD_SET_VAR_VAL)(handle, varNo, varKind, section, value);
}

int16_t closeFile(int32_t handle) { return bound<CfsCloseFileFn>(CFS_ORD_CLOSE_FILE)(handle); }

int16_t openFile(const char *name, int32_t enableWrite, int32_t memoryTable) {
    return bound<CfsOpenFileFn>(CFS_ORD_OPEN_FILE)(name, enableWrite, memoryTable);
}

// The library is given no buffer sizes, so the caller must provide room for the longest text it
// can write to each.
int16_t getGenInfo(int32_t handle, char *time, char *date, char *comment) {
    return bound<CfsGetGenInfoFn>(CFS_ORD_GET_GEN_INFO)(handle, time, date, comment);
}

int16_t getFileInfo(int32_t handle, int16_t *channels, int16_t *fileVars, int16_t *dsVars,
                    int16_t *sections) {
    return bound<CfsGetFileInfoFn>(CFS_ORD_GET_FILE_INFO)(handle, channels, fileVars, dsVars,
                                                          sections);
}

int16_t getVarDesc(int32_t handle, int32_t varNo, int32_t varKind, int16_t *size, uint8_t *type,
                   char *units, char *description) {
    return bound<CfsGetVarDescFn>(CFS_ORD_GET_VAR_DESC)(handle, varNo, varKind, size, type, units,
                                                        description);
}

// The buffer's size is not passed here either; getVarDesc has a size output for the same varNo and
// varKind.
int16_t getVarVal(int32_t handle, int32_t varNo, int32_t varKind, int32_t section, void *value) {
    return bound<CfsGetVarValFn>(CFS_ORD_GET_VAR_VAL)(handle, varNo, varKind, section, value);
}

int16_t getFileChan(int32_t handle, int32_t channel, char *name, char *yUnits, char *xUnits,
                    int8_t *dataType, int8_t *dataKind, int16_t *spacing, int16_t *other) {
    return bound<CfsGetFileChanFn>(CFS_ORD_GET_FILE_CHAN)(handle, channel, name, yUnits, xUnits,
                                                          dataType, dataKind, spacing, other);
}

int16_t getDSChan(int32_t handle, int32_t channel, int32_t section, int32_t *startOffset,
                  int32_t *points, float *yScale, float *yOffset, float *xScale, float *xOffset) {
    return bound<CfsGetDSChanFn>(CFS_ORD_GET_DS_CHAN)(handle, channel, section, startOffset, points,
                                                      yScale, yOffset, xScale, xOffset);
}

int16_t getChanData(int32_t handle, int32_t channel, int32_t section, int32_t firstElement,
                    int32_t count, void *buffer, int32_t areaBytes) {
    return bound<CfsGetChanDataFn>(CFS_ORD_GET_CHAN_DATA)(handle, channel, section, firstElement,
                                                          count, buffer, areaBytes);
}

// The result is 32 bits wide, unlike the int16_t of most wrappers, and should not be stored in a
// narrower type.
int32_t getDSSize(int32_t handle, int32_t section) {
    return bound<CfsGetDSSizeFn>(CFS_ORD_GET_DS_SIZE)(handle, section);
}

int16_t readData(int32_t handle, int32_t section, int32_t startOffset, int32_t bytes,
                 void *buffer) {
    return bound<CfsReadDataFn>(CFS_ORD_READ_DATA)(handle, section, startOffset, bytes, buffer);
}

uint16_t dsFlagValue(int16_t flagNumber) {
    return bound<CfsDSFlagValueFn>(CFS_ORD_DS_FLAG_VALUE)(flagNumber);
}

int16_t dsFlags(int32_t handle, int32_t section, int32_t setit, uint16_t *flags) {
    return bound<CfsDSFlagsFn>(CFS_ORD_DS_FLAGS)(handle, section, setit, flags);
}

// Here handle is a pointer that the library receives, not a file chosen by the caller.
int16_t fileError(int16_t *handle, int16_t *operation, int16_t *error) {
    return bound<CfsFileErrorFn>(CFS_ORD_FILE_ERROR)(handle, operation, error);
}

int16_t commitFile(int32_t handle) { return bound<CfsCommitFileFn>(CFS_ORD_COMMIT_FILE)(handle); }

int32_t fileSize(int32_t handle) { return bound<CfsFileSizeFn>(CFS_ORD_FILE_SIZE)(handle); }

// Calls bindOrdinal directly, because bound would throw where the library lacks this operation. It
// can therefore be used while handling another failure without raising a BindingError of its own.
int16_t lastFailure(int32_t handle, int ordinal) {
    char error[768];
    void *address = platform::bindOrdinal(CFS_ORD_LAST_FAILURE, error, sizeof error);
    if (!address) return 0;
    CfsLastFailureFn fn;
    std::memcpy(&fn, &address, sizeof fn);
    int16_t h = 0, operation = 0, code = 0;
    // A report about another file or operation must not be taken for this one. For lastFailure(3,
    // 20), a report of handle 3, operation 20 and code -5 gives -5, while handle 3 with operation
    // 21 gives 0.
    if (fn(&h, &operation, &code) != 1 || h != handle || operation != ordinal) return 0;
    return code;
}

// The error text is dropped, so null covers both a library that cannot be loaded and one without
// the operation. Nothing is cached here: each call looks the address up again.
CfsGetSectionsDataFn sectionsData() {
    char error[768];
    void *address = platform::bindOrdinal(CFS_ORD_GET_SECTIONS_DATA, error, sizeof error);
    CfsGetSectionsDataFn fn = nullptr;
    if (address) std::memcpy(&fn, &address, sizeof fn);
    return fn;
}

// Unlike the two optional operations above, this one is required when called: a library without it
// causes a BindingError.
int16_t appendDS(int32_t handle, int32_t size, int32_t flags) {
    return bound<CfsAppendDSFn>(CFS_ORD_APPEND_DS)(handle, size, flags);
}

}  // namespace tolvexan::cfs
