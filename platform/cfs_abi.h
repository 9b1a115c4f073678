/*
 * The CFS library's binary interface: the 26 operations by export ordinal,
 * their argument and result types, and the VarDesc record.
 *
 * One header for all three sides of the interface: the module binds these
 * types, the project's own library implements them, and the recording
 * double imitates them. Plain C, so it also serves a C library.
 *
 * Arguments and results are little-endian fixed-width integers, IEEE
 * singles and addresses. On 32-bit Windows the operations use stdcall.
 */
#ifndef TOLVEXAN_CFS_ABI_H
#define TOLVEXAN_CFS_ABI_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define CFS_CALL __stdcall
#else
#define CFS_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Export ordinals. 1 and 7 are not used. */
enum CfsOrdinal {
    CFS_ORD_CREATE_FILE = 2,
    CFS_ORD_SET_FILE_CHAN = 3,
    CFS_ORD_SET_DS_CHAN = 4,
    CFS_ORD_WRITE_DATA = 5,
    CFS_ORD_CLEAR_DS = 6,
    CFS_ORD_INSERT_DS = 8,
    CFS_ORD_REMOVE_DS = 9,
    CFS_ORD_SET_COMMENT = 10,
    CFS_ORD_SET_VAR_VAL = 11,
    CFS_ORD_CLOSE_FILE = 12,
    CFS_ORD_OPEN_FILE = 13,
    CFS_ORD_GET_GEN_INFO = 14,
    CFS_ORD_GET_FILE_INFO = 15,
    CFS_ORD_GET_VAR_DESC = 16,
    CFS_ORD_GET_VAR_VAL = 17,
    CFS_ORD_GET_FILE_CHAN = 18,
    CFS_ORD_GET_DS_CHAN = 19,
    CFS_ORD_GET_CHAN_DATA = 20,
    CFS_ORD_GET_DS_SIZE = 21,
    CFS_ORD_READ_DATA = 22,
    CFS_ORD_DS_FLAG_VALUE = 23,
    CFS_ORD_DS_FLAGS = 24,
    CFS_ORD_FILE_ERROR = 25,
    CFS_ORD_COMMIT_FILE = 26,
    CFS_ORD_FILE_SIZE = 27,
    CFS_ORD_APPEND_DS = 28
};

enum { CFS_ORD_MIN = 2, CFS_ORD_MAX = 28 };

/* Operations of the project's own library beyond the 26, under ordinals of
 * their own (100-109 read and write many sections at once; 110-119 are
 * kept for checksums). They are optional: the DLL on Windows and the
 * recording double lack them, so a caller looks each up and, when it is
 * not there, does the same with the 26. Each answers 0 or a negative
 * result code as the 26 do, and records a refusal for operation 25 (all
 * but 104, see there). */
enum CfsExtraOrdinal {
    CFS_ORD_GET_SECTIONS = 101,
    CFS_ORD_GET_SECTIONS_CHAN = 102,
    CFS_ORD_GET_SECTIONS_VAR = 103,
    CFS_ORD_GET_SECTIONS_DATA = 104
};

/* The variable description record: 36 bytes, packed, little-endian. */
#define CFS_VARDESC_DESC_LEN 22
#define CFS_VARDESC_UNITS_LEN 10
#pragma pack(push, 1)
typedef struct CfsVarDesc {
    char description[CFS_VARDESC_DESC_LEN]; /* offset 0 */
    uint8_t varType;                        /* offset 22 */
    uint8_t reserved;                       /* offset 23 */
    char units[CFS_VARDESC_UNITS_LEN];      /* offset 24 */
    int16_t varSize;                        /* offset 34 */
} CfsVarDesc;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(CfsVarDesc) == 36, "VarDesc must be 36 bytes");
#else
typedef char cfs_vardesc_size_check[sizeof(CfsVarDesc) == 36 ? 1 : -1];
#endif

/* Variables. A varKind whose low 16 bits are 0 names a file variable, any
 * other value a data-section variable (operations 11, 16 and 17): the whole
 * 32-bit argument is passed, and both sides look at its low 16 bits.
 *
 * Operation 11 reads the value by the file's own description of the
 * variable, never more: 2 bytes for type codes 2 and 3, 4 bytes for codes 4
 * and 5, 8 bytes for code 6, and for code 7 at most the variable's size in
 * bytes, up to the first zero. The caller cannot tell it how large its area
 * is, and the file's description may differ from the caller's, so the module
 * hands over a zero-filled area of CFS_VAR_VALUE_AREA bytes, large enough for
 * any variable (a text of 32767 characters and its zero), with the value at
 * its start. Operation 17 writes at most as many bytes, and a text's zero. */
#define CFS_VAR_VALUE_AREA 32768

