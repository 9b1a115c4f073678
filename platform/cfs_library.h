// The CFS library's operations as the module calls them: one typed function
// per export ordinal, bound on first use.
//
// An operation that cannot be bound throws BindingError, whose text names the
// library and the ordinal; nothing has been called then. This file knows
// nothing of the MEX host, so Windows test programs compile it unchanged.
#ifndef TOLVEXAN_PLATFORM_CFS_LIBRARY_H
#define TOLVEXAN_PLATFORM_CFS_LIBRARY_H

#include <cstdint>
#include <stdexcept>

#include "platform/cfs_abi.h"

namespace tolvexan::cfs {

struct BindingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Binds an operation now, throwing BindingError when it cannot be bound. For
// a command that calls more than one operation and must not start what it
// cannot finish.
void require(int ordinal);

int16_t createFile(const char *name, const char *comment, int32_t blockSize, int32_t channels,
                   const CfsVarDesc *fileVars, const CfsVarDesc *dsVars, int32_t fileVarCount,
                   int32_t dsVarCount);  // 2
int16_t setFileChan(int32_t handle, int32_t channel, const char *name, const char *yUnits,
                    const char *xUnits, int32_t dataType, int32_t dataKind, int32_t spacing,
                    int32_t other);  // 3
int16_t setDSChan(int32_t handle, int32_t channel, int32_t section, int32_t startOffset,
                  int32_t points, float yScale, float yOffset, float xScale, float xOffset);  // 4
int16_t writeData(int32_t handle, int32_t section, int32_t startOffset, int32_t bytes,
                  const void *data);                               // 5
int16_t clearDS(int32_t handle);                                   // 6
int16_t insertDS(int32_t handle, int32_t section, int32_t flags);  // 8
int16_t removeDS(int32_t handle, int32_t section);                 // 9
int16_t setComment(int32_t handle, const char *comment);           // 10
int16_t setVarVal(int32_t handle, int32_t varNo, int32_t varKind, int32_t section,
                  const void *value);                                          // 11
int16_t closeFile(int32_t handle);                                             // 12
int16_t openFile(const char *name, int32_t enableWrite, int32_t memoryTable);  // 13
int16_t getGenInfo(int32_t handle, char *time, char *date, char *comment);     // 14
int16_t getFileInfo(int32_t handle, int16_t *channels, int16_t *fileVars, int16_t *dsVars,
                    int16_t *sections);  // 15
int16_t getVarDesc(int32_t handle, int32_t varNo, int32_t varKind, int16_t *size, uint8_t *type,
                   char *units, char *description);  // 16
int16_t getVarVal(int32_t handle, int32_t varNo, int32_t varKind, int32_t section,
                  void *value);  // 17
int16_t getFileChan(int32_t handle, int32_t channel, char *name, char *yUnits, char *xUnits,
                    int8_t *dataType, int8_t *dataKind, int16_t *spacing, int16_t *other);  // 18
int16_t getDSChan(int32_t handle, int32_t channel, int32_t section, int32_t *startOffset,
                  int32_t *points, float *yScale, float *yOffset, float *xScale,
                  float *xOffset);  // 19
int16_t getChanData(int32_t handle, int32_t channel, int32_t section, int32_t firstElement,
                    int32_t count, void *buffer, int32_t areaBytes);  // 20
int32_t getDSSize(int32_t handle, int32_t section);                   // 21
int16_t readData(int32_t handle, int32_t section, int32_t startOffset, int32_t bytes,
                 void *buffer);                                                    // 22
uint16_t dsFlagValue(int16_t flagNumber);                                          // 23
int16_t dsFlags(int32_t handle, int32_t section, int32_t setit, uint16_t *flags);  // 24
int16_t fileError(int16_t *handle, int16_t *operation, int16_t *error);            // 25
int16_t commitFile(int32_t handle);                                                // 26
int32_t fileSize(int32_t handle);                                                  // 27
int16_t appendDS(int32_t handle, int32_t size, int32_t flags);                     // 28

// Optional (110): the code of the library's most recent failure when it was
// operation `ordinal` on `handle`; 0 when it was another, or when the
// library lacks operation 110 (the DLL, the recording double).
int16_t lastFailure(int32_t handle, int ordinal);

// Optional (104): the library's operation that reads one channel's elements
// of a run of sections into one buffer; null when the library lacks it (the
// DLL, the recording double), and the caller reads with operation 20.
CfsGetSectionsDataFn sectionsData();

}  // namespace tolvexan::cfs

#endif
