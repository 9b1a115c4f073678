// r = tolvexan('cfsCloseFile', handle)
//
// Calls operation 12 (close file) and returns its result, sign-extended.
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "gateway/errors.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsCloseFile(mxArray *outputs[], int count, const mxArray *inputs[]) {
    if (count < 2) raiseError("cfsCloseFile: not enough parameters: need file handle");
    const Inputs in("cfsCloseFile", count, inputs);
    setScalar(outputs, 0, cfs::closeFile(in.i32(1, "handle")));
}

}  // namespace tolvexan
