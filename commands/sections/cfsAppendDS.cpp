// r = tolvexan('cfsAppendDS', handle, lSize, flagSet)
//
// Calls operation 28 (append data section) and returns its result,
// sign-extended from 16 bits. Exactly three arguments are accepted; any
// other count is an error.
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "gateway/errors.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsAppendDS(mxArray *outputs[], int count, const mxArray *inputs[]) {
    if (count != 4) raiseError("cfsAppendDS: not enough parameters: need handle, lSize, flagSet");
    const Inputs in("cfsAppendDS", count, inputs);
    const int32_t handle = in.i32(1, "handle");
    const int32_t size = in.i32(2, "lSize");
    const int32_t flagSet = in.i32(3, "flagSet");
    setScalar(outputs, 0, cfs::appendDS(handle, size, flagSet));
}

}  // namespace tolvexan
