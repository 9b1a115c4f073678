// bytes = tolvexan('cfsFileSize', handle)
//
// Calls operation 27 (file size) and returns its 32-bit signed result.
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "gateway/errors.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsFileSize(mxArray *outputs[], int count, const mxArray *inputs[]) {
    if (count != 2)
        raiseError("cfsFileSize: not enough parameters for cfsFileSize: need file handle");
    const Inputs in("cfsFileSize", count, inputs);
    setScalar(outputs, 0, cfs::fileSize(in.i32(1, "handle")));
}

}  // namespace tolvexan
