// h = tolvexan('cfsCreateCFSFile', fName, com, bSize, chan, FVs, DSVs, DSVAindex)
//
// Calls operations 2 (create file) and 11 (set variable value).
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsCreateCFSFile(mxArray *outputs[], int count, const mxArray *inputs[]) {
    (void)outputs;
    (void)count;
    (void)inputs;
}

}  // namespace tolvexan