/* Limits of a file's contents: channels and variables of each kind a file
 * may have (sections are counted in 16 bits), and the longest texts kept (a longer text is cut to its limit,
 * never refused; creation times and dates are 8 characters). */
#define CFS_MAX_CHANNELS 1024
#define CFS_MAX_VARS 100
#define CFS_MAX_SECTIONS 32767
#define CFS_COMMENT_MAX 72
#define CFS_NAME_MAX 20
#define CFS_UNITS_MAX 8
#define CFS_STAMP_LEN 8

/* Data type codes of channels and variables, and the bytes of one element
 * of each. Sample data uses codes 2 to 6; code 7, a zero-terminated text,
 * is for variables only, and its size is the variable's own. */
enum CfsDataType {
    CFS_INT2 = 2, /* signed 16-bit integer */
    CFS_WRD2 = 3, /* unsigned 16-bit integer */
    CFS_INT4 = 4, /* signed 32-bit integer */
    CFS_RL4 = 5,  /* IEEE single */
    CFS_RL8 = 6,  /* IEEE double */
    CFS_LSTR = 7  /* zero-terminated text */
};

/* Bytes of one element of sample data type `type`, or 0 for a code that is
 * not one (text included). A constant expression in C++. */
#ifdef __cplusplus
#define CFS_CONSTEXPR constexpr
#else
#define CFS_CONSTEXPR
#endif
static CFS_CONSTEXPR inline int32_t cfsElementSize(int32_t type) {
    switch (type) {
    case CFS_INT2:
    case CFS_WRD2: return 2;
    case CFS_INT4:
    case CFS_RL4: return 4;
    case CFS_RL8: return 8;
    default: return 0;
    }
}

/* Sizes of the receiving areas the caller hands over. */
#define CFS_GENINFO_TIME_LEN 10
#define CFS_GENINFO_DATE_LEN 10
#define CFS_GENINFO_COMMENT_LEN 74
#define CFS_CHAN_NAME_LEN 22
#define CFS_CHAN_UNITS_LEN 10

/* Failures of an open file in the project's own library (its codes are in
 * library/cfs_file.h), as a caller tells them apart:
 * -4 from a change, commit or close: the storage failed. When changes had
 *    been accepted since the last commit, that work is lost: every later
 *    operation on the handle answers -4 until it is closed (close too), and
 *    the file keeps its last committed state; operation 25 names the
 *    operation that lost it. When none had, nothing is lost and the handle
 *    goes on. A commit or close of a file being written or edited whose
 *    name no longer leads to it (removed, or another file renamed over it)
 *    answers -4 too, as does the first change after opening or a commit
 *    then: the work since the last commit is rolled back in that file, the
 *    handle fails, and the file now under the name is not touched. A commit
 *    whose failure came after its point of no return (the journal's
 *    deletion) took place and answers 0.
 * -2 from a commit, or from any operation on the handle after a commit:
 *    another process held the file past the wait; nothing is lost, and a
 *    later commit can make the work durable.
 * -2 from open or create: the file cannot be opened for changes now (held
 *    by another process, or changes could not be made durable), or not at
 *    all; -3: not a file of this library, damaged, or a journal beside it
 *    that belongs to another file.
 * -12 from a read (operations 17, 19 to 22, 24): stored bytes fail their
 *    checksum; none of them is delivered (a buffer holds zeros or what the
 *    caller put there), and the handle goes on. */
#define CFS_ERR_CHECKSUM (-12)

/* Signatures, one per ordinal, the ordinal in the right-hand column (kept
 * by hand: the formatter leaves this block alone). */
/* clang-format off */
typedef int16_t(CFS_CALL *CfsCreateFileFn)(const char *name, const char *comment, int32_t blockSize,
                                           int32_t channels, const CfsVarDesc *fileVars,
                                           const CfsVarDesc *dsVars, int32_t fileVarCount,
                                           int32_t dsVarCount);                              /* 2 */
typedef int16_t(CFS_CALL *CfsSetFileChanFn)(int32_t handle, int32_t channel, const char *name,
                                            const char *yUnits, const char *xUnits, int32_t dataType,
                                            int32_t dataKind, int32_t spacing, int32_t other); /* 3 */
typedef int16_t(CFS_CALL *CfsSetDSChanFn)(int32_t handle, int32_t channel, int32_t section,
                                          int32_t startOffset, int32_t points, float yScale,
                                          float yOffset, float xScale, float xOffset);       /* 4 */
typedef int16_t(CFS_CALL *CfsWriteDataFn)(int32_t handle, int32_t section, int32_t startOffset,
                                          int32_t bytes, const void *data);                  /* 5 */
