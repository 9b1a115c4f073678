// The recording double's 26 operations with the wrong calling convention, for
// a 32-bit CFS32.dll that the binding must not get away with calling.
//
// Each function here is cdecl: it takes the same arguments as the operation
// at its ordinal and hands them on to the double's own (stdcall) operation,
// so everything is recorded as usual, but it returns without removing its
// arguments from the stack, which a stdcall caller leaves to the callee.
// cfs32_i686_cdecl.def (generated from cfs32_x86_64.def) exports these under
// the operations' ordinals, and the double's controls by name.
#include <cstdint>
#include <cstring>

#include "platform/cfs_abi.h"

// Declared by hand, since recorder.h does not declare it. With C linkage the linker does not
// compare signatures, so this line has to be kept equal to the definition in recorder.cpp.
extern "C" void *cfs32_export(int ordinal);

namespace {

// Fetches the double's operation for an ordinal as a callable pointer. The ordinal and Fn must
// belong to the same operation: the address comes back as a void *, so nothing checks the pair.
// The ordinal must not be in the script's `hidden` set either, because the functions below call
// the pointer at once and a hidden ordinal gives null.
template <typename Fn>
Fn operation(int ordinal) {
    // Looked up anew on each call and not kept, so no order of loading or initialising matters.
    void *address = cfs32_export(ordinal);
    Fn fn;
    static_assert(sizeof fn == sizeof address, "code and data addresses differ in size");
    // Copies the bytes of the address, the reverse of address() in recorder.cpp, as standard C++
    // does not guarantee a cast between data and function pointers.
    std::memcpy(&fn, &address, sizeof fn);
    return fn;
}

}  // namespace

// C linkage keeps the names plain, so that a module-definition file can list them. The convention
// is written out so that a compiler option for another default cannot change it; it makes a
// difference only on 32-bit x86.
#define CDECL_OPERATION extern "C" __attribute__((__cdecl__))

