// [channels, fileVars, dsVars, sections] = tolvexan('cfsGetFileInfo', handle)
//
// Calls operation 15 (get file info).
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsGetFileInfo(mxArray *outputs[], int count, const mxArray *inputs[]) {
    (void)outputs;
    (void)count;
    (void)inputs;
}

}  // namespace tolvexan