typedef int16_t(CFS_CALL *CfsClearDSFn)(int32_t handle);                                     /* 6 */
typedef int16_t(CFS_CALL *CfsInsertDSFn)(int32_t handle, int32_t section, int32_t flags);    /* 8 */
typedef int16_t(CFS_CALL *CfsRemoveDSFn)(int32_t handle, int32_t section);                   /* 9 */
typedef int16_t(CFS_CALL *CfsSetCommentFn)(int32_t handle, const char *comment);             /* 10 */
typedef int16_t(CFS_CALL *CfsSetVarValFn)(int32_t handle, int32_t varNo, int32_t varKind,
                                          int32_t section, const void *value);               /* 11 */
typedef int16_t(CFS_CALL *CfsCloseFileFn)(int32_t handle);                                   /* 12 */
typedef int16_t(CFS_CALL *CfsOpenFileFn)(const char *name, int32_t enableWrite,
                                         int32_t memoryTable);                               /* 13 */
typedef int16_t(CFS_CALL *CfsGetGenInfoFn)(int32_t handle, char *time, char *date,
                                           char *comment);                                   /* 14 */
typedef int16_t(CFS_CALL *CfsGetFileInfoFn)(int32_t handle, int16_t *channels, int16_t *fileVars,
                                            int16_t *dsVars, int16_t *sections);             /* 15 */
typedef int16_t(CFS_CALL *CfsGetVarDescFn)(int32_t handle, int32_t varNo, int32_t varKind,
                                           int16_t *size, uint8_t *type, char *units,
                                           char *description);                               /* 16 */
typedef int16_t(CFS_CALL *CfsGetVarValFn)(int32_t handle, int32_t varNo, int32_t varKind,
                                          int32_t section, void *value);                     /* 17 */
typedef int16_t(CFS_CALL *CfsGetFileChanFn)(int32_t handle, int32_t channel, char *name,
                                            char *yUnits, char *xUnits, int8_t *dataType,
                                            int8_t *dataKind, int16_t *spacing,
                                            int16_t *other);                                 /* 18 */
typedef int16_t(CFS_CALL *CfsGetDSChanFn)(int32_t handle, int32_t channel, int32_t section,
                                          int32_t *startOffset, int32_t *points, float *yScale,
                                          float *yOffset, float *xScale, float *xOffset);    /* 19 */
typedef int16_t(CFS_CALL *CfsGetChanDataFn)(int32_t handle, int32_t channel, int32_t section,
                                            int32_t firstElement, int32_t count, void *buffer,
                                            int32_t areaBytes);                              /* 20 */
typedef int32_t(CFS_CALL *CfsGetDSSizeFn)(int32_t handle, int32_t section);                  /* 21 */
typedef int16_t(CFS_CALL *CfsReadDataFn)(int32_t handle, int32_t section, int32_t startOffset,
                                         int32_t bytes, void *buffer);                       /* 22 */
typedef uint16_t(CFS_CALL *CfsDSFlagValueFn)(int16_t flagNumber);                            /* 23 */
typedef int16_t(CFS_CALL *CfsDSFlagsFn)(int32_t handle, int32_t section, int32_t setit,
                                        uint16_t *flags);                                    /* 24 */
typedef int16_t(CFS_CALL *CfsFileErrorFn)(int16_t *handle, int16_t *operation,
                                          int16_t *error);                                   /* 25 */
typedef int16_t(CFS_CALL *CfsCommitFileFn)(int32_t handle);                                  /* 26 */
typedef int32_t(CFS_CALL *CfsFileSizeFn)(int32_t handle);                                    /* 27 */
typedef int16_t(CFS_CALL *CfsAppendDSFn)(int32_t handle, int32_t size, int32_t flags);       /* 28 */

/* 101: sizes and flags of sections first .. first + count - 1 (numbered
 * from 1; all must exist, -8 otherwise, and -10 for a negative count; a
 * count of 0 answers 0 for any first from 1 to the section count + 1).
 * sizes[k] and flags[k] are those of section first + k, as operations 21
 * and 24 give them; a null array is not written. */
typedef int16_t(CFS_CALL *CfsGetSectionsFn)(int32_t handle, int32_t first, int32_t count,
                                            int32_t *sizes, uint16_t *flags);               /* 101 */
/* 102: one channel's descriptions in sections first .. first + count - 1,
 * as operation 19 gives each: startOffsets[k], points[k], and
 * scales[4k .. 4k + 3] = yScale, yOffset, xScale, xOffset of section
 * first + k. Sections as for 101; -7 for a channel that does not exist. A
 * null array is not written. */
typedef int16_t(CFS_CALL *CfsGetSectionsChanFn)(int32_t handle, int32_t channel, int32_t first,
                                                int32_t count, int32_t *startOffsets,
                                                int32_t *points, float *scales);            /* 102 */