// The inner call follows the convention in CfsCreateFileFn and balances its own stack. Only the
// return from this function differs: its eight arguments take 4 bytes each on 32-bit x86, so 32
// bytes stay behind for a caller that expects them gone.
CDECL_OPERATION int16_t cfscdecl_createFile(const char *name, const char *comment,
                                            int32_t blockSize, int32_t channels,
                                            const CfsVarDesc *fileVars, const CfsVarDesc *dsVars,
                                            int32_t fileVarCount, int32_t dsVarCount) {
    return operation<CfsCreateFileFn>(CFS_ORD_CREATE_FILE)(
        name, comment, blockSize, channels, fileVars, dsVars, fileVarCount, dsVarCount);
}
// The nine arguments leave 36 bytes, more than any operation with fewer parameters.
CDECL_OPERATION int16_t cfscdecl_setFileChan(int32_t handle, int32_t channel, const char *name,
                                             const char *yUnits, const char *xUnits,
                                             int32_t dataType, int32_t dataKind, int32_t spacing,
                                             int32_t other) {
    return operation<CfsSetFileChanFn>(CFS_ORD_SET_FILE_CHAN)(handle, channel, name, yUnits, xUnits,
                                                              dataType, dataKind, spacing, other);
}
// Each float takes one 4-byte stack slot like an int32_t, so this too leaves 36 bytes.
CDECL_OPERATION int16_t cfscdecl_setDSChan(int32_t handle, int32_t channel, int32_t section,
                                           int32_t startOffset, int32_t points, float yScale,
                                           float yOffset, float xScale, float xOffset) {
    return operation<CfsSetDSChanFn>(CFS_ORD_SET_DS_CHAN)(handle, channel, section, startOffset,
                                                          points, yScale, yOffset, xScale, xOffset);
}
// The data pointer is passed on as it came, so the double copies from the caller's own buffer and
// its inOffsets stay meaningful.
CDECL_OPERATION int16_t cfscdecl_writeData(int32_t handle, int32_t section, int32_t startOffset,
                                           int32_t bytes, const void *data) {
    return operation<CfsWriteDataFn>(CFS_ORD_WRITE_DATA)(handle, section, startOffset, bytes, data);
}
// A single argument still leaves 4 bytes behind, so even the shortest operations show the
// difference.
CDECL_OPERATION int16_t cfscdecl_clearDS(int32_t handle) {
    return operation<CfsClearDSFn>(CFS_ORD_CLEAR_DS)(handle);
}
CDECL_OPERATION int16_t cfscdecl_insertDS(int32_t handle, int32_t section, int32_t flags) {
    return operation<CfsInsertDSFn>(CFS_ORD_INSERT_DS)(handle, section, flags);
}
CDECL_OPERATION int16_t cfscdecl_removeDS(int32_t handle, int32_t section) {
    return operation<CfsRemoveDSFn>(CFS_ORD_REMOVE_DS)(handle, section);
}
CDECL_OPERATION int16_t cfscdecl_setComment(int32_t handle, const char *comment) {
    return operation<CfsSetCommentFn>(CFS_ORD_SET_COMMENT)(handle, comment);
}
CDECL_OPERATION int16_t cfscdecl_setVarVal(int32_t handle, int32_t varNo, int32_t varKind,
                                           int32_t section, const void *value) {
    return operation<CfsSetVarValFn>(CFS_ORD_SET_VAR_VAL)(handle, varNo, varKind, section, value);
}
CDECL_OPERATION int16_t cfscdecl_closeFile(int32_t handle) {
    return operation<CfsCloseFileFn>(CFS_ORD_CLOSE_FILE)(handle);
}
CDECL_OPERATION int16_t cfscdecl_openFile(const char *name, int32_t enableWrite,
                                          int32_t memoryTable) {
    return operation<CfsOpenFileFn>(CFS_ORD_OPEN_FILE)(name, enableWrite, memoryTable);
}
// The double writes straight into the caller's places. The answers therefore arrive as scripted,
// and only the stack pointer tells this call from a proper one.
CDECL_OPERATION int16_t cfscdecl_getGenInfo(int32_t handle, char *time, char *date, char *comment) {
    return operation<CfsGetGenInfoFn>(CFS_ORD_GET_GEN_INFO)(handle, time, date, comment);
}
CDECL_OPERATION int16_t cfscdecl_getFileInfo(int32_t handle, int16_t *channels, int16_t *fileVars,
                                             int16_t *dsVars, int16_t *sections) {
    return operation<CfsGetFileInfoFn>(CFS_ORD_GET_FILE_INFO)(handle, channels, fileVars, dsVars,
                                                              sections);
}
// Seven arguments, 28 bytes. Pointers to an int16_t and to a uint8_t take a full slot each,
// whatever they point to.
CDECL_OPERATION int16_t cfscdecl_getVarDesc(int32_t handle, int32_t varNo, int32_t varKind,
                                            int16_t *size, uint8_t *type, char *units,
                                            char *description) {
    return operation<CfsGetVarDescFn>(CFS_ORD_GET_VAR_DESC)(handle, varNo, varKind, size, type,
                                                            units, description);
}
CDECL_OPERATION int16_t cfscdecl_getVarVal(int32_t handle, int32_t varNo, int32_t varKind,
                                           int32_t section, void *value) {
    return operation<CfsGetVarValFn>(CFS_ORD_GET_VAR_VAL)(handle, varNo, varKind, section, value);
}
CDECL_OPERATION int16_t cfscdecl_getFileChan(int32_t handle, int32_t channel, char *name,
                                             char *yUnits, char *xUnits, int8_t *dataType,
                                             int8_t *dataKind, int16_t *spacing, int16_t *other) {
    return operation<CfsGetFileChanFn>(CFS_ORD_GET_FILE_CHAN)(handle, channel, name, yUnits, xUnits,
                                                              dataType, dataKind, spacing, other);
}
CDECL_OPERATION int16_t cfscdecl_getDSChan(int32_t handle, int32_t channel, int32_t section,
                                           int32_t *startOffset, int32_t *points, float *yScale,
                                           float *yOffset, float *xScale, float *xOffset) {
    return operation<CfsGetDSChanFn>(CFS_ORD_GET_DS_CHAN)(handle, channel, section, startOffset,
                                                          points, yScale, yOffset, xScale, xOffset);
}
// `buffer` and areaBytes have to stay in this order, the reverse of a length before its pointer as
// in cfscdecl_readData; the double writes up to areaBytes bytes through the pointer.
CDECL_OPERATION int16_t cfscdecl_getChanData(int32_t handle, int32_t channel, int32_t section,
                                             int32_t firstElement, int32_t count, void *buffer,
                                             int32_t areaBytes) {
    return operation<CfsGetChanDataFn>(CFS_ORD_GET_CHAN_DATA)(
        handle, channel, section, firstElement, count, buffer, areaBytes);
}
// Returns int32_t, not int16_t as most of the others do; a narrower type here would cut the size.
CDECL_OPERATION int32_t cfscdecl_getDSSize(int32_t handle, int32_t section) {
    return operation<CfsGetDSSizeFn>(CFS_ORD_GET_DS_SIZE)(handle, section);
}
CDECL_OPERATION int16_t cfscdecl_readData(int32_t handle, int32_t section, int32_t startOffset,
                                          int32_t bytes, void *buffer) {
    return operation<CfsReadDataFn>(CFS_ORD_READ_DATA)(handle, section, startOffset, bytes, buffer);
}
// The int16_t argument is widened to a 4-byte slot on the stack, so 4 bytes stay behind and not 2.
// The result is unsigned, so that flag 15 comes back as 32768.
CDECL_OPERATION uint16_t cfscdecl_dsFlagValue(int16_t flagNumber) {
    return operation<CfsDSFlagValueFn>(CFS_ORD_DS_FLAG_VALUE)(flagNumber);
}
// The caller's pointer is passed and not a copy of the word, since the double both reads the word
// on entry and may write a scripted one back.
CDECL_OPERATION int16_t cfscdecl_dsFlags(int32_t handle, int32_t section, int32_t setit,
                                         uint16_t *flags) {
    return operation<CfsDSFlagsFn>(CFS_ORD_DS_FLAGS)(handle, section, setit, flags);
}
// The second parameter is called operationNo because the name `operation` would hide the template
// that the body calls.
CDECL_OPERATION int16_t cfscdecl_fileError(int16_t *handle, int16_t *operationNo, int16_t *error) {
    return operation<CfsFileErrorFn>(CFS_ORD_FILE_ERROR)(handle, operationNo, error);
}
CDECL_OPERATION int16_t cfscdecl_commitFile(int32_t handle) {
    return operation<CfsCommitFileFn>(CFS_ORD_COMMIT_FILE)(handle);
}
CDECL_OPERATION int32_t cfscdecl_fileSize(int32_t handle) {
    return operation<CfsFileSizeFn>(CFS_ORD_FILE_SIZE)(handle);
}
// The last of the 26. Operations 101 to 103 have no counterpart here, so `fast` adds nothing to
// what these functions reach.
CDECL_OPERATION int16_t cfscdecl_appendDS(int32_t handle, int32_t size, int32_t flags) {
    return operation<CfsAppendDSFn>(CFS_ORD_APPEND_DS)(handle, size, flags);
}
