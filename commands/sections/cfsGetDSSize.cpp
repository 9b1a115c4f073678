// bytes = tolvexan('cfsGetDSSize', handle, dataSection)
//
// Calls operation 21 (get data-section size) and returns its signed 32-bit
// result. Inputs after `dataSection` are ignored.
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "gateway/errors.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsGetDSSize(mxArray *outputs[], int count, const mxArray *inputs[]) {
    if (count < 3)
        raiseError("cfsGetDSSize: not enough parameters: need file handle and dataSection");
    const Inputs in("cfsGetDSSize", count, inputs);
    const int32_t handle = in.i32(1, "handle");
    const int32_t section = in.i32(2, "dataSection");
    setScalar(outputs, 0, cfs::getDSSize(handle, section));
}

}  // namespace tolvexan
