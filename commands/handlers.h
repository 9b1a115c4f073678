// The 27 command handlers. Each receives the arrays exactly as the host gave
// them: input 0 is still the command name, and the count includes it.
#ifndef TOLVEXAN_COMMANDS_HANDLERS_H
#define TOLVEXAN_COMMANDS_HANDLERS_H

#include "platform/mex_api.h"

namespace tolvexan {

// Handler forms of the command table.
using OutputsHandler = void (*)(mxArray *outputs[], int count, const mxArray *inputs[]);
using InputsHandler = void (*)(int count, const mxArray *inputs[]);

// commands/file
void cfsCreateCFSFile(mxArray *outputs[], int count, const mxArray *inputs[]);
// Anything but three arguments after the command name raises an error. A name longer than 1023
// characters or holding a zero character is refused, never cut, so the library cannot be given a
// different path.
void cfsOpenFile(mxArray *outputs[], int count, const mxArray *inputs[]);
void cfsCommitCFSFile(mxArray *outputs[], int count, const mxArray *inputs[]);
void cfsCloseFile(mxArray *outputs[], int count, const mxArray *inputs[]);
void cfsFileSize(mxArray *outputs[], int count, const mxArray *inputs[]);
void cfsFileError(mxArray *outputs[], int count, const mxArray *inputs[]);
void cfsGetGenInfo(mxArray *outputs[], int count, const mxArray *inputs[]);
void cfsGetFileInfo(mxArray *outputs[], int count, const mxArray *inputs[]);
// Has no outputs array, so it fits InputsHandler; too few inputs give a warning and no library
// call.
void cfsSetComment(int count, const mxArray *inputs[]);

// commands/variables
void cfsSetVarDesc(mxArray *outputs[], int count, const mxArray *inputs[]);
// Takes the value's type and size from the record cfsSetVarDesc fills, so that call must come
// first: a record whose type is still 0 raises an error.
void cfsSetVarVal(int count, const mxArray *inputs[]);
void cfsGetVarDesc(mxArray *outputs[], int count, const mxArray *inputs[]);
// Output 0 stays unset after a wrong count, which warns, or a varType outside 2 to 7, which does
// not.
void cfsGetVarVal(mxArray *outputs[], int count, const mxArray *inputs[]);

// commands/channels
void cfsSetFileChan(mxArray *outputs[], int count, const mxArray *inputs[]);
void cfsSetDSChan(mxArray *outputs[], int count, const mxArray *inputs[]);
void cfsGetFileChan(mxArray *outputs[], int count, const mxArray *inputs[]);
void cfsGetDSChan(mxArray *outputs[], int count, const mxArray *inputs[]);

// commands/sections
void cfsInsertDS(mxArray *outputs[], int count, const mxArray *inputs[]);
// A wrong count raises an error here, whereas cfsInsertDS, cfsRemoveDS and cfsClearDS only warn
// and return.
void cfsAppendDS(mxArray *outputs[], int count, const mxArray *inputs[]);
void cfsRemoveDS(int count, const mxArray *inputs[]);
void cfsClearDS(mxArray *outputs[], int count, const mxArray *inputs[]);
void cfsGetDSSize(mxArray *outputs[], int count, const mxArray *inputs[]);
void cfsDSFlagValue(mxArray *outputs[], int count, const mxArray *inputs[]);
// A setit of 65537 has low 16 bits of 1, so it needs flagSet just as 1 does.
void cfsDSFlags(mxArray *outputs[], int count, const mxArray *inputs[]);

// commands/data
void cfsGetChanData(mxArray *outputs[], int count, const mxArray *inputs[]);
void cfsReadData(mxArray *outputs[], int count, const mxArray *inputs[]);
void cfsWriteData(mxArray *outputs[], int count, const mxArray *inputs[]);

}  // namespace tolvexan

#endif
