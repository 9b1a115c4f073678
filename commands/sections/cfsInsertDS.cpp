// r = tolvexan('cfsInsertDS', handle, dataSection, flagSet)
//
// Calls operation 8 (insert data section) and returns its result,
// sign-extended from 16 bits. Exactly three arguments are accepted.
#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "platform/cfs_library.h"

namespace tolvexan {

void cfsInsertDS(mxArray *outputs[], int count, const mxArray *inputs[]) {
    if (count != 4) {
        warn("cfsInsertDS: incorrect parameters: need filehandle, dataSection, flagSet");
        return;
    }
    const Inputs in("cfsInsertDS", count, inputs);
    const int32_t handle = in.i32(1, "handle");
    const int32_t section = in.i32(2, "dataSection");
    const int32_t flagSet = in.i32(3, "flagSet");
    setScalar(outputs, 0, cfs::insertDS(handle, section, flagSet));
}

}  // namespace tolvexan
