// r = tolvexan('cfsCommitCFSFile', handle)
//
// Calls operation 26 (commit file) and returns its result, sign-extended.
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "gateway/errors.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsCommitCFSFile(mxArray *outputs[], int count, const mxArray *inputs[]) {
    if (count < 2) raiseError("cfsCommitCFSFile: not enough parameters: need file handle");
    const Inputs in("cfsCommitCFSFile", count, inputs);
    setScalar(outputs, 0, cfs::commitFile(in.i32(1, "handle")));
}

}  // namespace tolvexan