/* 103: the value of data-section variable varNo in sections first ..
 * first + count - 1, that of section first + k at values + k * stride, at
 * most stride bytes: 2, 4 or 8 bytes by type code as operation 17 writes
 * them, and a text of type 7 cut to stride - 1 bytes and a zero. Sections
 * as for 101; -9 for a variable that does not exist; -10 when count > 0,
 * values is not null and stride is less than the value's width (1 for a
 * text). A null values is not written. */
typedef int16_t(CFS_CALL *CfsGetSectionsVarFn)(int32_t handle, int32_t varNo, int32_t first,
                                               int32_t count, void *values, int32_t stride); /* 103 */
/* 104: one channel's elements in sections first .. first + count - 1, end
 * to end: those of section first + k are elements firstElements[k] ..
 * firstElements[k] + counts[k] - 1, as operation 20 gives them, right after
 * those of the sections before it. Every element asked for is delivered or
 * the operation fails: -10 where a section holds fewer of them than
 * counts[k] (operation 20 would deliver fewer), as for a negative element
 * number or count, a null array when count > 0, a null buffer when an
 * element is asked for, and an area of fewer than the elements' bytes (the
 * channel's element size times the counts' total). A count of 0 reads
 * nothing of its section. Sections as for 101; -7 for a channel that does
 * not exist; each section's refusals as operation 20's, the first in the
 * run's order answered (-12 for stored bytes that fail their checksum).
 * After a failure the buffer's contents are not defined. Its refusals are
 * not recorded for operations 25 and 110 (but a failure that fails the
 * handle, which is): a caller that meets one reads the run again with
 * operation 20, which records what it finds. */
typedef int16_t(CFS_CALL *CfsGetSectionsDataFn)(int32_t handle, int32_t channel, int32_t first,
                                                int32_t count, const int32_t *firstElements,
                                                const int32_t *counts, void *buffer,
                                                int32_t areaBytes);                         /* 104 */

/* Optional operations of the project's own library, 110 to 119. The DLL on
 * Windows and the recording double lack them: a caller binds them where
 * they exist and does without them elsewhere.
 *
 * 110 last failure: `out i16 *handle, out i16 *operation, out i16 *error`
 *     -> i16 1 if any operation has failed, else 0. The most recent
 *     failure, where operation 25 reports the first one since it was last
 *     asked; neither clears the other. The module asks it why a piece
 *     failed (-12), leaving operation 25's record to the script's
 *     cfsFileError. Any pointer may be null.
 * 111 file checks: `i32 handle, out i32 *version, out i32 *checksums`
 *     -> i16 0 or an error code. The file's format version (1 or 2) and
 *     whether it carries checksums: 0 none (version 1), 1 on every section
 *     and description, 2 on some sections only (a file of version 1 whose
 *     edits gave the sections they changed checksums).
 * 112 check every page: `i32 handle` -> i16 0 when SQLite's quick_check of
 *     the whole database passes, -3 (recorded for operation 25) when it
 *     finds damage. A file of version 2 opened to read checks the pages of
 *     its per-section tables only as reads touch them; this finds damage to
 *     pages that no read touches, without opening the file to edit. It
 *     reads every page and changes nothing. */
enum { CFS_ORD_LAST_FAILURE = 110, CFS_ORD_FILE_CHECKS = 111, CFS_ORD_CHECK_PAGES = 112 };
typedef int16_t(CFS_CALL *CfsLastFailureFn)(int16_t *handle, int16_t *operation,
                                              int16_t *error);                               /* 110 */
typedef int16_t(CFS_CALL *CfsFileChecksFn)(int32_t handle, int32_t *version,
                                           int32_t *checksums);                              /* 111 */
typedef int16_t(CFS_CALL *CfsCheckPagesFn)(int32_t handle);                                  /* 112 */
/* clang-format on */

/* Whether an ordinal is one of the optional operations above (101-104,
 * 110-112): the one list of them, for callers and tests that walk them. */
static inline int cfsIsOptionalOrdinal(int ordinal) {
    switch (ordinal) {
    case CFS_ORD_GET_SECTIONS:
    case CFS_ORD_GET_SECTIONS_CHAN:
    case CFS_ORD_GET_SECTIONS_VAR:
    case CFS_ORD_GET_SECTIONS_DATA:
    case CFS_ORD_LAST_FAILURE:
    case CFS_ORD_FILE_CHECKS:
    case CFS_ORD_CHECK_PAGES: return 1;
    default: return 0;
    }
}

/* Everywhere but Windows the library exports this one function, the
 * counterpart of GetProcAddress by ordinal: the operation with that
 * ordinal, or null when the library does not export it. */
typedef void *(*CfsExportFn)(int ordinal);
#define CFS_EXPORT_SYMBOL "cfs32_export"

#ifdef __cplusplus
}
#endif

#endif
